/*
 * Exercises the named and unnamed mutexes that the factory makes: mutual exclusion, nested
 * acquisition, ownership by thread, abandonment, sharing by name and failed creation. The tests
 * look at the state after creation, at the result records of Acquire and Release, and at trace
 * output where the result alone does not tell what happened. Ownership belongs to a thread and not
 * to an object, so several tests start a second thread to see a refusal or a wait. The trace level
 * is shared between tests and goes back to 0 after each.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZQabsFactory.h"
#include "trace.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using Mutex = std::unique_ptr<ZQabsMutexSemaphore>;

// The caller owns what the factory returns. An empty name gives a mutex of its own, while equal
// non-empty names lead to the same one.
Mutex makeMutex(const char* name) {
    return Mutex(ZQabsFactory::Instance()->CreateMutexSemaphore(name));
}

void expect9012(const ZQRC& rc, int secondary) {
    EXPECT_EQ(rc.GetCode(), 9012);
    EXPECT_EQ(rc.GetSecondaryCode(), secondary);
    EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQNTMutexSemaphore::Release"));
}

class MutexSemaphore : public testing::Test {
protected:
    // Runs also after a failed ASSERT has left a test early, so a raised trace level does not
    // reach the next test.
    void TearDown() override { setDebugBasert(0); }
};

TEST_F(MutexSemaphore, KeepsThreadsOutOfEachOthersWay) {
    auto mutex = makeMutex("");
    ASSERT_EQ(mutex->state, 1);
    long counter = 0;  // deliberately unguarded but for the mutex
    constexpr int kThreads = 4, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // A failing ASSERT here returns from the lambda, so it ends this thread's rounds
                // and not the test.
                ASSERT_EQ(mutex->Acquire(), 0);
                ++counter;
                ASSERT_EQ(mutex->Release(), 0);
            }
        });
    for (auto& t : threads) t.join();
    // 4 threads of 2000 rounds make 8000; an increment lost to an overlap would leave less.
    EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(MutexSemaphore, HolderTakesItAgainAndReleasesAsOften) {
    auto mutex = makeMutex("");
    ASSERT_EQ(mutex->Acquire(), 0);
    ASSERT_EQ(mutex->Acquire(), 0);
    // The second taker must be another thread, since this one would simply nest a third time. It
    // also has to release there, as the hold is its own.
    auto other = std::async(std::launch::async, [&] {
        const ZQRC rc = mutex->Acquire();
        EXPECT_EQ(mutex->Release(), 0);
        return rc.GetCode();
    });
    ASSERT_EQ(mutex->Release(), 0);
    // Two acquisitions less one release leave one hold, so the other thread is still waiting after
    // 50 ms.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    ASSERT_EQ(mutex->Release(), 0);
    EXPECT_EQ(other.get(), 0);
    expect9012(mutex->Release(), EPERM);  // no longer held
}

TEST_F(MutexSemaphore, ReleaseByAThreadThatDoesNotHoldItFails) {
    auto mutex = makeMutex("");
    expect9012(mutex->Release(), EPERM);  // never taken
    ASSERT_EQ(mutex->Acquire(), 0);
    std::thread([&] { expect9012(mutex->Release(), EPERM); }).join();
    EXPECT_EQ(mutex->Release(), 0);
}

TEST_F(MutexSemaphore, MutexAbandonedByAnEndedThreadIsTakenWithSuccess) {
    auto mutex = makeMutex("");
    // The thread ends without a release, and the join makes sure it is gone before the mutex is
    // taken below.
    std::thread([&] { ASSERT_EQ(mutex->Acquire(), 0); }).join();
    setDebugBasert(4);
    CaptureStdout();
    const ZQRC rc = mutex->Acquire();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    // The result is a plain 0, so the trace is where this test can tell an abandoned mutex from a
    // free one.
    EXPECT_NE(out.find("Acquired semaphore, dw=; Value : 128"), std::string::npos) << out;
    EXPECT_EQ(mutex->Release(), 0);
}

TEST_F(MutexSemaphore, ObjectsOfOneNameShareOneMutex) {
    auto first = makeMutex("zq.test.shared");
    auto second = makeMutex("zq.test.shared");
    auto privateOne = makeMutex("");
    auto privateTwo = makeMutex("");
    ASSERT_EQ(first->Acquire(), 0);
    EXPECT_EQ(second->Release(), 0);  // the same mutex, held by this thread
    expect9012(second->Release(), EPERM);
    ASSERT_EQ(privateOne->Acquire(), 0);
    expect9012(privateTwo->Release(), EPERM);  // unnamed ones are separate
    EXPECT_EQ(privateOne->Release(), 0);
}

// A name that an event holds cannot be a mutex's: four attempts, three
// seconds apart, then state 2.
TEST_F(MutexSemaphore, NameHeldByAnEventLeavesTheMutexUncreated) {
    std::unique_ptr<ZQabsEventSemaphore> event(
        ZQabsFactory::Instance()->CreateEventSemaphore("zq.test.taken"));
    ASSERT_EQ(event->state, 1);
    setDebugBasert(4);
    CaptureStdout();
    auto mutex = makeMutex("zq.test.taken");
    const std::string out = GetCapturedStdout();
    setDebugBasert(0);
    EXPECT_EQ(mutex->state, 2);
    // Tries are numbered from 0: the fourth is number 3, and the loop counter stands at 4 when it
    // gives up.
    EXPECT_NE(out.find(" Semaphore was busy! On try nbr ; Value : 3"), std::string::npos) << out;
    EXPECT_NE(out.find("Finisned create attempts, i=; Value : 4"), std::string::npos) << out;
    // Acquire on a mutex that was not created returns an error instead of waiting, and Release
    // answers as it does for a mutex not held.
    const ZQRC acquired = mutex->Acquire();
    EXPECT_EQ(acquired.GetCode(), 9015);
    EXPECT_EQ(acquired.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(acquired.GetMethodName(), ZQSTRING("ZQNTMutexSemaphore::Acquire"));
    EXPECT_EQ(mutex->Release().GetCode(), 9012);

    // Once the event is gone, the name is free again.
    event.reset();
    EXPECT_EQ(makeMutex("zq.test.taken")->state, 1);
}

}  // namespace
