// Runs under TZ=Europe/Berlin and TZ=America/New_York (see CMakeLists.txt):
// every expectation is in local time and must hold in both zones.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <sstream>
#include <vector>

#include "TimeStamp.h"
#include "zonescope.h"

#include <sqltypes.h>

namespace {

// A stamp at the given local wall-clock time (the zone decides the flag).
TimeStamp at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return TimeStamp(static_cast<unsigned long>(std::mktime(&tm)));
}

std::string text(const TimeStamp& ts) { return ts.toString().toAscii(); }

bool isDst(const TimeStamp& ts) {
    const std::time_t t = static_cast<std::int32_t>(ts.get_Stamp());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_isdst > 0;
}

// The day of 2025 on which the clocks change in the given direction.
TimeStamp changeDay(bool toSummerTime) {
    for (TimeStamp day = at(2025, 1, 1); day.get_year() == 125; day.incr_day(1)) {
        TimeStamp morning = at(2025, day.get_month(), day.get_day(), 0, 30);
        TimeStamp evening = at(2025, day.get_month(), day.get_day(), 23, 30);
        if (isDst(morning) != toSummerTime && isDst(evening) == toSummerTime) return morning;
    }
    ADD_FAILURE() << "this zone has no change of clocks in 2025";
    return at(2025, 1, 1);
}

TEST(TimeStamp, NewStampHoldsTheCurrentTime) {
    // The stamp reads the system clock; std::time may read a coarser copy of
    // it that lags by a tick, so the bounds are taken from the same clock.
    const auto wall = [] {
        return static_cast<unsigned long>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
    };
    const auto before = wall();
    const TimeStamp ts;
    const auto after = wall();
    EXPECT_GE(ts.get_Stamp(), before);
    EXPECT_LE(ts.get_Stamp(), after);
}

TEST(TimeStamp, FloorRaisesEarlyStampsBeforeAnyChange) {
    TimeStamp ts(0);
    EXPECT_EQ(ts.set_seconds(0), 0);
    EXPECT_EQ(ts.get_Stamp(), 18000u);
}

TEST(TimeStamp, FieldSettersNormalise) {
    TimeStamp ts = at(2025, 6, 15, 10, 30);
    EXPECT_EQ(ts.set_month(13), 0);
    EXPECT_EQ(text(ts), "2026/1/15 10:30:0");

    ts = at(2025, 4, 10, 8);
    EXPECT_EQ(ts.set_day(31), 0);
    EXPECT_EQ(text(ts), "2025/5/1 8:0:0");

    ts = at(2025, 3, 1, 12);
    EXPECT_EQ(ts.incr_day(-1), 0);
    EXPECT_EQ(text(ts), "2025/2/28 12:0:0");
    ts = at(2024, 3, 1, 12);
    EXPECT_EQ(ts.incr_day(-1), 0);
    EXPECT_EQ(text(ts), "2024/2/29 12:0:0");

    ts = at(2025, 1, 31, 9);
    EXPECT_EQ(ts.incr_month(1), 0);
    EXPECT_EQ(text(ts), "2025/3/3 9:0:0");
    EXPECT_EQ(ts.incr_minutes(-60 * 24), 0);
    EXPECT_EQ(ts.incr_seconds(61), 0);
    EXPECT_EQ(text(ts), "2025/3/2 9:1:1");
}

TEST(TimeStamp, OneHourOnAnOrdinaryDay) {
    TimeStamp ts = at(2025, 2, 12, 10, 30);
    EXPECT_EQ(ts.incr_hours(1), 0);
    EXPECT_EQ(text(ts), "2025/2/12 11:30:0");
}

TEST(TimeStamp, GettersAndTextForms) {
    const TimeStamp ts = at(2025, 3, 7, 9, 5, 2);
    EXPECT_EQ(ts.get_year(), 125);
    EXPECT_EQ(ts.get_month(), 3);
    EXPECT_EQ(ts.get_day(), 7);
    EXPECT_EQ(ts.get_hours(), 9);
    EXPECT_EQ(ts.get_minutes(), 5);
    EXPECT_EQ(ts.get_seconds(), 2);
    EXPECT_EQ(ts.get_dayOfWeek(), 5);  // a Friday
    EXPECT_EQ(ts.get_dayOfYear(), 66);
    EXPECT_EQ(text(ts), "2025/3/7 9:5:2");
    EXPECT_EQ(ts.toStringKVT().toAscii(), "2025-03-07-09.05.02.000000");

    const TimeStamp midnight = at(2025, 12, 1);
    EXPECT_EQ(text(midnight), "2025/12/1 0:0:0");
    EXPECT_EQ(midnight.toStringKVT().toAscii(), "2025-12-01-00.00.00.000000");
}

TEST(TimeStamp, YearsAfter2027AreReachable) {
    TimeStamp ts = at(2025, 5, 5, 5, 5, 5);
    EXPECT_EQ(ts.set_year(130), 0);
    EXPECT_EQ(text(ts), "2030/5/5 5:5:5");
    EXPECT_EQ(ts.set_date(1, 18, 138), 0);
    EXPECT_EQ(text(ts), "2038/1/18 5:5:5");
}

TEST(TimeStamp, ChangesOutsideTheStampsRangeReturn999AndKeepTheStamp) {
    TimeStamp ts = at(2037, 6, 1, 12);
    const unsigned long before = ts.get_Stamp();
    struct Case { const char* what; int (*change)(TimeStamp&); };
    const Case cases[] = {
        {"set_year 2107", [](TimeStamp& t) { return t.set_year(207); }},
        {"incr_year +70", [](TimeStamp& t) { return t.incr_year(70); }},
        {"incr_day +25600", [](TimeStamp& t) { return t.incr_day(25600); }},
        {"set_date 2150", [](TimeStamp& t) { return t.set_date(1, 1, 250); }},
        {"incr_year -70", [](TimeStamp& t) { return t.incr_year(-70); }},
        {"set_year 1960", [](TimeStamp& t) { return t.set_year(60); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change(ts), TimeStamp::kUnrepresentable) << c.what;
        EXPECT_EQ(ts.get_Stamp(), before) << c.what;
    }
    // The last second the stamp holds is still fine.
    TimeStamp last(static_cast<unsigned long>(UINT32_MAX) - 1);
    EXPECT_EQ(last.incr_seconds(1), 0);
    EXPECT_EQ(last.get_Stamp(), static_cast<unsigned long>(UINT32_MAX));
    EXPECT_EQ(last.incr_seconds(1), TimeStamp::kUnrepresentable);
}

TEST(TimeStamp, SetTimeGivesTheAskedHourOnDaysTheClocksChange) {
    for (bool toSummer : {true, false}) {
        TimeStamp ts = changeDay(toSummer);
        const int day = ts.get_day();
        EXPECT_EQ(ts.set_time(10, 15, 0), 0);
        EXPECT_EQ(ts.get_hours(), 10) << (toSummer ? "spring" : "autumn");
        EXPECT_EQ(ts.get_minutes(), 15);
        EXPECT_EQ(ts.get_day(), day);

        ts = changeDay(toSummer);
        EXPECT_EQ(ts.set_hours(20), 0);
        EXPECT_EQ(ts.get_hours(), 20) << (toSummer ? "spring" : "autumn");
        EXPECT_EQ(ts.get_minutes(), 30);
    }
}

TEST(TimeStamp, SetDateThenSetTimeGivesTheWallClockTimeAcrossSeasons) {
    TimeStamp ts = at(2025, 7, 15, 12);
    ASSERT_EQ(ts.set_date(12, 15, 125), 0);
    ASSERT_EQ(ts.set_time(10, 0, 0), 0);
    EXPECT_EQ(text(ts), "2025/12/15 10:0:0");
    ASSERT_EQ(ts.set_date(7, 1, 125), 0);
    ASSERT_EQ(ts.set_time(10, 0, 0), 0);
    EXPECT_EQ(text(ts), "2025/7/1 10:0:0");
}

TEST(TimeStamp, DateChangesKeepTheTimeOfDayAcrossChangesOfClocks) {
    for (bool toSummer : {true, false}) {
        TimeStamp ts = changeDay(toSummer);
        ASSERT_EQ(ts.incr_day(-1), 0);
        ASSERT_EQ(ts.set_time(10, 30, 0), 0);
        ASSERT_EQ(ts.incr_day(1), 0);
        EXPECT_EQ(ts.get_hours(), 10);
        ASSERT_EQ(ts.incr_month(6), 0);
        EXPECT_EQ(ts.get_hours(), 10);
        EXPECT_EQ(ts.get_minutes(), 30);
        // Elapsed time: a day of seconds is 23 or 25 hours of wall clock there.
        TimeStamp elapsed = changeDay(toSummer);
        ASSERT_EQ(elapsed.incr_day(-1), 0);
        ASSERT_EQ(elapsed.set_time(10, 30, 0), 0);
        ASSERT_EQ(elapsed.incr_seconds(24 * 3600), 0);
        EXPECT_EQ(elapsed.get_hours(), toSummer ? 11 : 9);
    }
}

TEST(TimeStamp, HourlyIncrementsAlwaysMoveTheClockOn) {
    for (bool toSummer : {true, false}) {
        TimeStamp ts = changeDay(toSummer);
        ASSERT_EQ(ts.incr_hours(-2), 0);  // 22:30 the evening before
        for (int i = 0; i < 8; ++i) {
            const TimeStamp previous = ts;
            ASSERT_EQ(ts.incr_hours(1), 0);
            EXPECT_TRUE(ts > previous) << text(ts);
            EXPECT_NE(ts.get_hours(), previous.get_hours()) << "repeated hour " << text(ts);
            EXPECT_LE(ts - previous, 7200u) << text(ts);
        }
    }
}

TEST(TimeStamp, OdbcRoundTrip) {
    const TimeStamp ts = at(2031, 11, 30, 23, 59, 58);
    TIMESTAMP_STRUCT odbc{};
    odbc.fraction = 77;
    ts.toOdbc(odbc);
    EXPECT_EQ(odbc.year, 2031);
    EXPECT_EQ(odbc.month, 11);
    EXPECT_EQ(odbc.day, 30);
    EXPECT_EQ(odbc.hour, 23);
    EXPECT_EQ(odbc.minute, 59);
    EXPECT_EQ(odbc.second, 58);
    EXPECT_EQ(odbc.fraction, 0u);

    TimeStamp back = at(2025, 1, 1);
    back.fromOdbc(odbc);
    EXPECT_EQ(back.get_Stamp(), ts.get_Stamp());
}

// Every quarter hour of both days on which the clocks change: the wall clock
// read back is the one given, the first of two in the hour that is repeated,
// and an hour later in the hour that is skipped.
TEST(TimeStamp, FromOdbcReadsEveryWallClockTimeAroundTheChangesOfClocks) {
    for (bool toSummerTime : {true, false}) {
        const TimeStamp day = changeDay(toSummerTime);
        int skipped = 0, repeated = 0;
        for (int minute = 0; minute < 24 * 60; minute += 15) {
            const TIMESTAMP_STRUCT wall{static_cast<SQLSMALLINT>(day.get_year() + 1900),
                                        static_cast<SQLUSMALLINT>(day.get_month()),
                                        static_cast<SQLUSMALLINT>(day.get_day()),
                                        static_cast<SQLUSMALLINT>(minute / 60),
                                        static_cast<SQLUSMALLINT>(minute % 60), 0, 0};
            TimeStamp ts(0);
            ts.fromOdbc(wall);
            TIMESTAMP_STRUCT back{};
            ts.toOdbc(back);
            const std::string at = std::to_string(minute / 60) + ":" + std::to_string(minute % 60);
            if (back.hour != wall.hour) {
                ++skipped;
                EXPECT_TRUE(toSummerTime) << at;
                EXPECT_EQ(back.hour, wall.hour + 1) << at;
                EXPECT_EQ(back.minute, wall.minute) << at;
                continue;
            }
            EXPECT_EQ(back.minute, wall.minute) << at;
            EXPECT_EQ(back.day, wall.day) << at;
            TIMESTAMP_STRUCT hourBefore{};
            TimeStamp(ts.get_Stamp() - 3600).toOdbc(hourBefore);
            if (hourBefore.hour == wall.hour) ++repeated;  // the stamp is the later of two
        }
        EXPECT_EQ(skipped, toSummerTime ? 4 : 0);
        EXPECT_EQ(repeated, 0);
    }
}

// Offsets are cached by half day: wall-clock times over three days around
// each change read the same stamps whether the days are read forwards or
// backwards (each order fills the cache from another side of the change).
TEST(TimeStamp, FromOdbcReadsTheSameStampsInEitherOrderAroundTheChangesOfClocks) {
    for (bool toSummerTime : {true, false}) {
        const TimeStamp day = changeDay(toSummerTime);
        std::vector<TIMESTAMP_STRUCT> walls;
        std::vector<std::uint32_t> stamps;
        for (int minute = -24 * 60; minute < 2 * 24 * 60; minute += 20) {
            stamps.push_back(day.get_Stamp() + 60 * minute);
            walls.emplace_back();
            TimeStamp(stamps.back()).toOdbc(walls.back());
        }
        const auto read = [](const TIMESTAMP_STRUCT& wall) {
            TimeStamp ts(0);
            ts.fromOdbc(wall);
            return ts.get_Stamp();
        };
        std::vector<std::uint32_t> forwards, backwards(walls.size());
        for (const TIMESTAMP_STRUCT& w : walls) forwards.push_back(read(w));
        for (std::size_t i = walls.size(); i-- > 0;) backwards[i] = read(walls[i]);
        EXPECT_EQ(forwards, backwards);
        for (std::size_t i = 0; i < stamps.size(); ++i)  // a repeated hour reads its first time
            EXPECT_TRUE(forwards[i] == stamps[i] || forwards[i] + 3600 == stamps[i]) << i;
    }
}

// Every day the stamp can hold, at noon and at the last second of the day:
// the calendar arithmetic of fromOdbc finds the stamp that the C library's
// own conversion of the wall-clock time gives (leap days, ends of months,
// years and centuries included).
TEST(TimeStamp, FromOdbcReadsEveryDayOfTheCalendar) {
    int days = 0;
    for (TimeStamp day = at(1970, 1, 2, 12); day.get_year() < 138; day.incr_day(1), ++days) {
        for (int hour : {12, 23}) {
            const int minute = hour == 23 ? 59 : 0;
            const TimeStamp expected = at(day.get_year() + 1900, day.get_month(), day.get_day(),
                                          hour, minute, minute);
            const TIMESTAMP_STRUCT wall{static_cast<SQLSMALLINT>(day.get_year() + 1900),
                                        static_cast<SQLUSMALLINT>(day.get_month()),
                                        static_cast<SQLUSMALLINT>(day.get_day()),
                                        static_cast<SQLUSMALLINT>(hour),
                                        static_cast<SQLUSMALLINT>(minute),
                                        static_cast<SQLUSMALLINT>(minute), 0};
            TimeStamp read(0);
            read.fromOdbc(wall);
            ASSERT_EQ(read.get_Stamp(), expected.get_Stamp()) << text(expected);
        }
    }
    EXPECT_GT(days, 365 * 67);
}

TEST(TimeStamp, FromOdbcOutOfRangeKeepsTheDateAndSetsTheTime) {
    TimeStamp ts = at(2025, 4, 4, 4, 4, 4);
    TIMESTAMP_STRUCT odbc{2150, 1, 2, 13, 14, 15, 0};
    ts.fromOdbc(odbc);
    EXPECT_EQ(text(ts), "2025/4/4 13:14:15");
}

TEST(TimeStamp, ArithmeticAndComparisons) {
    const TimeStamp early(100), late(200);
    EXPECT_EQ(late - early, 100u);
    EXPECT_EQ(early - late, 4294967196u);  // wraps
    EXPECT_EQ((early + late).get_Stamp(), 300u);
    TimeStamp sum(5);
    sum += late;
    EXPECT_EQ(sum.get_Stamp(), 205u);
    sum -= late;
    EXPECT_EQ(sum.get_Stamp(), 5u);

    EXPECT_EQ(early < late, 1);
    EXPECT_EQ(late > early, 1);
    EXPECT_EQ(early == TimeStamp(100), 1);
    // Compared as unsigned counts: 2^31 is after 2038, not before the epoch.
    EXPECT_EQ(TimeStamp(0x80000000UL) > TimeStamp(0x7FFFFFFFUL), 1);

    std::ostringstream os;
    os << TimeStamp(0xFFFFFFFFUL) << ' ' << TimeStamp(1234);
    EXPECT_EQ(os.str(), "4294967295 1234");
}

TEST(TimeStamp, FetchedStampsFollowAZoneLoadedAgain) {
    // The same wall-clock fields read in two zones, one after the other in
    // one thread: the second must not reuse offsets kept for the first.
    const SQL_TIMESTAMP_STRUCT fields{2024, 3, 5, 14, 7, 9, 0};
    const auto read = [&](const char* zone) {
        zqtest::ZoneScope scope(zone);
        TimeStamp stamp(0);
        stamp.fromOdbc(fields);
        return static_cast<long long>(stamp.get_Stamp());
    };
    const long long utc = read("UTC0");
    EXPECT_EQ(utc - read("LOC-05:30"), 5 * 3600 + 1800);
    EXPECT_EQ(read("UTC0"), utc);
}

}  // namespace
