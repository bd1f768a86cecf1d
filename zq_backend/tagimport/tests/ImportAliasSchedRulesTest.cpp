// The import of step aliases and of the schedules of steps: every parameter
// read back, the values a schedule refuses (each failure naming its
// parameter), the schedule type's resets in file order, and the time stamp
// key.
#include <gtest/gtest.h>

#include "BVAlias.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "aliasschedulerules.h"
#include "importtesting.h"
#include "qmdfailure.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

const char kTime[] = "2004-02-03-09:05:00.000000";

// A schedule of STEP1 with the parameters, keyed by its type and kTime.
Lines schedule(const std::string& type, std::initializer_list<std::string> parms,
               const std::string& time = kTime) {
    return object("RZTSCHED", {"NAME(STEP1)", "SCHTYPE(" + type + ")", "SCHTIME(" + time + ")"}, parms);
}
Lines scheduled(const std::string& type, const std::string& time = kTime) {
    return relation("RZTSAVU", "NAME(STEP1)", "RZTSCHED", "NAME(STEP1) SCHTYPE(" + type + ") SCHTIME(" + time + ")");
}

class ImportAliasSchedRules : public ImportTest {
protected:
    Lines withStep() { return object("RZTSAVU", {"NAME(STEP1)", "RZTBVTYP(2)"}); }
    // The step's only schedule, read back.
    std::unique_ptr<BVSchedule> stepSchedule() {
        BusinessView s;
        EXPECT_EQ(s.retrieve("STEP1"), 0);
        auto schedule = std::make_unique<BVSchedule>();
        EXPECT_EQ(schedule->listFirstbyBV(&s), 0);
        return schedule;
    }
};

TEST_F(ImportAliasSchedRules, EveryAliasParameterIsReadBack) {
    ASSERT_EQ(import(tagFile({withStep(), object("RZTBVALI", {"NAME(view '('1')')", "SHRTDESC(a:NL. b)"}),
                              relation("RZTSAVU", "NAME(STEP1)", "RZTBVALI", "NAME(view '('1')')")})),
              0)
        << importLog();
    BVAlias alias;
    ASSERT_EQ(alias.retrieve("view (1)"), 0);
    EXPECT_EQ(text(alias.getShortDescription()), "a\nb");
    expectOverLimit({{object("RZTBVALI", {"NAME(" + std::string(81, 'n') + ")"}), "NAME"},
                     {object("RZTBVALI", {"NAME(v)", "SHRTDESC(" + std::string(255, 's') + ")"}), "SHRTDESC"}});
}

TEST_F(ImportAliasSchedRules, EveryScheduleParameterIsReadBack) {
    ASSERT_EQ(import(tagFile({withStep(),
                              schedule("6", {"SHRTDESC(every year:NL. at nine)", "SCHDAYOW(3)", "SCHYEAR(2004)",
                                             "SCHMONOY(02)", "SCHDAYOM(03)", "SCHHOUR(09)", "SCHMIN(05)", "SCHSEC(07)",
                                             "SCHFTYPE(2)", "SCHDATES(0)", "SCHDAYS(0)", "SCHENDDY(31)", "SCHENDMN(12)",
                                             "SCHENDYR(2010)"}),
                              scheduled("6")})),
              0)
        << importLog();
    auto s = stepSchedule();
    const auto n = [](int v) { return std::to_string(v); };
    expectReadBack({
        {"SHRTDESC", [&] { return text(s->getShortDescription()); }, "every year\nat nine"},
        {"SCHTYPE", [&] { return n(s->getSchedType()); }, "6"},
        {"SCHDAYOW", [&] { return n(s->getDayOfWeek()); }, "3"},
        {"SCHYEAR", [&] { return n(s->getYear()); }, "2004"},
        {"SCHMONOY", [&] { return n(s->getMonthOfYear()); }, "2"},
        {"SCHDAYOM", [&] { return n(s->getDayOfMonth()); }, "3"},
        {"SCHHOUR", [&] { return n(s->getHour()); }, "9"},
        {"SCHMIN", [&] { return n(s->getMinute()); }, "5"},
        {"SCHSEC", [&] { return n(s->getSecond()); }, "7"},
        {"SCHFTYPE", [&] { return n(s->getFrequencyType()); }, "2"},
        {"SCHENDDY", [&] { return n(s->getEndDateDay()); }, "31"},
        {"SCHENDMN", [&] { return n(s->getEndDateMonth()); }, "12"},
        {"SCHENDYR", [&] { return n(s->getEndDateYear()); }, "2010"},
    });
    // Years from 1901 on are kept as years since 1900.
    EXPECT_EQ(rows("SELECT year FROM " + table("bvschedule")), "104/\n");
}

// Each value a schedule refuses fails the object with the library's code,
// the parameter's name as token 1; the value 99 stands for "any".
TEST_F(ImportAliasSchedRules, ARefusedValueFailsWithItsCodeNamingTheParameter) {
    const struct {
        const char* type;
        const char* parm;
        int code;
    } cases[] = {
        {"4", "SCHDAYOW(7)", qmd::kDayOfWeekRange},
        {"5", "SCHDAYOM(32)", qmd::kDayOfMonthRange},
        {"6", "SCHMONOY(13)", qmd::kMonthOfYearRange},
        {"3", "SCHHOUR(25)", qmd::kHourRange},
        {"3", "SCHMIN(60)", qmd::kMinuteRange},
        {"3", "SCHSEC(60)", qmd::kSecondRange},
        {"5", "SCHFTYPE(1)", qmd::kNoNextRunForType},
        {"2", "SCHFTYPE(25)", qmd::kFrequencyRange},
        {"3", "SCHDATES(5)", qmd::kDatesInMonthRange},
        {"3", "SCHDAYS(5)", qmd::kDaysInMonthRange},
        {"3", "SCHHOUR(99)", 0},
        {"7", "SCHHOUR(25)", 0},
        {"10", "SCHDATES(31)", 0},
        {"11", "SCHDAYS(8)", 0},
    };
    for (const auto& c : cases) {
        const std::string parm = c.parm;
        SCOPED_TRACE(parm + " for type " + c.type);
        const ZQRC rc = import(tagFile({withStep(), schedule(c.type, {parm}), scheduled(c.type)}));
        ASSERT_EQ(rc, c.code) << importLog();
        if (c.code != 0) {
            EXPECT_EQ(text(rc.token(0)), parm.substr(0, parm.find('(')));
        }
    }
}

// The type resets the day and month fields it does not use: they keep
// their values only after it.
TEST_F(ImportAliasSchedRules, TheTypeResetsWhatItDoesNotUseInFileOrder) {
    const struct {
        std::initializer_list<std::string> parms;
        int dayOfWeek;
    } cases[] = {
        {{"SCHDAYOW(3)", "SCHTYPE(3)"}, 0},
        {{"SCHTYPE(4)", "SCHDAYOW(3)"}, 3},
    };
    for (const auto& c : cases) {
        Lines set = object("RZTSCHED", {"NAME(STEP1)", "SCHTIME(" + std::string(kTime) + ")"}, c.parms);
        const std::string type = c.dayOfWeek == 0 ? "3" : "4";
        ASSERT_EQ(import(tagFile({object("CTRLINFO", {"SCHEXP(Y)"}), withStep(), set, scheduled(type)})), 0)
            << importLog();
        EXPECT_EQ(stepSchedule()->getDayOfWeek(), c.dayOfWeek);
    }
}

// The time stamp only tells schedules apart; one of another form is named
// in the import log and changes nothing.
TEST_F(ImportAliasSchedRules, TheTimeStampIsAKeyOnly) {
    const struct {
        const char* time;
        bool wellFormed;
    } cases[] = {
        {kTime, true},
        {"2004-02-03 09:05:00", false},
        {"2004-2-3-9:05:00.000000", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(isScheduleTime(c.time), c.wellFormed);
        ASSERT_EQ(import(tagFile({object("CTRLINFO", {"SCHEXP(Y)"}), withStep(), schedule("3", {"SCHHOUR(06)"}, c.time),
                                  scheduled("3", c.time)})),
                  0)
            << importLog();
        EXPECT_EQ(importLog().find("not a time stamp") == std::string::npos, c.wellFormed) << importLog();
        auto s = stepSchedule();
        EXPECT_EQ(s->getHour(), 6);
        EXPECT_EQ(s->getYear(), 1901) << "SCHTIME sets no field";
    }
    // Two schedules that differ in their time stamp alone are two objects.
    ASSERT_EQ(import(tagFile({object("CTRLINFO", {"SCHEXP(Y)"}), withStep(), schedule("3", {}),
                              schedule("3", {}, "2004-02-03-10:05:00.000000"), scheduled("3"),
                              scheduled("3", "2004-02-03-10:05:00.000000")})),
              0)
        << importLog();
    EXPECT_EQ(relations("BV_TO_Schedule"), 2);
}

}  // namespace
