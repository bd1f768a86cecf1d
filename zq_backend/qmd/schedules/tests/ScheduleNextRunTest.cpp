// The next run of a schedule: every kind of schedule in UTC and in two zones
// whose clocks change (TZ set for each case), month ends, the end date,
// fields out of range, years beyond the 32-bit stamp; a property check over
// a year of runs; and the calculation under the metadata lock.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "BVSchedule.h"
#include "failingmutex.h"
#include "localcalendar.h"
#include "qmdfailure.h"
#include "zonescope.h"

namespace {

// A schedule as the cases write it: run time 08:00:00, frequency 1, start
// date before every reference and no end date unless given. start is the
// start date, the run date of a one-time schedule, or (month and day) the
// run date of a yearly one.
struct Sched {
    // An int and not the enumeration, so that a case can hold values such as 13 and -1; build()
    // casts it. Designated initializers must follow the order of declaration, so moving a field
    // here breaks cases that name it together with others.
    int type;
    // The unit follows the type: minutes, hours, days, weeks, months or years. For a daily
    // schedule with n 3 and run time 08:00, a reference on 10 May at 09:00 gives 13 May; at 07:00
    // that day's own run still counts as the first of the three, which gives 12 May.
    int n = 1;
    // An hourly schedule repeats at the minute; its hour shows when the start date still lies
    // ahead, as in row 7, which begins on 11 May at 08:00.
    int hour = 8, minute = 0, second = 0;
    const char* start = "2000-01-01";
    const char* end = nullptr;
    // Sunday is 0 and Monday 1 here, unlike the w of localcal::kthWeekday(), where Sunday is 7.
    int dayOfWeek = 0;
    // A date the month doesn't have falls back to its last day: 31 gives 30 April, and 30 gives 29
    // February in 2024 but 28 February in 2023. 99 asks for the last day of the month, so 28
    // February 2023 is followed by 31 March.
    int date = 0;  // datesInMonth
    // One number holds the weekday and its place in the month: 7 * (k - 1) + w, with Monday 1 and
    // Sunday 7. So 7 is the first Sunday, 8 the second Monday, and 29 the fifth Monday, which
    // passes over months with four. 36 is the last day of the month, and 37 gives no run.
    int days = 0;  // daysInMonth
};

localcal::Date dateOf(const char* text) {
    localcal::Date d;
    EXPECT_EQ(std::sscanf(text, "%d-%d-%d", &d.year, &d.month, &d.day), 3) << text;
    return d;
}

// The schedule through its setters; a frequency the type refuses stays 0.
void build(const Sched& s, BVSchedule& b) {
    // The type goes in first because it decides which frequencies are accepted.
    ASSERT_EQ(b.setSchedType(static_cast<BVSchedule::schedtype>(s.type)), 0);
    (void)b.setFrequencyType(s.n);
    // The setters take values outside the calendar, such as hour 99 or month 99; it is the
    // calculation that turns them down with kNoRun, as rows 24 and 46 check.
    ASSERT_EQ(b.setHour(s.hour), 0);
    ASSERT_EQ(b.setMinute(s.minute), 0);
    ASSERT_EQ(b.setSecond(s.second), 0);
    const localcal::Date start = dateOf(s.start);
    ASSERT_EQ(b.setYear(start.year), 0);
    ASSERT_EQ(b.setMonthOfYear(start.month), 0);
    ASSERT_EQ(b.setDayOfMonth(start.day), 0);
    ASSERT_EQ(b.setDayOfWeek(s.dayOfWeek), 0);
    // Zero means that the case left the field out, so the setter isn't called at all.
    if (s.date) {
        ASSERT_EQ(b.setDatesInMonth(s.date), 0);
    }
    if (s.days) {
        ASSERT_EQ(b.setDaysInMonth(s.days), 0);
    }
    if (s.end) {
        const localcal::Date end = dateOf(s.end);
        ASSERT_EQ(b.setEndDateYear(end.year), 0);
        ASSERT_EQ(b.setEndDateMonth(end.month), 0);
        ASSERT_EQ(b.setEndDateDay(end.day), 0);
    }
}

// "2024-05-10 10:30:00", "2024-05-10 10:30" or "2024-05-10" (10:00), with
// " CET", " CEST", " EST" or " EDT" to choose an hour the clocks repeat;
// the instant in the zone in force.
TimeStamp at(const std::string& text) {
    std::tm tm{};
    int seconds = 0;
    char flag[8] = {};
    // sscanf() writes only the fields it matches, so this hour stays when the text is a date
    // alone.
    tm.tm_hour = 10;
    // The count tells the forms apart: 3 for a date, 5 with hour and minute, 6 with seconds, 7
    // with seconds and a zone. For "10:30 CET" the scan stops at 5, because it wants a colon where
    // the text has a space.
    const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d %7s", &tm.tm_year, &tm.tm_mon,
                                 &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &seconds, flag);
    if (read == 6 || read == 7) tm.tm_sec = seconds;
    // With a count of 6 there is no zone to find: the second scan then picks up the seconds, such
    // as ":00", which match none of the names below and leave the choice open.
    if (read == 5 || read == 6)  // "HH:MM zone": the zone landed in the seconds' place
        std::sscanf(text.c_str(), "%*d-%*d-%*d %*d:%*d %7s", flag);
    EXPECT_GE(read, 3) << text;
    const std::string zone = flag;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // 1 asks for daylight time, 0 for standard time, and -1 leaves it to mktime(). In New York
    // 01:30 EDT on 3 November 2024 is 05:30 UTC, and 01:30 EST is 06:30 UTC.
    tm.tm_isdst = zone == "CEST" || zone == "EDT" ? 1 : zone == "CET" || zone == "EST" ? 0 : -1;
    // mktime() reads the zone in force, so a ZoneScope has to be set up before at() is called.
    return TimeStamp(static_cast<unsigned long>(std::mktime(&tm)));
}

std::string shown(const TimeStamp& t) {
    char text[40];
    // Reading the stamp as a signed 32-bit value turns one with its top bit set into a time before
    // 1970, not one after 2038.
    const std::time_t s = static_cast<std::int32_t>(t.get_Stamp());
    std::tm tm{};
    localtime_r(&s, &tm);
    // Without %Z the two 02:30 of 27 October in Berlin would print alike.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &tm);
    return text;
}

// row names a situation, not a line of the table: variants of one situation share it, and it is
// printed when a check fails. A case gives either next or a nonzero code.
struct Case {
    int row;
    const char* zone;
    Sched sched;
    const char* reference;
    const char* next;  // null with a failure code: the reference comes back
    int code = 0;
};

constexpr const char* kUtc = "UTC";
constexpr const char* kBerlin = "Europe/Berlin";
constexpr const char* kNewYork = "America/New_York";
// In row 23 the daily run at 08:00 on the end date itself still counts; after it the next would be
// 11 May, which is past the end.
constexpr int kEnded = qmd::kNotStored;                    // 3104: past the end date
constexpr int kNoRun = qmd::kNoNextRunForType;             // 3700
// Signed 32-bit seconds reach from December 1901 to January 2038, so the 1901-01-01 of row 3 and
// the 2038-02-01 of row 22 both end here, though they are good calendar dates.
constexpr int kBeyond = TimeStamp::kUnrepresentable;       // 999

using S = BVSchedule;

// Row 2: a one-time schedule gives its date although that lies before the reference and after the
// end date. Row 5: after 10:45 the runs at minute 30 are 11:30 and 12:30, and n 2 takes the
// second. Row 29: 29 February becomes 1 March in 2005. Row 43: 1000 minutes are 16 hours 40, so
// 23:00:10 leads to 15:40:10 the next day, seconds kept. Row 45: minutes are elapsed time, so
// 01:50 CET plus 15 is 03:05 CEST.
const Case kCases[] = {
    {1, kUtc, {.type = S::monthly}, "2024-05-10", nullptr, kNoRun},
    {1, kUtc, {.type = S::continuous}, "2024-05-10", nullptr, kNoRun},
    {1, kUtc, {.type = S::userDefined}, "2024-05-10", nullptr, kNoRun},
    {1, kUtc, {.type = S::fortnight}, "2024-05-10", nullptr, kNoRun},
    {1, kUtc, {.type = S::none}, "2024-05-10", nullptr, kNoRun},
    {1, kUtc, {.type = 13}, "2024-05-10", nullptr, kNoRun},
    {1, kUtc, {.type = -1}, "2024-05-10", nullptr, kNoRun},
    {2, kUtc, {.type = S::selectDates, .n = 0, .hour = 10, .start = "2024-03-01", .end = "2024-01-01"},
     "2024-05-01", "2024-03-01 10:00:00"},
    {3, kUtc, {.type = S::selectDates, .n = 0, .hour = 0, .start = "1901-01-01"}, "2024-05-01", nullptr, kBeyond},
    {4, kUtc, {.type = S::hourly, .minute = 30}, "2024-05-10 10:30:00", "2024-05-10 11:30:00"},
    {4, kUtc, {.type = S::hourly, .minute = 30}, "2024-05-10 10:29:59", "2024-05-10 10:30:00"},
    {5, kUtc, {.type = S::hourly, .n = 2, .minute = 30}, "2024-05-10 10:45", "2024-05-10 12:30:00"},
    {6, kUtc, {.type = S::hourly, .minute = 30}, "2024-12-31 23:40", "2025-01-01 00:30:00"},
    {7, kUtc, {.type = S::hourly, .start = "2024-05-11"}, "2024-05-10 14:20", "2024-05-11 08:00:00"},
    {8, kUtc, {.type = S::hourly, .minute = 30, .end = "2024-05-10"}, "2024-05-10 21:45", "2024-05-10 22:30:00"},
    {8, kUtc, {.type = S::hourly, .minute = 30, .end = "2024-05-10"}, "2024-05-10 22:45", nullptr, kEnded},
    {9, kBerlin, {.type = S::hourly, .minute = 30}, "2024-03-31 01:30 CET", "2024-03-31 03:30:00 CEST"},
    {10, kBerlin, {.type = S::hourly, .minute = 30}, "2024-10-27 02:30 CEST", "2024-10-27 02:30:00 CET"},
    {11, kNewYork, {.type = S::hourly, .minute = 30}, "2024-11-03 01:30 EDT", "2024-11-03 01:30:00 EST"},
    {11, kNewYork, {.type = S::hourly, .minute = 30}, "2024-03-10 01:30 EST", "2024-03-10 03:30:00 EDT"},
    {12, kUtc, {.type = S::hourly, .n = 0}, "2024-05-10", nullptr, kNoRun},
    {13, kUtc, {.type = S::daily, .n = 3}, "2024-05-10 09:00", "2024-05-13 08:00:00"},
    {13, kUtc, {.type = S::daily, .n = 3}, "2024-05-10 07:00", "2024-05-12 08:00:00"},
    {14, kUtc, {.type = S::daily, .n = 3, .start = "2024-06-01"}, "2024-05-10 09:00", "2024-06-01 08:00:00"},
    {15, kUtc, {.type = S::daily}, "2024-05-10 08:00:00", "2024-05-11 08:00:00"},
    {16, kUtc, {.type = S::daily}, "2024-02-28 09:00", "2024-02-29 08:00:00"},
    {16, kUtc, {.type = S::daily}, "2023-02-28 09:00", "2023-03-01 08:00:00"},
    {16, kUtc, {.type = S::daily}, "2024-12-31 09:00", "2025-01-01 08:00:00"},
    {17, kBerlin, {.type = S::daily}, "2024-03-30 09:00 CET", "2024-03-31 08:00:00 CEST"},
    {18, kBerlin, {.type = S::daily, .hour = 2, .minute = 30}, "2024-03-30 03:00 CET", "2024-03-31 03:30:00 CEST"},
    {19, kBerlin, {.type = S::daily, .hour = 2, .minute = 30}, "2024-10-26 03:00 CEST", "2024-10-27 02:30:00 CEST"},
    {20, kBerlin, {.type = S::daily, .hour = 2, .minute = 30}, "2024-10-27 02:15 CET", "2024-10-28 02:30:00 CET"},
    {21, kNewYork, {.type = S::daily, .hour = 2, .minute = 30}, "2024-03-09 09:00", "2024-03-10 03:30:00 EDT"},
    {21, kNewYork, {.type = S::daily, .hour = 1, .minute = 30}, "2024-11-02 09:00", "2024-11-03 01:30:00 EDT"},
    {22, kUtc, {.type = S::daily, .start = "2028-01-10"}, "2027-12-01", "2028-01-10 08:00:00"},
    {22, kUtc, {.type = S::daily, .start = "2038-02-01"}, "2037-12-01", nullptr, kBeyond},
    {23, kUtc, {.type = S::daily, .end = "2024-05-10"}, "2024-05-09 23:30", "2024-05-10 08:00:00"},
    {23, kUtc, {.type = S::daily, .end = "2024-05-10"}, "2024-05-10 09:00", nullptr, kEnded},
    {24, kUtc, {.type = S::daily, .hour = 99}, "2024-05-10", nullptr, kNoRun},
    {25, kUtc, {.type = S::weekly, .dayOfWeek = 1}, "2024-05-08 10:00", "2024-05-13 08:00:00"},
    {25, kUtc, {.type = S::weekly, .n = 2, .dayOfWeek = 1}, "2024-05-08 10:00", "2024-05-20 08:00:00"},
    {26, kUtc, {.type = S::weekly, .dayOfWeek = 1}, "2024-05-13 07:00", "2024-05-13 08:00:00"},
    {26, kUtc, {.type = S::weekly, .dayOfWeek = 1}, "2024-05-13 09:00", "2024-05-20 08:00:00"},
    {26, kUtc, {.type = S::weekly, .n = 2, .dayOfWeek = 1}, "2024-05-13 07:00", "2024-05-20 08:00:00"},
    {27, kUtc, {.type = S::weekly, .dayOfWeek = 1}, "2024-12-27", "2024-12-30 08:00:00"},
    {27, kUtc, {.type = S::weekly, .dayOfWeek = 1}, "2024-12-31", "2025-01-06 08:00:00"},
    {28, kBerlin, {.type = S::weekly, .hour = 2, .minute = 30, .dayOfWeek = 0}, "2024-03-30 10:00",
     "2024-03-31 03:30:00 CEST"},
    {29, kUtc, {.type = S::yearly, .start = "2000-01-01"}, "2004-12-31 10:00", "2005-01-01 08:00:00"},
    {29, kUtc, {.type = S::yearly, .start = "2000-02-29"}, "2005-01-15", "2005-03-01 08:00:00"},
    {30, kUtc, {.type = S::yearly, .n = 4, .start = "2000-02-29"}, "2024-02-29 09:00", "2028-02-29 08:00:00"},
    {30, kUtc, {.type = S::yearly, .n = 10, .start = "2000-06-01"}, "2030-07-01", nullptr, kBeyond},
    {31, kUtc, {.type = S::monthlyOnDate, .date = 31}, "2024-04-15", "2024-04-30 08:00:00"},
    {31, kUtc, {.type = S::monthlyOnDate, .date = 31}, "2024-04-30 07:00", "2024-04-30 08:00:00"},
    {31, kUtc, {.type = S::monthlyOnDate, .date = 31}, "2024-04-30 09:00", "2024-05-31 08:00:00"},
    {32, kUtc, {.type = S::monthlyOnDate, .start = "2024-04-30", .date = 31}, "2024-04-10", "2024-04-30 08:00:00"},
    {33, kUtc, {.type = S::monthlyOnDate, .date = 30}, "2024-01-31 09:00", "2024-02-29 08:00:00"},
    {33, kUtc, {.type = S::monthlyOnDate, .date = 30}, "2023-01-31 09:00", "2023-02-28 08:00:00"},
    {34, kUtc, {.type = S::monthlyOnDate, .date = 15}, "2024-01-15 07:00", "2024-01-15 08:00:00"},
    {34, kUtc, {.type = S::monthlyOnDate, .date = 15}, "2024-01-15 09:00", "2024-02-15 08:00:00"},
    {35, kUtc, {.type = S::monthlyOnDate, .date = 99}, "2024-02-10", "2024-02-29 08:00:00"},
    {35, kUtc, {.type = S::monthlyOnDate, .date = 99}, "2024-02-29 07:00", "2024-02-29 08:00:00"},
    {35, kUtc, {.type = S::monthlyOnDate, .date = 99}, "2023-02-28 09:00", "2023-03-31 08:00:00"},
    {36, kUtc, {.type = S::monthlyOnDate, .n = 3, .date = 10}, "2024-11-20", "2025-02-10 08:00:00"},
    {36, kUtc, {.type = S::monthlyOnDate, .start = "2024-07-05", .date = 10}, "2024-05-10", "2024-07-10 08:00:00"},
    {36, kUtc, {.type = S::monthlyOnDate, .start = "2024-07-20", .date = 10}, "2024-05-10", "2024-08-10 08:00:00"},
    {37, kBerlin, {.type = S::monthlyOnDate, .hour = 2, .minute = 30, .date = 31}, "2024-03-15",
     "2024-03-31 03:30:00 CEST"},
    {37, kBerlin, {.type = S::monthlyOnDate, .hour = 2, .minute = 30, .date = 27}, "2024-10-20",
     "2024-10-27 02:30:00 CEST"},
    {38, kUtc, {.type = S::monthlyOnWeekday, .days = 8}, "2024-05-13 09:00", "2024-06-10 08:00:00"},
    {38, kUtc, {.type = S::monthlyOnWeekday, .days = 8}, "2024-05-13 07:00", "2024-05-13 08:00:00"},
    {38, kUtc, {.type = S::monthlyOnWeekday, .days = 8}, "2024-05-01", "2024-05-13 08:00:00"},
    {39, kUtc, {.type = S::monthlyOnWeekday, .days = 7}, "2024-09-01 07:00", "2024-09-01 08:00:00"},
    {39, kUtc, {.type = S::monthlyOnWeekday, .days = 8}, "2024-12-20", "2025-01-13 08:00:00"},
    {40, kUtc, {.type = S::monthlyOnWeekday, .days = 29}, "2024-06-01", "2024-07-29 08:00:00"},
    {40, kUtc, {.type = S::monthlyOnWeekday, .days = 29}, "2023-12-05", "2024-01-29 08:00:00"},
    {41, kUtc, {.type = S::monthlyOnWeekday, .n = 2, .days = 8}, "2024-05-01", "2024-07-08 08:00:00"},
    {42, kUtc, {.type = S::monthlyOnWeekday, .days = 36}, "2024-01-31 09:00", "2024-02-29 08:00:00"},
    {42, kUtc, {.type = S::monthlyOnWeekday, .days = 36}, "2024-01-31 07:00", "2024-01-31 08:00:00"},
    {42, kUtc, {.type = S::monthlyOnWeekday, .days = 36}, "2024-02-29 07:00", "2024-02-29 08:00:00"},
    {43, kUtc, {.type = S::everyMinutes, .n = 90}, "2024-05-10 10:15:37", "2024-05-10 11:45:37"},
    {43, kUtc, {.type = S::everyMinutes, .n = 1000}, "2024-05-10 23:00:10", "2024-05-11 15:40:10"},
    {44, kUtc, {.type = S::everyMinutes, .n = 15, .start = "2024-05-10"}, "2024-05-10 06:00", "2024-05-10 08:00:00"},
    {44, kUtc, {.type = S::everyMinutes, .n = 15, .start = "2024-05-11"}, "2024-05-10 14:20", "2024-05-11 08:00:00"},
    {45, kBerlin, {.type = S::everyMinutes, .n = 15}, "2024-03-31 01:50 CET", "2024-03-31 03:05:00 CEST"},
    {45, kBerlin, {.type = S::everyMinutes, .n = 60}, "2024-10-27 02:30 CEST", "2024-10-27 02:30:00 CET"},
    // Fields out of their calendar range.
    {46, kUtc, {.type = S::monthlyOnWeekday, .days = 37}, "2024-05-10", nullptr, kNoRun},
    {46, kUtc, {.type = S::weekly, .dayOfWeek = 99}, "2024-05-10", nullptr, kNoRun},
    {46, kUtc, {.type = S::daily, .start = "2024-99-01"}, "2024-05-10", nullptr, kNoRun},
};

TEST(ScheduleNextRun, TheTableOfCases) {
    for (const Case& c : kCases) {
        // The zone has to be in force before at() and the calculation run, since both work in
        // local time.
        zqtest::ZoneScope zone(c.zone);
        BVSchedule s;
        build(c.sched, s);
        const TimeStamp reference = at(c.reference);
        ZQRC rc;
        const TimeStamp next = s.calcNextSchedule(reference, rc);
        const std::string where = "row " + std::to_string(c.row) + " (" + c.reference + ")";
        // A wrong code ends the whole table here, while a wrong time below is recorded and the
        // loop goes on.
        ASSERT_EQ(rc.GetCode(), c.code) << where << ": " << shown(next);
        if (c.next) {
            // Both sides go through shown(), so they must agree to the second and in the zone's
            // abbreviation, and a mismatch prints as readable times.
            EXPECT_EQ(shown(next), shown(at(c.next))) << where;
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv) << where;
        } else {
            // After a failure the return value is the reference itself, which looks like any other
            // time, so a caller has to go by rc.
            EXPECT_EQ(next.get_Stamp(), reference.get_Stamp()) << where;
        }
    }
}

TEST(ScheduleNextRun, TheFailuresCarryTheirMembers) {
    zqtest::ZoneScope zone(kUtc);
    BVSchedule ended;
    // The reference below is 11 May at 10:00, so the next daily run would be 12 May at 08:00,
    // which the check against the end date turns down.
    build({.type = S::daily, .end = "2024-05-10"}, ended);
    ASSERT_EQ(ended.setName("nightly"), 0);
    ZQRC rc;
    (void)ended.calcNextSchedule(at("2024-05-11"), rc);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.GetMethodName().toAscii(), std::string("BVSchedule::checkOverrun"));
    EXPECT_EQ(rc.token(0).toAscii(), std::string("BVSchedule"));
    EXPECT_EQ(rc.token(1).toAscii(), std::string("nightly"));

    // 3700 keeps the comment and tokens the caller's rc held.
    BVSchedule none;
    build({.type = S::monthly}, none);
    ZQRC mine;
    mine.SetZQMessage("kept");
    mine.AddComment("before");
    (void)none.calcNextSchedule(at("2024-05-11"), mine);
    EXPECT_EQ(mine, qmd::kNoNextRunForType);
    EXPECT_EQ(mine.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(mine.GetMethodName().toAscii(), std::string("calcNextSchedule"));
    EXPECT_EQ(mine.GetExecutableName().toAscii(), std::string("QMDPBVSH"));
    EXPECT_EQ(mine.token(0).toAscii(), std::string("kept"));
    EXPECT_EQ(mine.GetComment().toAscii(), std::string("before"));

    BVSchedule late;
    // rc still holds the failure of the first schedule, so this also checks that both its code and
    // its domain are replaced.
    build({.type = S::daily, .start = "2038-02-01"}, late);
    (void)late.calcNextSchedule(at("2037-12-01"), rc);
    EXPECT_EQ(rc, TimeStamp::kUnrepresentable);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
}

// Every kind of schedule, fed its own results over 2024: each result after
// its reference, a daily schedule once per calendar day, and the wall-clock
// run time on every day but where the clocks skip it (then an hour later).
TEST(ScheduleNextRun, ResultsFollowEachOtherOverAYear) {
    // Many of these run times meet a clock change: 02:30 is skipped in both zones in March, and in
    // autumn the hour that repeats holds 02:30 in Berlin and 01:30 in New York. The yearly run on
    // 31 March falls on Berlin's change in 2024.
    const Sched kinds[] = {
        {.type = S::hourly, .minute = 30},
        {.type = S::hourly, .n = 5, .hour = 2, .minute = 15},
        {.type = S::daily, .hour = 2, .minute = 30},
        {.type = S::daily, .hour = 1, .minute = 30},
        {.type = S::daily, .n = 3, .hour = 8},
        {.type = S::weekly, .hour = 2, .minute = 30, .dayOfWeek = 0},
        {.type = S::yearly, .hour = 2, .minute = 30, .start = "2000-03-31"},
        {.type = S::monthlyOnDate, .hour = 2, .minute = 30, .date = 31},
        {.type = S::monthlyOnDate, .hour = 1, .minute = 30, .date = 99},
        {.type = S::monthlyOnWeekday, .hour = 2, .minute = 30, .days = 7},
        {.type = S::monthlyOnWeekday, .hour = 1, .minute = 30, .days = 29},
        {.type = S::monthlyOnWeekday, .hour = 2, .minute = 30, .days = 36},
        {.type = S::everyMinutes, .n = 45},
    };
    for (const char* zoneName : {kBerlin, kNewYork}) {
        zqtest::ZoneScope zone(zoneName);
        for (const Sched& kind : kinds) {
            BVSchedule s;
            build(kind, s);
            for (int start = 0; start < 12; ++start) {
                const std::string month = std::to_string(start + 1);
                // The twelve references run from 1 January at 0:17:05, through 3 February at
                // 2:17:05, to 23 December at 22:17:05, so the walks start at different hours and
                // distances from the runs.
                TimeStamp reference = at("2024-" + month + "-" + std::to_string(1 + start * 2) + " " +
                                         std::to_string(start * 2) + ":17:05");
                localcal::WallTime previous{};
                // A yearly schedule's runs stay within the 32-bit stamp.
                const int steps = kind.type == S::yearly ? 10 : 40;
                for (int step = 0; step < steps; ++step) {
                    ZQRC rc;
                    const TimeStamp next = s.calcNextSchedule(reference, rc);
                    const std::string where = std::string(zoneName) + " type " + std::to_string(kind.type) +
                                              " after " + shown(reference);
                    ASSERT_EQ(rc, 0) << where;
                    // The result becomes the next reference, so one equal to it would repeat
                    // without end. Stamps are compared because the wall clock can show the same
                    // time twice when an hour repeats.
                    ASSERT_GT(next.get_Stamp(), reference.get_Stamp()) << where;
                    localcal::WallTime wall;
                    ASSERT_TRUE(localcal::toWallTime(next.get_Stamp(), wall));
                    const bool byDate = kind.type != S::hourly && kind.type != S::everyMinutes;
                    if (byDate) {
                        const int minutes = wall.hour * 60 + wall.minute;
                        const int run = kind.hour * 60 + kind.minute;
                        // A skipped run time comes an hour later, on that day only.
                        if (minutes != run) {
                            EXPECT_EQ(minutes, run + 60) << where;
                            std::int64_t exact = 0;
                            // Asking for the run time on that date must lead to this very instant,
                            // which ties the extra hour to a gap in the clocks. On a day without
                            // one, toInstant() would give the run time itself and the check would
                            // fail.
                            ASSERT_TRUE(localcal::toInstant({wall.date, kind.hour, kind.minute, 0}, exact));
                            EXPECT_EQ(exact, static_cast<std::int64_t>(next.get_Stamp())) << where;
                        }
                        EXPECT_EQ(wall.second, kind.second) << where;
                    } else if (kind.type == S::hourly) {
                        EXPECT_EQ(wall.minute, kind.minute) << where;
                    }
                    // At the first step previous holds no run yet, and the first run can come
                    // sooner than n days after the reference. From then on the reference is itself
                    // a run, and the distance is n calendar days, even across a day of 23 or 25
                    // hours.
                    if (kind.type == S::daily && step > 0) {
                        EXPECT_EQ(localcal::addDays(previous.date, kind.n), wall.date) << where;
                    }
                    previous = wall;
                    reference = next;
                }
            }
        }
    }
}

// The locked call has to give the same run as the plain one, release the lock it took, and hand
// back the reference when the lock is refused.
TEST(ScheduleNextRun, UnderTheLockOrNotAtAll) {
    zqtest::ZoneScope zone(kUtc);
    BVSchedule s;
    build({.type = S::daily}, s);
    const TimeStamp reference = at("2024-05-10 09:00");
    ZQRC plain, locked;
    const TimeStamp expected = s.calcNextSchedule(reference, plain);
    zqtest::FailingMutexFactory factory;
    ZQabsMutexSemaphore* lock = factory.CreateMutexSemaphore(ZQSTRING());
    // The semaphore is shared through DIRBase, so the test puts its own lock in its place; after
    // the swap, lock keeps the pointer that was there before.
    std::swap(DIRBase::semaphore, lock);
    const TimeStamp got = s.sync_calcNextSchedule(reference, locked);
    // Given back: a further release of the counting lock finds it free.
    const bool released = DIRBase::semaphore->Release() != 0;
    // From here on acquiring fails, so the next call shows the refusal on the same lock that
    // worked before.
    factory.failing = true;
    ZQRC refused;
    const TimeStamp none = s.sync_calcNextSchedule(reference, refused);
    // The second swap puts the shared semaphore back and leaves the test's own lock in lock, so
    // the delete frees that one. Deleting before the swap would destroy the semaphore that other
    // code uses.
    std::swap(DIRBase::semaphore, lock);
    delete lock;
    EXPECT_EQ(locked, 0);
    EXPECT_EQ(got.get_Stamp(), expected.get_Stamp());
    EXPECT_TRUE(released);
    EXPECT_EQ(refused, zqcode::kMutexNotCreated);
    EXPECT_EQ(refused.GetComment().toAscii(), std::string("BVSchedule::sync_calcNextSchedule - Acquire"));
    // As with the other failures the reference comes back, so only the code in refused tells that
    // nothing was calculated.
    EXPECT_EQ(none.get_Stamp(), reference.get_Stamp());
}

}  // namespace
