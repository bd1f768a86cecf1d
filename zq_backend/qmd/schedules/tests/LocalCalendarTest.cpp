// The local calendar of the schedules: Gregorian dates, and local wall-clock
// times as instants in zones whose clocks change (TZ set for each case).
#include <gtest/gtest.h>

#include <cstdint>

#include "localcalendar.h"
#include "zonescope.h"

namespace {

using localcal::Date;
using localcal::WallTime;

// The century years are the edge: 2000 divides by 400 and keeps its leap day, while 2100 divides
// by 100 but not by 400 and has none.
TEST(LocalCalendar, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(localcal::isLeapYear(2000));
    EXPECT_TRUE(localcal::isLeapYear(2024));
    EXPECT_FALSE(localcal::isLeapYear(2100));
    EXPECT_FALSE(localcal::isLeapYear(2023));
    EXPECT_EQ(localcal::daysInMonth(2000, 2), 29);
    EXPECT_EQ(localcal::daysInMonth(2100, 2), 28);
    EXPECT_EQ(localcal::daysInMonth(2024, 4), 30);
    EXPECT_EQ(localcal::daysInMonth(2024, 12), 31);
    // A month past 12 gets length 0.
    EXPECT_EQ(localcal::daysInMonth(2024, 13), 0);
    EXPECT_TRUE(localcal::isValid({2024, 2, 29}));
    EXPECT_FALSE(localcal::isValid({2100, 2, 29}));
    EXPECT_FALSE(localcal::isValid({2024, 4, 31}));
}

TEST(LocalCalendar, DaysOfTheWeekAndDateSteps) {
    EXPECT_EQ(localcal::dayOfWeek({2024, 5, 13}), 1);  // a Monday
    EXPECT_EQ(localcal::dayOfWeek({2000, 1, 1}), 6);   // a Saturday
    // This date lies before December 1901, where a signed 32-bit stamp begins, so the weekday
    // can't be worked out from such a stamp.
    EXPECT_EQ(localcal::dayOfWeek({1901, 1, 1}), 2);   // a Tuesday
    EXPECT_EQ(localcal::addDays({2024, 2, 28}, 1), (Date{2024, 2, 29}));
    EXPECT_EQ(localcal::addDays({2100, 2, 28}, 1), (Date{2100, 3, 1}));
    EXPECT_EQ(localcal::addDays({2024, 12, 31}, 1), (Date{2025, 1, 1}));
    EXPECT_EQ(localcal::addDays({2024, 1, 1}, -1), (Date{2023, 12, 31}));
    // addMonths() drops the day and lands on the 1st, so a step from the 31st needn't fit a
    // shorter month: 20 November plus three months is 1 February.
    EXPECT_EQ(localcal::addMonths({2024, 11, 20}, 3), (Date{2025, 2, 1}));
    EXPECT_EQ(localcal::addMonths({2024, 1, 31}, -1), (Date{2023, 12, 1}));
}

TEST(LocalCalendar, TheKthWeekdayOfAMonth) {
    // k counts from 1, w runs from Monday 1 to Sunday 7, and day 0 means that the month has no
    // such weekday. June 2024 has Mondays on the 3rd, 10th, 17th and 24th; a fifth would fall on
    // the 31st.
    struct Case {
        int year, month, k, w, day;
    };
    const Case cases[] = {
        {2024, 5, 2, 1, 13},  // the second Monday
        {2024, 9, 1, 7, 1},   // the first Sunday, on the 1st
        {2024, 7, 5, 1, 29},  // a fifth Monday
        {2024, 6, 5, 1, 0},   // June 2024 has four Mondays
        {2024, 2, 5, 4, 29},  // the fifth Thursday: 29 February
        {2023, 2, 5, 4, 0},
        {2025, 1, 2, 1, 13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localcal::kthWeekday(c.year, c.month, c.k, c.w), c.day)
            << c.year << "-" << c.month << " k " << c.k << " w " << c.w;
}

// Instants are checked in UTC seconds.
std::int64_t utc(int year, int month, int day, int hour, int minute) {
    // The table of cases calls this while it is being built, before the loop puts a zone of its
    // own in force, so the expected instants are worked out in UTC.
    zqtest::ZoneScope zone("UTC");
    std::int64_t t = 0;
    EXPECT_TRUE(localcal::toInstant({{year, month, day}, hour, minute, 0}, t));
    return t;
}

TEST(LocalCalendar, SkippedTimesMoveOnByTheGapAndRepeatedOnesTakeTheEarlierInstant) {
    struct Case {
        // wall is the time asked for, shown the time read back from the instant; they differ where
        // the clocks skip wall.
        const char* zone;
        WallTime wall;
        std::int64_t instant;
        WallTime shown;
    };
    // 02:30 in Berlin on 31 March is read at the old offset of one hour, giving 01:30 UTC, which
    // the clock shows as 03:30. On 27 October 02:30 comes twice; the earlier one, at an offset of
    // two hours, is 00:30 UTC.
    const Case cases[] = {
        // Berlin: 02:00 CET becomes 03:00 CEST; 03:00 CEST becomes 02:00 CET.
        {"Europe/Berlin", {{2024, 3, 31}, 2, 30}, utc(2024, 3, 31, 1, 30), {{2024, 3, 31}, 3, 30}},
        {"Europe/Berlin", {{2024, 10, 27}, 2, 30}, utc(2024, 10, 27, 0, 30), {{2024, 10, 27}, 2, 30}},
        {"Europe/Berlin", {{2024, 6, 1}, 12, 0}, utc(2024, 6, 1, 10, 0), {{2024, 6, 1}, 12, 0}},
        // New York: 02:00 EST becomes 03:00 EDT; 02:00 EDT becomes 01:00 EST.
        {"America/New_York", {{2024, 3, 10}, 2, 30}, utc(2024, 3, 10, 7, 30), {{2024, 3, 10}, 3, 30}},
        {"America/New_York", {{2024, 11, 3}, 1, 30}, utc(2024, 11, 3, 5, 30), {{2024, 11, 3}, 1, 30}},
        {"America/New_York", {{2024, 1, 15}, 8, 0}, utc(2024, 1, 15, 13, 0), {{2024, 1, 15}, 8, 0}},
    };
    for (const Case& c : cases) {
        zqtest::ZoneScope zone(c.zone);
        std::int64_t t = 0;
        ASSERT_TRUE(localcal::toInstant(c.wall, t)) << c.zone;
        EXPECT_EQ(t, c.instant) << c.zone << " " << c.wall.date.month << "-" << c.wall.date.day;
        WallTime shown;
        ASSERT_TRUE(localcal::toWallTime(t, shown));
        EXPECT_EQ(shown.date, c.shown.date) << c.zone;
        EXPECT_EQ(shown.hour * 60 + shown.minute, c.shown.hour * 60 + c.shown.minute) << c.zone;
    }
}

TEST(LocalCalendar, YearsBeyondTheThirtyTwoBitStamp) {
    zqtest::ZoneScope zone("UTC");
    std::int64_t t = 0;
    ASSERT_TRUE(localcal::toInstant({{2040, 1, 1}, 0, 0, 0}, t));
    // 2040-01-01 is 25567 days of 86400 seconds after 1970; the product is above 2147483647, the
    // largest signed 32-bit value.
    EXPECT_EQ(t, 2208988800LL);
}

}  // namespace
