// The runtime's clock: a manual clock that a test steps, a scaled clock for
// a program under test, and waits that a notify, a step or a thread's stop
// request ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "RuntimeClock.h"
#include "TimeStamp.h"
#include "ZQabsFactory.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Runs RuntimeClock through its manual, scaled and system modes and checks that its time and its
// waits agree. The clock's mode is shared by the whole process, so each test sets the one it needs
// and TearDown puts it back. Most tests park a wait on a second thread over mutex, changed and
// done, then step the clock or set done from the test body. The wait returns the predicate's
// value, so false means that the deadline ended it.
class RuntimeClockTest : public testing::Test {
protected:
    void TearDown() override {
        // The variable goes first: resetForTests is what makes a changed scale take effect, so a
        // reset with it still set would hand the next test a scaled clock.
        unsetenv("ZQ_TIME_SCALE");
        RuntimeClock::resetForTests();
    }
    // A wait of the clock in a thread of its own, for at most `until`.
    std::future<bool> waitInThread(RuntimeClock::TimePoint until) {
        // Forces a real thread, as a deferred task would never report ready or timeout. The
        // future's destructor blocks until the wait returns, so the captured fixture outlives the
        // thread.
        return std::async(std::launch::async, [this, until] {
            std::unique_lock lock(mutex);
            return RuntimeClock::waitUntil(lock, changed, until, [this] { return done; });
        });
    }
    // Whether the wait has ended within a bounded real time.
    static bool endsSoon(std::future<bool>& wait) { return wait.wait_for(10s) == std::future_status::ready; }

    std::mutex mutex;
    std::condition_variable_any changed;
    bool done = false;
};

TEST_F(RuntimeClockTest, AManualClockStandsStillUntilSteppedAndTimeStampsFollowIt) {
    const auto start = Clock::from_time_t(1800000000);
    RuntimeClock::setManual(start);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(RuntimeClock::now(), start);
    EXPECT_EQ(TimeStamp().get_Stamp(), 1800000000u);
    RuntimeClock::step(std::chrono::hours(24));
    EXPECT_EQ(TimeStamp().get_Stamp(), 1800000000u + 86400u);

    RuntimeClock::resetForTests();
    EXPECT_LT(std::chrono::abs(RuntimeClock::now() - Clock::now()), 2s) << "the system clock again";
}

TEST_F(RuntimeClockTest, AStepToTheDeadlineEndsAWaitAndAStepShortOfItDoesNot) {
    const auto start = Clock::from_time_t(1800000000);
    RuntimeClock::setManual(start);
    // The deadline is counted from start, not from now(), so it is the same whether the thread
    // begins waiting before or after the step.
    auto wait = waitInThread(start + std::chrono::hours(24));
    RuntimeClock::step(std::chrono::hours(23));
    EXPECT_EQ(wait.wait_for(100ms), std::future_status::timeout) << "an hour is left";
    RuntimeClock::step(std::chrono::hours(1));
    ASSERT_TRUE(endsSoon(wait)) << "the day has passed on the clock";
    EXPECT_FALSE(wait.get()) << "the deadline, not the predicate";
}

TEST_F(RuntimeClockTest, ANotifyOfAPredicateThatHoldsEndsAWaitAtOnce) {
    RuntimeClock::setManual(Clock::from_time_t(1800000000));
    auto wait = waitInThread(RuntimeClock::now() + std::chrono::hours(24));
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    ASSERT_TRUE(endsSoon(wait));
    EXPECT_TRUE(wait.get());
}

TEST_F(RuntimeClockTest, APredicateSetWithoutANotifyIsSeenWithinASlice) {
    auto wait = waitInThread(RuntimeClock::now() + std::chrono::hours(24));
    // Lets the thread fall asleep first, so that done changes during the wait and is not simply
    // found on the first check.
    std::this_thread::sleep_for(20ms);
    {
        std::lock_guard lock(mutex);
        done = true;  // no notify: the lost wake-up costs at most a slice
    }
    ASSERT_TRUE(endsSoon(wait));
    EXPECT_TRUE(wait.get());
}

TEST_F(RuntimeClockTest, AScaledClockRunsFasterAndItsWaitsAreShorter) {
    setenv("ZQ_TIME_SCALE", "600", 1);
    RuntimeClock::resetForTests();
    const auto realStart = std::chrono::steady_clock::now();
    const auto start = RuntimeClock::now();
    auto wait = waitInThread(start + std::chrono::minutes(1));  // 100 ms real
    ASSERT_TRUE(endsSoon(wait));
    EXPECT_FALSE(wait.get());
    const auto real = std::chrono::steady_clock::now() - realStart;
    EXPECT_GE(RuntimeClock::now() - start, std::chrono::minutes(1));
    EXPECT_LT(real, 5s) << "a minute of the program's time is a tenth of a second";
    EXPECT_GE(real, 90ms);

    // Zero, negative, non-numeric and empty scales must each leave the clock at the system's pace.
    for (const char* ignored : {"0", "-2", "fast", ""}) {
        setenv("ZQ_TIME_SCALE", ignored, 1);
        RuntimeClock::resetForTests();
        EXPECT_LT(std::chrono::abs(RuntimeClock::now() - Clock::now()), 2s) << ignored;
    }
}

// A thread of the runtime asked to stop ends its wait at once.
TEST_F(RuntimeClockTest, AStopRequestEndsTheWaitOfARuntimeThread) {
    // The flags are atomic because the test thread reads them without the mutex. The routine
    // captures nothing and gets this struct through its void pointer.
    struct Waiter {
        std::mutex& mutex;
        std::condition_variable_any& changed;
        std::atomic<bool> waiting{false};
        std::atomic<bool> ended{false};
    } waiter{mutex, changed};
    auto routine = [](void* argument) -> std::uint32_t {
        auto* w = static_cast<Waiter*>(argument);
        std::unique_lock lock(w->mutex);
        w->waiting = true;
        (void)RuntimeClock::waitUntil(lock, w->changed, RuntimeClock::now() + std::chrono::hours(24),
                                      [] { return false; }, ZQabsThread::StopToken());
        w->ended = true;
        return 0;
    };
    // Declared after waiter and so destroyed before it, since the routine uses waiter through a
    // plain pointer.
    std::unique_ptr<ZQabsThread> thread(ZQabsFactory::Instance()->CreateThread(routine, &waiter));
    ASSERT_EQ(thread->StartThread(), 0);
    while (!waiter.waiting) std::this_thread::sleep_for(1ms);
    // The predicate is never true and the deadline is a day off, so only the stop request can end
    // this wait.
    EXPECT_EQ(thread->TerminateThread(), 0);
    EXPECT_TRUE(waiter.ended);
}

}  // namespace
