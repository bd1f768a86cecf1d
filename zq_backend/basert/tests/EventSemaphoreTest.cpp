/*
 * Exercises the event semaphores that ZQabsFactory creates, alone and between threads. An event
 * starts unset; SetSignal keeps it set for every wait until ResetSignal, while Signal releases
 * only the threads waiting at that moment. Events created with the same name act as one, and an
 * empty name gives an event of its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ZQabsFactory.h"

namespace {

using Event = std::unique_ptr<ZQabsEventSemaphore>;

// The factory hands out a plain pointer; the caller owns the object, so it is wrapped at once.
Event makeEvent(const char* name) {
    return Event(ZQabsFactory::Instance()->CreateEventSemaphore(name));
}

// A timeout is told from a real failure by its code and domain, and it carries neither a system
// error nor a method name.
void expectTimeOut(const ZQRC& rc) {
    EXPECT_EQ(rc.GetCode(), 9001);
    EXPECT_EQ(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
    EXPECT_TRUE(rc.GetMethodName().empty());
}

TEST(EventSemaphore, WaitOnAnUnsetEventTimesOut) {
    auto event = makeEvent("");
    ASSERT_EQ(event->state, 1);
    expectTimeOut(event->Wait(0));
    expectTimeOut(event->Wait(10));
}

TEST(EventSemaphore, SetEventLetsEveryWaitThroughUntilReset) {
    auto event = makeEvent("");
    ASSERT_EQ(event->SetSignal(), 0);
    EXPECT_EQ(event->Wait(0), 0);
    // Would wait forever if the wait before it had used up the signal.
    EXPECT_EQ(event->Wait(ZQ_INFINITE), 0);
    ASSERT_EQ(event->ResetSignal(), 0);
    expectTimeOut(event->Wait(0));
}

TEST(EventSemaphore, SetEventWakesAThreadWaitingWithoutLimit) {
    auto event = makeEvent("");
    std::thread waiter([&] { EXPECT_EQ(event->Wait(ZQ_INFINITE), 0); });
    // The thread may not be waiting yet, and either order passes because the event stays set.
    ASSERT_EQ(event->SetSignal(), 0);
    waiter.join();
}

TEST(EventSemaphore, PulseWakesWaitersAndLeavesTheEventUnset) {
    auto event = makeEvent("");
    constexpr int kWaiters = 3;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            EXPECT_EQ(event->Wait(ZQ_INFINITE), 0);
            // Counted only after the wait has returned, so the loop below keeps pulsing for a
            // thread that came to its wait late.
            ++woken;
        });
    // A pulse reaches only threads already waiting: pulse until all woke.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (woken < kWaiters && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(event->Signal(), 0);
        std::this_thread::yield();
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken, kWaiters);
    expectTimeOut(event->Wait(0));
}

TEST(EventSemaphore, PulseWithNoWaiterIsLost) {
    auto event = makeEvent("");
    ASSERT_EQ(event->Signal(), 0);
    expectTimeOut(event->Wait(20));
}

TEST(EventSemaphore, ObjectsOfOneNameShareOneEvent) {
    auto first = makeEvent("zq.test.event");
    auto second = makeEvent("zq.test.event");
    auto privateOne = makeEvent("");
    ASSERT_EQ(first->SetSignal(), 0);
    EXPECT_EQ(second->Wait(0), 0);
    expectTimeOut(privateOne->Wait(0));
    ASSERT_EQ(second->ResetSignal(), 0);
    expectTimeOut(first->Wait(0));
}

TEST(EventSemaphore, EventWhoseNameAMutexHoldsIsNotCreated) {
    // The mutex has to live until the event has been created, since it is what holds the name.
    std::unique_ptr<ZQabsMutexSemaphore> mutex(
        ZQabsFactory::Instance()->CreateMutexSemaphore("zq.test.mutexname"));
    auto event = makeEvent("zq.test.mutexname");
    EXPECT_EQ(event->state, 2);
    struct Case {
        const char* method;
        ZQRC rc;
    };
    for (const Case& c : {Case{"ZQNTEventSemaphore::Wait", event->Wait(0)},
                          Case{"ZQNTEventSemaphore::Signal", event->Signal()},
                          Case{"ZQNTEventSemaphore::SetSignal", event->SetSignal()}}) {
        EXPECT_EQ(c.rc.GetCode(), 9018) << c.method;
        EXPECT_EQ(c.rc.GetSecondaryCode(), 0) << c.method;
        EXPECT_EQ(c.rc.GetDomain(), ZQRC::Windows) << c.method;
        EXPECT_EQ(c.rc.GetMethodName(), ZQSTRING(c.method));
    }
    // Unlike the three calls above, resetting reports success even though no event was created.
    EXPECT_EQ(event->ResetSignal(), 0);
}

}  // namespace
