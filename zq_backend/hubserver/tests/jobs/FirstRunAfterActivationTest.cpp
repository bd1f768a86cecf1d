// The first run of a schedule every minute that starts at the activation's
// minute: the scheduler plans it as hubserver starts it, on the test's
// control database.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "BVSchedule.h"
#include "commandcodes.h"
#include "editionjobtesting.h"

namespace {

// The first run of a schedule every minute that starts at the activation's
// minute (second 0): one minute after the activation, with the activation's
// seconds, on both back ends.
class FirstRunAfterActivation : public jobtest::EndToEndDatabase {};

TEST_F(FirstRunAfterActivation, AScheduleEveryMinuteFirstRunsAMinuteAfterTheActivation) {
    shapeStep(2, 2);
    exec("DELETE FROM " + ServerDatabase::table("edition") + " WHERE businessview = 'LOAD'");
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_NO_FATAL_FAILURE(startServer());
    // Away from a minute's end, so that the start minute is the activation's.
    std::time_t now = std::time(nullptr);
    while (now % 60 > 50 || now % 60 < 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        now = std::time(nullptr);
    }
    std::tm t{};
    ASSERT_NE(localtime_r(&now, &t), nullptr);
    BVSchedule s;
    ASSERT_EQ(s.setSchedType(BVSchedule::everyMinutes), 0);
    ASSERT_EQ(s.setFrequencyType(1), 0);
    ASSERT_EQ(s.setYear(t.tm_year + 1900), 0);
    ASSERT_EQ(s.setMonthOfYear(t.tm_mon + 1), 0);
    ASSERT_EQ(s.setDayOfMonth(t.tm_mday), 0);
    ASSERT_EQ(s.setHour(t.tm_hour), 0);
    ASSERT_EQ(s.setMinute(t.tm_min), 0);
    ASSERT_EQ(s.setSecond(0), 0);
    ASSERT_EQ(s.setName("every minute"), 0);
    ASSERT_EQ(s.create(1), 0);
    relate("BV_TO_Schedule", idOf(*load), idOf(s));
    ASSERT_EQ(db.connection().commit(), 0);
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(ask(ACTIVATE_BV_SCHEDULES, 0), 0) << dump();
    // From the system clock the server read: std::time may lag it by a tick.
    const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const long long e = fresh("SELECT MAX(editionnumber) FROM " + ServerDatabase::table("edition") +
                              " WHERE businessview = 'LOAD' AND status = 1");
    ZQBusinessEdition scheduled;
    ASSERT_EQ(scheduled.Retrieve(static_cast<int>(e)), 0);
    const long long planned = scheduled.getScheduleTS().get_Stamp();
    EXPECT_GE(planned, before + 60) << "a minute after the activation";
    EXPECT_LE(planned, after + 60) << "a minute after the activation, its seconds kept";
}

}  // namespace
