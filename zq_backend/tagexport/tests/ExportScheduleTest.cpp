// The export of schedules: a table of cases (named, unnamed of a step,
// unnamed of a process only, a step named with parentheses, each two-digit
// field at its bounds, an unset end date) whose NAME and SCHTIME lines are
// the keys the owner's record names them by; and the golden file of three
// schedules, read back the same.
#include <gtest/gtest.h>

#include <memory>

#include "BVSchedule.h"
#include "BusinessView.h"
#include "Process.h"
#include "Tag_ExpList.h"
#include "exportpartstesting.h"
#include "exportschedules.h"

namespace {

using namespace exportdatatest;
using namespace exportpartstest;

// Each case stores one schedule under a step or a process, exports both owners and checks the
// written object against the relation lines that refer to it. Owners are created once and shared
// by the cases, while the schedule is deleted after its checks so that the next case again finds
// exactly one. Two further tests run a whole process export against a golden file. The defaults
// here, 2003-07-01 06:05:09 with a zero end date, let a case name just the fields it varies.
struct Fields {
    int type = BVSchedule::daily;
    int year = 2003, month = 7, day = 1, hour = 6, minute = 5, second = 9;
    int endDay = 0, endMonth = 0, endYear = 0;
};

class ExportSchedule : public ExportPartsTest {
protected:
    // The type goes in first because setting it resets other fields; set later, it could undo
    // values already filled in.
    static void fill(BVSchedule& s, const Fields& f) {
        ASSERT_EQ(s.setSchedType(static_cast<BVSchedule::schedtype>(f.type)), 0);
        ASSERT_EQ(s.setYear(f.year), 0);
        ASSERT_EQ(s.setMonthOfYear(f.month), 0);
        ASSERT_EQ(s.setDayOfMonth(f.day), 0);
        ASSERT_EQ(s.setHour(f.hour), 0);
        ASSERT_EQ(s.setMinute(f.minute), 0);
        ASSERT_EQ(s.setSecond(f.second), 0);
        ASSERT_EQ(s.setFrequencyType(1), 0);
        ASSERT_EQ(s.setEndDateDay(f.endDay), 0);
        ASSERT_EQ(s.setEndDateMonth(f.endMonth), 0);
        ASSERT_EQ(s.setEndDateYear(f.endYear), 0);
    }
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns the owner.
    template <class Owner>
    std::unique_ptr<Owner> stored(const char* name) {
        auto owner = std::make_unique<Owner>();
        EXPECT_EQ(owner->setName(name), 0);
        EXPECT_EQ(owner->create(1), 0) << name;
        return owner;
    }
};

// The value of a parameter line "NAME(value)" of the lines, or "?".
std::string valueOf(const Lines& parms, const std::string& name) {
    // The parenthesis in the prefix keeps a name from matching a longer one that begins with it.
    // For SCHMIN(05), ten characters, the value starts at 7 and runs 10 - 6 - 2 = 2 characters,
    // giving 05. Just the outer pair is cut, so quoted parentheses within a value stay.
    for (const std::string& parm : parms)
        if (parm.starts_with(name + "(")) return parm.substr(name.size() + 1, parm.size() - name.size() - 2);
    // No expected value is a question mark, so an absent line shows up as a failed comparison.
    return "?";
}

TEST_F(ExportSchedule, ItsNameAndTimeLinesAreTheKeysItsOwnersRecordNames) {
    // An unnamed schedule is expected under its owner's name, with parentheses quoted: Sum
    // (orders) becomes Sum '('orders')'.
    const struct {
        const char* what;
        const char* ownName;  // empty: unnamed
        bool ofStep;          // else of the process only
        Fields fields;
        const char* name;      // the NAME line and key
        const char* twoDigit;  // SCHMONOY SCHDAYOM SCHHOUR SCHMIN SCHSEC
        const char* endYear;
    } cases[] = {
        {"named", "Night (1)", true, {}, "Night '('1')'", "07 01 06 05 09", "0"},
        {"unnamed, of a step named with parentheses", "", true, {}, "Sum '('orders')'", "07 01 06 05 09", "0"},
        {"unnamed, of a process only", "", false, {}, "Nightly", "07 01 06 05 09", "0"},
        {"lower bounds", "", false, {.type = BVSchedule::yearly, .month = 1, .day = 1, .hour = 0, .minute = 0, .second = 0},
         "Nightly", "01 01 00 00 00", "0"},
        {"upper bounds, an end date",
         "",
         true,
         {.type = BVSchedule::yearly, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 59, .endDay = 31,
          .endMonth = 12, .endYear = 2010},
         "Sum '('orders')'",
         "12 31 23 59 59",
         "2010"},
        {"one and two digits", "", true,
         {.type = BVSchedule::yearly, .month = 9, .day = 10, .hour = 9, .minute = 10, .second = 9},
         "Sum '('orders')'", "09 10 09 10 09", "0"},
        {"any hour, minute and second", "", true, {.hour = 99, .minute = 99, .second = 99}, "Sum '('orders')'",
         "07 01 99 99 99", "0"},
    };
    auto step = stored<BusinessView>("Sum (orders)");
    auto process = stored<Process>("Nightly");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BVSchedule schedule;
        ASSERT_EQ(schedule.setName(c.ownName), 0);
        fill(schedule, c.fields);
        ASSERT_EQ(c.ofStep ? step->createBVSchedule(&schedule) : process->createBVSchedule(&schedule), 0);
        ASSERT_EQ(db.connection().commit(), 0);

        // The owners are read afresh after the commit, so the export works from stored rows and
        // not from the objects that created the schedule.
        BusinessView readStep;
        ASSERT_EQ(readStep.retrieve("Sum (orders)"), 0);
        Process readProcess;
        ASSERT_EQ(readProcess.retrieve("Nightly"), 0);
        Euit_ParmList stepKeys, processKeys;
        Tag_ExpList::getKeys(&readStep, stepKeys);
        Tag_ExpList::getKeys(&readProcess, processKeys);
        const Lines lines = exportDirect([&](Tag_File& file) {
            // Both owners are exported in every case although one of them has no schedule; the
            // single RZTSCHED expected below also proves that the other adds none.
            export_schedules(file, readStep, stepKeys);
            export_schedules(file, readProcess, processKeys);
        });
        const std::vector<Lines> objects = instances(lines, "RZTSCHED");
        ASSERT_EQ(objects.size(), 1u);
        const Lines& parms = objects[0];
        EXPECT_EQ(valueOf(parms, "NAME"), c.name);
        const std::string two = valueOf(parms, "SCHMONOY") + " " + valueOf(parms, "SCHDAYOM") + " " +
                                valueOf(parms, "SCHHOUR") + " " + valueOf(parms, "SCHMIN") + " " + valueOf(parms, "SCHSEC");
        EXPECT_EQ(two, c.twoDigit);
        // The expected time is put together from the object's own field lines, so SCHTIME must
        // agree with them: the defaults give 2003-07-01-06:05:09.000000.
        const std::string time = valueOf(parms, "SCHYEAR") + "-" + valueOf(parms, "SCHMONOY") + "-" +
                                 valueOf(parms, "SCHDAYOM") + "-" + valueOf(parms, "SCHHOUR") + ":" +
                                 valueOf(parms, "SCHMIN") + ":" + valueOf(parms, "SCHSEC") + ".000000";
        EXPECT_EQ(valueOf(parms, "SCHTIME"), time);
        EXPECT_EQ(valueOf(parms, "SCHENDYR"), c.endYear);
        const std::string owner = c.ofStep ? "NAME(Sum '('orders')') " : "NAME(Nightly) ";
        // The key repeats name, type and time in this order, each followed by a blank, and must
        // match the object's own lines for the relation to find it.
        const std::string keys = "NAME(" + std::string(c.name) + ") SCHTYPE(" + valueOf(parms, "SCHTYPE") +
                                 ") SCHTIME(" + time + ") ";
        EXPECT_EQ(countLines(lines, "    SOURCEKEY(" + owner + ")"), 1);
        EXPECT_EQ(countLines(lines, "    TARGETKEY(" + keys + ")"), 1) << keys;
        EXPECT_EQ(parms[1], "SCHTYPE(" + valueOf(parms, "SCHTYPE") + ")") << "the type before the fields it resets";
        // Without this delete and commit the next case would export two schedules and fail the
        // count of one.
        DIRId id = schedule.getDIRId();
        ASSERT_EQ(BVSchedule::destroyId(id, 1), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
}

TEST_F(ExportSchedule, ThreeSchedulesGiveTheirGoldenFile) {
    expectGoldenRun("schedules", {"steps.in", "schedules.in"}, {"<PROC>", "Nightly"}, partsExporters(),
                    {.schedules = true});
}

// The golden file takes the place of schedules.in as input and must come out unchanged, so
// anything lost or altered between export and import shows as a difference.
TEST_F(ExportSchedule, TheirGoldenFileReadBackIsExportedTheSame) {
    expectGoldenRun("schedules", {"steps.in", "schedules.tag"}, {"<PROC>", "Nightly"}, partsExporters(),
                    {.schedules = true});
}

}  // namespace
