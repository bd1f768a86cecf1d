// The values of a schedule without a database: defaults, the setters'
// ranges and the type-dependent checks, comparison by type, copying and
// the schedule-type texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BVSchedule.h"
#include "qmdfailure.h"

namespace {

// Turns the library string into std::string, so that EXPECT_EQ compares characters and prints both
// sides when it fails.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

TEST(BVScheduleValues, ANewScheduleHoldsTheDefaults) {
    // A const object, so each getter called below must itself be const.
    const BVSchedule s;
    EXPECT_EQ(s.getSchedType(), BVSchedule::selectDates);
    // One sum stands for four fields: as long as none is negative, it is zero exactly when each of
    // them is zero.
    EXPECT_EQ(s.getSecond() + s.getMinute() + s.getHour() + s.getDayOfWeek(), 0);
    EXPECT_EQ(s.getDayOfMonth(), 1);
    EXPECT_EQ(s.getMonthOfYear(), 1);
    EXPECT_EQ(s.getYear(), 1901);
    EXPECT_EQ(s.getFrequencyType() + s.getDatesInMonth() + s.getDaysInMonth(), 0);
    // Day 0 and month 0 are no calendar date; the same untouched schedule answers below that it
    // runs indefinitely.
    EXPECT_EQ(s.getEndDateDay() + s.getEndDateMonth(), 0);
    EXPECT_EQ(s.getEndDateYear(), 1900);
    EXPECT_EQ(s.isStored(), 0);
    EXPECT_TRUE(s.isRunIndefinitely());
    EXPECT_FALSE(s.isRecurring());
}

// One setter call on a schedule of a type, what it answers and what the
// field holds afterwards.
struct SetterCase {
    // Names the row in a failure message, since the rows share the same checks.
    const char* what;
    // Set before the setter runs, because several ranges depend on it: minute 75 passes for
    // continuous and is refused for hourly.
    BVSchedule::schedtype type;
    std::function<ZQRC(BVSchedule&)> set;
    std::function<int(const BVSchedule&)> get;
    int code;
    // Read for refused rows only; the loop leaves an accepted row before comparing it.
    const char* method;
    // For a refused row this is the default of a new schedule: 1 for day of month and month, 0 for
    // the other fields.
    int after;
};

TEST(BVScheduleValues, SettersKeepEachFieldInItsRange) {
    using S = BVSchedule;
    // The getters are wrapped once in the form that SetterCase::get takes, so that rows for the
    // same field share them.
    auto second = [](const S& s) { return s.getSecond(); };
    auto minute = [](const S& s) { return s.getMinute(); };
    auto hour = [](const S& s) { return s.getHour(); };
    auto dow = [](const S& s) { return s.getDayOfWeek(); };
    auto dom = [](const S& s) { return s.getDayOfMonth(); };
    auto moy = [](const S& s) { return s.getMonthOfYear(); };
    auto freq = [](const S& s) { return s.getFrequencyType(); };
    auto dates = [](const S& s) { return s.getDatesInMonth(); };
    auto days = [](const S& s) { return s.getDaysInMonth(); };
    // Many rows stand on both sides of a limit: hour 23 passes and 24 is refused, everyMinutes
    // takes 1000 but not 1001. Some accepted values lie beyond the ordinary limit: 99 for second,
    // month and dates, and minute 75 or hour 30 on a continuous schedule. The frequency limits
    // follow the type: hourly ends at 24 while daily still takes 31, selectDates takes 0 and
    // refuses 1, and monthly or fortnight refuse with kNoNextRunForType instead of a range code.
    const SetterCase cases[] = {
        {"second 59", S::daily, [](S& s) { return s.setSecond(59); }, second, 0, "", 59},
        {"second 60", S::daily, [](S& s) { return s.setSecond(60); }, second, qmd::kSecondRange, "setSecond", 0},
        {"second -1", S::daily, [](S& s) { return s.setSecond(-1); }, second, qmd::kSecondRange, "setSecond", 0},
        {"second 99", S::daily, [](S& s) { return s.setSecond(99); }, second, 0, "", 99},
        {"minute 60", S::daily, [](S& s) { return s.setMinute(60); }, minute, qmd::kMinuteRange, "setMinute", 0},
        {"minute 75 continuous", S::continuous, [](S& s) { return s.setMinute(75); }, minute, 0, "", 75},
        {"minute 75 hourly", S::hourly, [](S& s) { return s.setMinute(75); }, minute, qmd::kMinuteRange, "setMinute", 0},
        {"hour 23", S::hourly, [](S& s) { return s.setHour(23); }, hour, 0, "", 23},
        {"hour 24", S::hourly, [](S& s) { return s.setHour(24); }, hour, qmd::kHourRange, "setHour", 0},
        {"hour 30 continuous", S::continuous, [](S& s) { return s.setHour(30); }, hour, 0, "", 30},
        {"day of week 6", S::weekly, [](S& s) { return s.setDayOfWeek(6); }, dow, 0, "", 6},
        {"day of week 7", S::weekly, [](S& s) { return s.setDayOfWeek(7); }, dow, qmd::kDayOfWeekRange, "setDayOfWeek", 0},
        {"day of month 0", S::daily, [](S& s) { return s.setDayOfMonth(0); }, dom, qmd::kDayOfMonthRange, "setDayOfMonth", 1},
        {"day of month 32", S::daily, [](S& s) { return s.setDayOfMonth(32); }, dom, qmd::kDayOfMonthRange, "setDayOfMonth", 1},
        {"day of month 31", S::daily, [](S& s) { return s.setDayOfMonth(31); }, dom, 0, "", 31},
        {"month 13", S::daily, [](S& s) { return s.setMonthOfYear(13); }, moy, qmd::kMonthOfYearRange, "setMonthOfYear", 1},
        {"month 99", S::daily, [](S& s) { return s.setMonthOfYear(99); }, moy, 0, "", 99},
        {"hourly 24", S::hourly, [](S& s) { return s.setFrequencyType(24); }, freq, 0, "", 24},
        {"hourly 25", S::hourly, [](S& s) { return s.setFrequencyType(25); }, freq, qmd::kFrequencyRange, "setFrequencyType", 0},
        {"daily 31", S::daily, [](S& s) { return s.setFrequencyType(31); }, freq, 0, "", 31},
        {"daily 0", S::daily, [](S& s) { return s.setFrequencyType(0); }, freq, qmd::kFrequencyRange, "setFrequencyType", 0},
        {"weekly 9", S::weekly, [](S& s) { return s.setFrequencyType(9); }, freq, qmd::kFrequencyRange, "setFrequencyType", 0},
        {"yearly 10", S::yearly, [](S& s) { return s.setFrequencyType(10); }, freq, 0, "", 10},
        {"on a date 13", S::monthlyOnDate, [](S& s) { return s.setFrequencyType(13); }, freq, qmd::kFrequencyRange, "setFrequencyType", 0},
        {"on a weekday 12", S::monthlyOnWeekday, [](S& s) { return s.setFrequencyType(12); }, freq, 0, "", 12},
        {"minutes 1000", S::everyMinutes, [](S& s) { return s.setFrequencyType(1000); }, freq, 0, "", 1000},
        {"minutes 1001", S::everyMinutes, [](S& s) { return s.setFrequencyType(1001); }, freq, qmd::kFrequencyRange, "setFrequencyType", 0},
        {"one time 0", S::selectDates, [](S& s) { return s.setFrequencyType(0); }, freq, 0, "", 0},
        {"one time 1", S::selectDates, [](S& s) { return s.setFrequencyType(1); }, freq, qmd::kFrequencyRange, "setFrequencyType", 0},
        {"monthly", S::monthly, [](S& s) { return s.setFrequencyType(1); }, freq, qmd::kNoNextRunForType, "setFrequencyType", 0},
        {"fortnight", S::fortnight, [](S& s) { return s.setFrequencyType(1); }, freq, qmd::kNoNextRunForType, "setFrequencyType", 0},
        {"type 0", S::none, [](S& s) { return s.setFrequencyType(1); }, freq, qmd::kNoNextRunForType, "setFrequncyType", 0},
        {"type 13", static_cast<S::schedtype>(13), [](S& s) { return s.setFrequencyType(1); }, freq, qmd::kNoNextRunForType, "setFrequencyType", 0},
        {"dates 0 daily", S::daily, [](S& s) { return s.setDatesInMonth(0); }, dates, 0, "", 0},
        {"dates 5 daily", S::daily, [](S& s) { return s.setDatesInMonth(5); }, dates, qmd::kDatesInMonthRange, "setDatesInMonth", 0},
        {"dates 0 on a date", S::monthlyOnDate, [](S& s) { return s.setDatesInMonth(0); }, dates, qmd::kDatesInMonthRange, "setDatesInMonth", 0},
        {"dates 99 on a date", S::monthlyOnDate, [](S& s) { return s.setDatesInMonth(99); }, dates, 0, "", 99},
        {"dates 32 on a date", S::monthlyOnDate, [](S& s) { return s.setDatesInMonth(32); }, dates, qmd::kDatesInMonthRange, "setDatesInMonth", 0},
        {"days 40 on a weekday", S::monthlyOnWeekday, [](S& s) { return s.setDaysInMonth(40); }, days, 0, "", 40},
        {"days 0 on a weekday", S::monthlyOnWeekday, [](S& s) { return s.setDaysInMonth(0); }, days, qmd::kDaysInMonthRange, "setDaysInMonth", 0},
        {"days 8 weekly", S::weekly, [](S& s) { return s.setDaysInMonth(8); }, days, qmd::kDaysInMonthRange, "setDaysInMonth", 0},
    };
    for (const SetterCase& c : cases) {
        // A new schedule for each row: a shared one would carry values over, and a refused setter
        // would then leave an earlier row's value instead of the default.
        BVSchedule s;
        // The type comes first because setters check against it. Even none and 13 are accepted
        // here; it is setFrequencyType that refuses them.
        ASSERT_EQ(s.setSchedType(c.type), 0);
        const ZQRC rc = c.set(s);
        // EXPECT rather than ASSERT, so one wrong row does not hide the results of the later ones.
        EXPECT_EQ(rc.GetCode(), c.code) << c.what;
        EXPECT_EQ(c.get(s), c.after) << c.what;
        if (c.code == 0) continue;
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD) << c.what;
        EXPECT_EQ(text(rc.GetMethodName()), c.method) << c.what;
        EXPECT_EQ(text(rc.GetExecutableName()), "QMDPBVSH") << c.what;
        EXPECT_EQ(text(rc.token(0)), "") << c.what;
    }
}

// The table above starts each row at the default 0, so it cannot tell a kept frequency from one
// reset to 0. Here 6 is stored first, 25 is refused as above the hourly limit of 24, and 6 must
// still be read.
TEST(BVScheduleValues, ARefusedFrequencyKeepsThePreviousOne) {
    BVSchedule s;
    ASSERT_EQ(s.setSchedType(BVSchedule::hourly), 0);
    ASSERT_EQ(s.setFrequencyType(6), 0);
    EXPECT_EQ(s.setFrequencyType(25), qmd::kFrequencyRange);
    EXPECT_EQ(s.getFrequencyType(), 6);
}

TEST(BVScheduleValues, YearsAboveNineteenHundredAreCalendarYears) {
    // A value above 1900 is the year itself, so 1901 and 2003 read back unchanged. The others have
    // 1900 added: 99 reads as 1999, and 1900 itself as 3800.
    const std::pair<int, int> cases[] = {{2003, 2003}, {99, 1999}, {1900, 3800}, {1901, 1901}};
    for (const auto& [given, read] : cases) {
        BVSchedule s;
        ASSERT_EQ(s.setYear(given), 0);
        ASSERT_EQ(s.setEndDateYear(given), 0);
        EXPECT_EQ(s.getYear(), read) << given;
        EXPECT_EQ(s.getEndDateYear(), read) << given;
    }
}

TEST(BVScheduleValues, TheTypeResetsTheFieldsItDoesNotUse) {
    struct Case {
        BVSchedule::schedtype type;
        int dayOfWeek, dayOfMonth, monthOfYear;
    };
    // Expected values after the second setSchedType. A field the type does not use falls back to
    // its default, 0 for the day of the week and 1 for the other two: weekly keeps the 3 and loses
    // 15 and 6, monthly keeps just the 15, hourly keeps none.
    const Case cases[] = {{BVSchedule::hourly, 0, 1, 1},
                          {BVSchedule::yearly, 0, 15, 6},
                          {BVSchedule::weekly, 3, 1, 1},
                          {BVSchedule::monthly, 0, 15, 1}};
    for (const Case& c : cases) {
        BVSchedule s;
        // On a yearly schedule the setters take all three values, even the day of the week, which
        // yearly does not use.
        ASSERT_EQ(s.setSchedType(BVSchedule::yearly), 0);
        ASSERT_EQ(s.setDayOfWeek(3), 0);
        ASSERT_EQ(s.setDayOfMonth(15), 0);
        ASSERT_EQ(s.setMonthOfYear(6), 0);
        // The reset runs even when the type stays the same: the yearly row sets yearly twice and
        // still expects the 3 to become 0. Code that fills a schedule must therefore set the type
        // first and the fields after it.
        ASSERT_EQ(s.setSchedType(c.type), 0);
        EXPECT_EQ(s.getDayOfWeek(), c.dayOfWeek) << c.type;
        EXPECT_EQ(s.getDayOfMonth(), c.dayOfMonth) << c.type;
        EXPECT_EQ(s.getMonthOfYear(), c.monthOfYear) << c.type;
    }
}

TEST(BVScheduleValues, RecurringAreTheTypesTwoToSeven) {
    // The range runs past both ends of the recurring types, and setSchedType takes each number, -1
    // and 13 included, without an error.
    for (int type = -1; type <= 13; ++type) {
        BVSchedule s;
        ASSERT_EQ(s.setSchedType(static_cast<BVSchedule::schedtype>(type)), 0);
        // Compared with 0 first, so that a nonzero answer other than 1 also counts as true. Types
        // 2 and 7 are the edges; 1, selectDates, and 9, fortnight, are not recurring.
        EXPECT_EQ(s.isRecurring() != 0, type >= 2 && type <= 7) << type;
    }
}

// Two schedules of a type that differ in one field.
struct CompareCase {
    // An int rather than the enum, so that the row with 0 needs no cast; the loop casts it.
    int type;
    // Applied to the second schedule of the pair only, and it must succeed, or the row would
    // compare two unchanged schedules.
    std::function<ZQRC(BVSchedule&)> differ;
    bool equal;
};

TEST(BVScheduleValues, SchedulesCompareByTheFieldsOfTheirType) {
    using S = BVSchedule;
    // What counts depends on the type: hourly ignores the hour but not the minute, weekly ignores
    // the year but not the day of the week, and daily ignores the frequency. Continuous ignores
    // the second and the end day. The last three rows change nothing and still expect a
    // difference, so two identical schedules of type everyMinutes, monthlyOnDate or 0 do not
    // compare as equal.
    const CompareCase cases[] = {
        {S::hourly, [](S& s) { return s.setHour(5); }, true},
        {S::hourly, [](S& s) { return s.setMinute(5); }, false},
        {S::daily, [](S& s) { return s.setHour(5); }, false},
        {S::daily, [](S& s) { return s.setFrequencyType(3); }, true},
        {S::weekly, [](S& s) { return s.setDayOfWeek(2); }, false},
        {S::weekly, [](S& s) { return s.setYear(2020); }, true},
        {S::selectDates, [](S& s) { return s.setYear(2020); }, false},
        {S::userDefined, [](S& s) { return s.setSecond(9); }, false},
        {S::yearly, [](S& s) { return s.setMonthOfYear(4); }, false},
        {S::monthly, [](S& s) { return s.setMonthOfYear(4); }, true},
        {S::fortnight, [](S& s) { return s.setDayOfMonth(4); }, false},
        {S::continuous, [](S& s) { return s.setSecond(4); }, true},
        {S::continuous, [](S& s) { return s.setEndDateDay(4); }, true},
        {S::everyMinutes, [](S&) { return ZQRC(); }, false},
        {S::monthlyOnDate, [](S&) { return ZQRC(); }, false},
        {0, [](S&) { return ZQRC(); }, false},
    };
    for (const CompareCase& c : cases) {
        S a, b;
        ASSERT_EQ(a.setSchedType(static_cast<S::schedtype>(c.type)), 0);
        ASSERT_EQ(b.setSchedType(static_cast<S::schedtype>(c.type)), 0);
        ASSERT_EQ(c.differ(b), 0);
        // operator== answers with a ZQRC, not a bool: 0 means equal and kSchedulesDiffer means
        // different, so the result has to be compared with 0 and not read as a truth value.
        const ZQRC rc = a == b;
        EXPECT_EQ(rc == 0, c.equal) << c.type;
        if (!c.equal) {
            EXPECT_EQ(rc, qmd::kSchedulesDiffer);
            EXPECT_EQ(text(rc.GetMethodName()), "operator==");
        }
    }
    // Both hold the defaults apart from their type, so the type alone must make them differ.
    S hourly, daily;
    ASSERT_EQ(hourly.setSchedType(S::hourly), 0);
    ASSERT_EQ(daily.setSchedType(S::daily), 0);
    EXPECT_EQ(hourly == daily, qmd::kSchedulesDiffer);
}

TEST(BVScheduleValues, CopyCarriesEveryValue) {
    BVSchedule from, to;
    // The type goes first: setSchedType resets fields, and the frequency is checked against the
    // type.
    ASSERT_EQ(from.setSchedType(BVSchedule::daily), 0);
    ASSERT_EQ(from.setFrequencyType(2), 0);
    ASSERT_EQ(from.setHour(7), 0);
    ASSERT_EQ(from.setMinute(8), 0);
    ASSERT_EQ(from.setSecond(9), 0);
    ASSERT_EQ(from.setDayOfMonth(10), 0);
    ASSERT_EQ(from.setYear(2024), 0);
    ASSERT_EQ(from.setEndDateDay(3), 0);
    ASSERT_EQ(to.copyIn(from), 0);
    EXPECT_EQ(to.getSchedType(), BVSchedule::daily);
    // Packs the three into one number, 7 * 10000 + 8 * 100 + 9 = 70809, so that a lost or swapped
    // field changes the result.
    EXPECT_EQ(to.getHour() * 10000 + to.getMinute() * 100 + to.getSecond(), 70809);
    EXPECT_EQ(to.getDayOfMonth(), 10);
    EXPECT_EQ(to.getYear(), 2024);
    EXPECT_EQ(to.getFrequencyType(), 2);
    EXPECT_EQ(to.getEndDateDay(), 3);

    BVSchedule out;
    ASSERT_EQ(from.copyOut(out), 0);
    EXPECT_EQ(out == from, 0);
    // Needed beside the comparison, because operator== ignores the frequency of a daily schedule
    // and would pass if copyOut dropped it.
    EXPECT_EQ(out.getFrequencyType(), 2);

    // Copying a schedule onto itself is refused in both directions, each with its own code and
    // method name.
    const ZQRC in = from.copyIn(from);
    EXPECT_EQ(in, qmd::kCopyInItself);
    EXPECT_EQ(text(in.GetMethodName()), "copyIn");
    const ZQRC self = from.copyOut(from);
    EXPECT_EQ(self, qmd::kCopyOutItself);
    EXPECT_EQ(text(self.GetMethodName()), "copyOut");
}

// The lookup by text is exact: a capital letter or a trailing space is enough to get none, so
// callers must pass the text unaltered.
TEST(BVScheduleValues, TypeTexts) {
    EXPECT_EQ(BVSchedule::SchedTypeFromString("hourly"), BVSchedule::hourly);
    EXPECT_EQ(BVSchedule::SchedTypeFromString("fortnight"), BVSchedule::fortnight);
    EXPECT_EQ(BVSchedule::SchedTypeFromString("Hourly"), BVSchedule::none);
    EXPECT_EQ(BVSchedule::SchedTypeFromString("hourly "), BVSchedule::none);
    EXPECT_EQ(BVSchedule::SchedTypeFromString(""), BVSchedule::none);
    EXPECT_EQ(text(BVSchedule::SchedTypeToString(9)), "fortnight");
    EXPECT_EQ(text(BVSchedule::SchedTypeToString(1)), "selectDates");
    for (long value : {0L, 10L, 11L, 12L, -1L})
        EXPECT_EQ(text(BVSchedule::SchedTypeToString(value)), "") << value;
}

TEST(BVScheduleValues, EachScheduleListsTheTypeTextsOnItsOwn) {
    const char* const expected[] = {"selectDates", "hourly",      "daily",
                                    "weekly",      "monthly",     "yearly",
                                    "continuous",  "userDefined", "fortnight"};
    // Two objects, because the position in the list must belong to the schedule; one object could
    // not reveal a shared position.
    BVSchedule a, b;
    EXPECT_EQ(text(a.listFirstSchedType()), expected[0]);
    EXPECT_EQ(text(b.listFirstSchedType()), expected[0]);
    // Takes a through the other eight texts while b stays at the first.
    for (int i = 1; i < 9; ++i) EXPECT_EQ(text(a.listNextSchedType()), expected[i]) << i;
    EXPECT_EQ(text(a.listNextSchedType()), "");
    // b goes on with the second text although a has reached the end in between.
    EXPECT_EQ(text(b.listNextSchedType()), expected[1]);
    // A finished walk can be started again from the first text.
    EXPECT_EQ(text(a.listFirstSchedType()), expected[0]);
}

}  // namespace
