// The engine clock: scaled and manual time, pauses and their wake-up order,
// the time readings and the ISO time conversions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kvtclock.h"
#include "kvtnumbers.h"
#include "sqlotime.h"

namespace {

using Steady = std::chrono::steady_clock;

// 2024-07-01 10:00:00 UTC, a summer moment, in seconds and microseconds.
constexpr int64_t kSummer = 1719828000;
// Three units meet in these tests: the manual clock is set and advanced in microseconds, sqlorest
// takes milliseconds, and gmt() answers whole seconds.
constexpr int64_t kSecond = 1000000;

// TZ, KVT_TIME_SCALE and the clock itself belong to the whole process, so each test starts and
// ends with the scale variable unset and the clock reset; a manual clock left behind would stop
// engine time for the next test.
class KvtSysClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The text is copied because a later setenv may invalidate what getenv returned. The
        // optional keeps an unset TZ apart from an empty one, which TearDown must restore
        // differently.
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::unsetenv("KVT_TIME_SCALE");
        // The reset comes after the unsetenv because it is the reset that reads KVT_TIME_SCALE;
        // the other way round an inherited scale would stay in force.
        kvtClockReset();
    }
    void TearDown() override {
        if (savedTz_)
            ::setenv("TZ", savedTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        ::unsetenv("KVT_TIME_SCALE");
        kvtClockReset();
    }
    // A zone one hour east of UTC, two in summer.
    static void useCentralEurope() {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    // Uses EXPECT because ASSERT needs a void function; a failed reading is reported and the value
    // goes back to the caller all the same.
    static uint32_t gmt() {
        uint32_t seconds = 0;
        EXPECT_EQ(sqlogmt(&seconds), 0);
        return seconds;
    }
    // Waits (in real time) until `count` threads sleep in sqlorest.
    static void awaitSleepers(int count) {
        while (kvtClockSleepers() != count) std::this_thread::yield();
    }

private:
    std::optional<std::string> savedTz_;
};

// At scale 1000 the pause of 60000 ms takes about 60 ms of real time. The limit of 30 seconds
// leaves room for a slow machine and still tells a scaled pause from a real one.
TEST_F(KvtSysClockTest, ScaledTimeShortensAPauseAndMovesEngineTimeOn) {
    ASSERT_EQ(kvtClockSetScale(1000), 0);
    const uint32_t before = gmt();
    const Steady::time_point start = Steady::now();
    std::thread sleeper([] { sqlorest(60000); });
    sleeper.join();
    // A minute of engine time; far less than a minute of real time.
    EXPECT_LT(Steady::now() - start, std::chrono::seconds(30));
    // Both readings are cut to whole seconds, yet 60 is a firm lower bound: when at least 60
    // seconds pass between two moments, their whole seconds differ by at least 60 too.
    EXPECT_GE(gmt() - before, 60u);
}

TEST_F(KvtSysClockTest, TheScaleComesFromTheEnvironmentWhenItIsAPositiveNumber) {
    ::setenv("KVT_TIME_SCALE", "1000", 1);
    // Setting the variable alone changes nothing until the clock is reset.
    kvtClockReset();
    const uint32_t before = gmt();
    const Steady::time_point start = Steady::now();
    sqlorest(30000);
    EXPECT_LT(Steady::now() - start, std::chrono::seconds(15));
    EXPECT_GE(gmt() - before, 30u);

    // A text that is not a positive number leaves real time.
    for (const char* text : {"0", "-5", "fast", "", "10x"}) {
        ::setenv("KVT_TIME_SCALE", text, 1);
        kvtClockReset();
        const uint32_t at = gmt();
        // In real time 20 ms can cross one second boundary, hence a limit of 1 and not 0. Had the
        // scale of 1000 from above survived the reset, the same 20 ms would count as 20 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_LE(gmt() - at, 1u) << text;
    }
}

// After 20 ms at scale 100000 engine time is about 2000 seconds ahead of real time. Going back to
// scale 1 must carry on from that point; a clock worked out afresh from real time would jump back
// by those seconds.
TEST_F(KvtSysClockTest, ANewScaleNeverTurnsEngineTimeBack) {
    ASSERT_EQ(kvtClockSetScale(100000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32_t fast = gmt();
    ASSERT_EQ(kvtClockSetScale(1), 0);
    EXPECT_GE(gmt(), fast);
    EXPECT_EQ(kvtClockSetScale(0), -1);
    EXPECT_EQ(kvtClockSetScale(-2), -1);
}

TEST_F(KvtSysClockTest, TheManualClockMovesOnlyWhenTold) {
    EXPECT_EQ(kvtClockAdvance(kSecond), -1);  // the real clock cannot be moved
    // The start lies 250 microseconds past a whole second, so the next reading shows that both
    // fields of SQLO_TIME come from the manual value.
    kvtClockUseManual(kSummer * kSecond + 250);
    SQLO_TIME t{};
    ASSERT_EQ(sqlogmt2(&t), 0);
    EXPECT_EQ(t.seconds, kSummer);
    EXPECT_EQ(t.microseconds, 250u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(gmt(), kSummer);
    ASSERT_EQ(kvtClockAdvance(90 * kSecond), 0);
    EXPECT_EQ(gmt(), kSummer + 90);
    // A negative step is refused and leaves the time where it was, so manual time cannot run
    // backwards through this call.
    EXPECT_EQ(kvtClockAdvance(-1), -1);
    EXPECT_EQ(gmt(), kSummer + 90);
}

// The deadlines lie 100, 200 and 300 seconds after the start, while the threads are started as
// 300, 100, 200, so the expected order cannot come from the order of starting.
TEST_F(KvtSysClockTest, TheManualClockWakesSleepersInDeadlineOrderAndNoneEarly) {
    kvtClockUseManual(kSummer * kSecond);
    std::mutex mutex;
    std::vector<std::pair<int, uint32_t>> woken;  // pause in seconds, engine time at wake-up
    std::vector<std::thread> sleepers;
    for (int pause : {300, 100, 200}) {
        sleepers.emplace_back([&, pause] {
            sqlorest(static_cast<uint32_t>(pause) * 1000);
            std::lock_guard<std::mutex> lock(mutex);
            // The time is noted after the pause ends. The test advances again only once awaitWoken
            // has seen this entry, so the reading belongs to the step that woke the thread.
            woken.emplace_back(pause, gmt());
        });
    }
    // Waits until `count` sleepers have noted their wake-up.
    auto awaitWoken = [&](size_t count) {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (woken.size() >= count) return;
            }
            std::this_thread::yield();
        }
    };
    // All three must be asleep before the first step; a thread that came late would count its
    // pause from the moved clock and get a later deadline.
    awaitSleepers(3);
    ASSERT_EQ(kvtClockAdvance(99 * kSecond), 0);  // no deadline reached
    // The clock now stands at 99.5 s, half a second short of the first deadline, and all three
    // must still sleep.
    ASSERT_EQ(kvtClockAdvance(kSecond / 2), 0);
    EXPECT_EQ(kvtClockSleepers(), 3);
    ASSERT_EQ(kvtClockAdvance(kSecond / 2 + 50 * kSecond), 0);  // 150 s: the first
    awaitWoken(1);
    EXPECT_EQ(kvtClockSleepers(), 2);
    ASSERT_EQ(kvtClockAdvance(100 * kSecond), 0);  // 250 s: the second
    awaitWoken(2);
    EXPECT_EQ(kvtClockSleepers(), 1);
    ASSERT_EQ(kvtClockAdvance(100 * kSecond), 0);  // 350 s: the third
    // Once the threads are joined, woken can be read without the mutex.
    for (std::thread& t : sleepers) t.join();
    ASSERT_EQ(woken.size(), 3u);
    const int expected[] = {100, 200, 300};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(woken[i].first, expected[i]);
        // A sleeper sees the time the clock was moved to, not its own deadline: 150 s for the
        // pause of 100, 250 s for 200 and 350 s for 300.
        EXPECT_EQ(woken[i].second, kSummer + 50 + 100 * (i + 1));
    }
}

TEST_F(KvtSysClockTest, ResetWakesSleepersOfTheManualClock) {
    kvtClockUseManual(kSummer * kSecond);
    std::thread sleeper([] { sqlorest(1); });
    awaitSleepers(1);
    kvtClockReset();  // real time is far past the manual clock
    // The pause is only 1 ms, but the manual clock never moves, so without a wake-up by the reset
    // this join would wait forever.
    sleeper.join();
    EXPECT_EQ(kvtClockSleepers(), 0);
}

TEST_F(KvtSysClockTest, ReadingsGiveLocalTextsAndTheZoneOffset) {
    useCentralEurope();
    kvtClockUseManual(kSummer * kSecond + 123456);
    char text[SQLO_TIME_TEXT_SIZE];
    ASSERT_EQ(sqlolgct(text), 0);
    EXPECT_STREQ(text, "2024-07-01-12.00.00.123456");
    // 180 days before 1 July 2024 is 3 January. The zone is then one hour ahead, so 10:00 UTC
    // reads 11.00, where the summer reading above gives 12.00.
    ASSERT_EQ(sqlotims(kSummer - 180 * 86400, 7, text, 0), 0);  // a winter day
    EXPECT_STREQ(text, "2024-01-03-11.00.00.000007");
    EXPECT_EQ(sqlotims(kSummer, 0, text, 1), SQLO_CALL_FAILED);
    // Microseconds run to 999999, so 1000000 is the first value refused.
    EXPECT_EQ(sqlotims(kSummer, 1000000, text, 0), SQLO_CALL_FAILED);

    SQLO_DATETIME now{};
    ASSERT_EQ(sqlogetdatetime(&now), 0);
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.month, 7);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.hour, 12);
    EXPECT_EQ(now.minute, 0);
    EXPECT_EQ(now.second, 0);
    EXPECT_EQ(now.microsecond, 123456);

    int32_t offset = 0;
    // The offset is in seconds and positive east of UTC: two summer hours are 7200.
    ASSERT_EQ(sqlotmzn(&offset), 0);
    EXPECT_EQ(offset, 7200);

    char appid[SQLO_TIMEAPPID_SIZE];
    ASSERT_EQ(sqlotimeappid(appid), 0);
    EXPECT_STREQ(appid, "240701100000");  // UTC
}

TEST_F(KvtSysClockTest, TimeValuesAndIsoTextsConvertBothWays) {
    const struct {
        int64_t time;
        const char* iso;
    } cases[] = {
        {0, "1970-01-01-00.00.00.000000"},
        {kSummer, "2024-07-01-10.00.00.000000"},
        {951782400, "2000-02-29-00.00.00.000000"},
        {-1, "1969-12-31-23.59.59.000000"},
        {253402300799, "9999-12-31-23.59.59.000000"},
        {-62135596800, "0001-01-01-00.00.00.000000"},
    };
    // The rows include the leap day of 2000, one second before 1970 and both ends of the range,
    // the first second of year 1 and the last of year 9999.
    for (const auto& c : cases) {
        char iso[SQLO_ISO_TIME_SIZE];
        ASSERT_EQ(sqlzLongTimeToISO(c.time, iso), 0) << c.time;
        EXPECT_STREQ(iso, c.iso);
        // Starts at 7, which is no row's value, so the row for 0 passes only if the call really
        // stores its result.
        int64_t time = 7;
        ASSERT_EQ(sqlzISOTimeToLong(c.iso, &time), 0) << c.iso;
        EXPECT_EQ(time, c.time);
    }
    int64_t time = 0;
    ASSERT_EQ(sqlzISOTimeToLong("2024-07-01-10.00.00", &time), 0);  // no fraction
    EXPECT_EQ(time, kSummer);
    ASSERT_EQ(sqlzISOTimeToLong("2024-07-01-10.00.00.999999", &time), 0);  // the fraction dropped
    EXPECT_EQ(time, kSummer);
    char iso[SQLO_ISO_TIME_SIZE];
    // One second past either end of the range is refused.
    EXPECT_EQ(sqlzLongTimeToISO(253402300800, iso), SQLZ_BAD_TIME);
    EXPECT_EQ(sqlzLongTimeToISO(-62135596801, iso), SQLZ_BAD_TIME);
}

TEST_F(KvtSysClockTest, IsoTextsOfAnotherFormOrAMomentThatDoesNotExistAreRefused) {
    // Each text breaks one rule: the separators, a fraction of exactly six digits when there is
    // one, nothing after the end, digits only in the year, a year from 1, and a day and time that
    // exist. 2023 has no 29 February, and neither hour 24 nor second 60 is taken.
    for (const char* text : {"", "2024-07-01", "2024-07-01 10.00.00", "2024-07-01-10:00:00", "2024-07-01-10.00.00.12345",
                             "2024-07-01-10.00.00.1234567", "2024-07-01-10.00.00x", "2023-02-29-00.00.00",
                             "2024-04-31-00.00.00", "2024-13-01-00.00.00", "2024-00-01-00.00.00",
                             "2024-01-01-24.00.00", "2024-01-01-23.60.00", "2024-01-01-23.59.60",
                             "0000-01-01-00.00.00", "+024-01-01-00.00.00"}) {
        // The preset values show that a refusal leaves the caller's output as it was, for the
        // number and for all three text conversions.
        int64_t time = 5;
        EXPECT_EQ(sqlzISOTimeToLong(text, &time), SQLZ_BAD_TIME) << text;
        EXPECT_EQ(time, 5) << text;
        char out[SQLO_ISO_TIME_SIZE] = "untouched";
        EXPECT_EQ(sqlzISOToDigits(text, out), SQLZ_BAD_TIME) << text;
        EXPECT_EQ(sqlzConvertISOLocalToGMTTime(text, out), SQLZ_BAD_TIME) << text;
        EXPECT_EQ(sqlzConvertISOGMTToLocalTime(text, out), SQLZ_BAD_TIME) << text;
        EXPECT_STREQ(out, "untouched");
    }
    int64_t time = 0;
    EXPECT_EQ(sqlzISOTimeToLong(nullptr, &time), SQLZ_BAD_TIME);
}

TEST_F(KvtSysClockTest, LocalAndUtcTextsFollowTheZoneAndItsSummerTime) {
    useCentralEurope();
    // The second row crosses midnight: 00.30 local on 15 January is 23.30 UTC on the 14th.
    // Fractions pass through unchanged in both directions.
    const struct {
        const char* local;
        const char* utc;
    } cases[] = {
        {"2024-07-01-12.00.00.000001", "2024-07-01-10.00.00.000001"},
        {"2024-01-15-00.30.00.500000", "2024-01-14-23.30.00.500000"},
        {"2024-12-31-23.59.59.999999", "2024-12-31-22.59.59.999999"},
    };
    for (const auto& c : cases) {
        char out[SQLO_ISO_TIME_SIZE];
        ASSERT_EQ(sqlzConvertISOLocalToGMTTime(c.local, out), 0) << c.local;
        EXPECT_STREQ(out, c.utc);
        ASSERT_EQ(sqlzConvertISOGMTToLocalTime(c.utc, out), 0) << c.utc;
        EXPECT_STREQ(out, c.local);
    }
    char digits[SQLO_ISO_DIGITS_SIZE];
    // Only the separators and the fraction go. The hour stays 12 although the zone is two hours
    // off UTC, so no zone conversion takes place.
    ASSERT_EQ(sqlzISOToDigits("2024-07-01-12.34.56.000001", digits), 0);
    EXPECT_STREQ(digits, "20240701123456");
}

}  // namespace
