// Synchronisation sets: barrier rounds, interrupts, members leaving and the
// end of a set, as the load's EDUs use its six sets.
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "kvtinterrupt.h"
#include "kvtnumbers.h"
#include "sqlosync.h"

namespace {

using namespace std::chrono_literals;

// Waits until `count` threads wait at the set.
void awaitWaiters(SQLO_SYNC_OBJ& set, uint32_t count) {
    while (std::atomic_ref<uint32_t>(set.waiters).load() < count) std::this_thread::sleep_for(1ms);
}

// Starts `count` threads that each arrive once; their results land in `results`.
std::vector<std::thread> arrive(SQLO_SYNC_OBJ& set, int count, std::vector<int>& results) {
    results.assign(count, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) threads.emplace_back([&set, &results, i] { results[i] = sqloSyncUp(&set); });
    return threads;
}

void joinAll(std::vector<std::thread>& threads) {
    for (std::thread& t : threads) t.join();
}

TEST(KvtSyncSetTest, InitRefusesWhatIsNoSet) {
    SQLO_SYNC_OBJ set{};
    EXPECT_EQ(sqloInitSyncObj(nullptr, 1, SQLO_SYNC_SLEEP), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloInitSyncObj(&set, 0, SQLO_SYNC_SLEEP), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloInitSyncObj(&set, 2, 7), SQLO_CALL_FAILED);
    // Memory that holds no set, or a set that has ended, is refused by every call.
    EXPECT_EQ(sqloSyncUp(&set), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloDecrementSyncObjSet(&set), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloInterruptSyncSet(&set, SQLO_INTERRUPTED), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloTermSyncObj(&set), SQLO_CALL_FAILED);
    ASSERT_EQ(sqloInitSyncObj(&set, 1, SQLO_SYNC_SPIN), 0);
    EXPECT_EQ(sqloSyncUp(&set), 0);  // a set of one never waits
    EXPECT_EQ(sqloTermSyncObj(&set), 0);
    EXPECT_EQ(sqloSyncUp(&set), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloTermSyncObj(&set), SQLO_CALL_FAILED);
}

// Eight members over 1,000 rounds through the load's six sets, with the
// kinds the load gives them. In each round a member counts itself in before
// it arrives; after the round every member of that round must be counted.
// Two members leave set 3 half-way, while the others may be waiting at it.
TEST(KvtSyncSetTest, SixSetsCarryEightMembersThroughAThousandRounds) {
    constexpr int kMembers = 8;
    constexpr int kRounds = 1000;
    const uint32_t kinds[6] = {SQLO_SYNC_SLEEP, SQLO_SYNC_SLEEP, SQLO_SYNC_SPIN,
                               SQLO_SYNC_SLEEP, SQLO_SYNC_SLEEP, SQLO_SYNC_SPIN};
    std::array<SQLO_SYNC_OBJ, 6> sets{};
    for (int s = 0; s < 6; ++s) ASSERT_EQ(sqloInitSyncObj(&sets[s], kMembers, kinds[s]), 0);
    std::array<std::atomic<int>, 6> counted{};
    std::atomic<int> failures{0};

    std::vector<std::thread> members;
    for (int m = 0; m < kMembers; ++m)
        members.emplace_back([&, m] {
            bool leftSet3 = false;
            int roundsAt3 = 0;
            for (int round = 0; round < kRounds; ++round)
                for (int s = 0; s < 6; ++s) {
                    if (s == 3 && m >= 6 && round == kRounds / 2) {
                        if (sqloDecrementSyncObjSet(&sets[3]) != 0) ++failures;
                        leftSet3 = true;
                    }
                    if (s == 3 && leftSet3) continue;
                    counted[s].fetch_add(1);
                    if (sqloSyncUp(&sets[s]) != 0) ++failures;
                    // Every member of this round has counted itself in.
                    const int expected = s == 3 ? (roundsAt3 < kRounds / 2 ? (roundsAt3 + 1) * 8
                                                                           : kRounds / 2 * 8 + (roundsAt3 + 1 - kRounds / 2) * 6)
                                                : (round + 1) * kMembers;
                    if (counted[s].load() < expected) ++failures;
                    if (s == 3) ++roundsAt3;
                }
        });
    joinAll(members);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(counted[0].load(), kMembers * kRounds);
    EXPECT_EQ(counted[3].load(), kRounds / 2 * 8 + kRounds / 2 * 6);
    for (SQLO_SYNC_OBJ& set : sets) EXPECT_EQ(sqloTermSyncObj(&set), 0);
}

TEST(KvtSyncSetTest, AnInterruptWakesEveryWaiterAndEveryLaterArrival) {
    for (uint32_t kind : {SQLO_SYNC_SLEEP, SQLO_SYNC_SPIN}) {
        SQLO_SYNC_OBJ set{};
        ASSERT_EQ(sqloInitSyncObj(&set, 8, kind), 0);
        std::vector<int> results;
        std::vector<std::thread> waiters = arrive(set, 6, results);
        awaitWaiters(set, 6);
        EXPECT_EQ(sqloInterruptSyncSet(&set, SQLO_INTERRUPTED), 0);
        joinAll(waiters);
        for (int r : results) EXPECT_EQ(r, SQLO_INTERRUPTED);
        // Later arrivals do not wait; a second interrupt keeps the first code.
        EXPECT_EQ(sqloInterruptSyncSet(&set, 5), 0);
        EXPECT_EQ(sqloSyncUp(&set), SQLO_INTERRUPTED);
        EXPECT_EQ(sqloSyncUp(&set), SQLO_INTERRUPTED);
        EXPECT_EQ(sqloTermSyncObj(&set), 0);
    }
}

// The load's agent wakes its EDUs with 0 after a clean end, and a failing
// buffer manipulator interrupts the consistency-point set with 1.
TEST(KvtSyncSetTest, TheWaitersGetTheCodeOfTheInterrupt) {
    for (int32_t code : {0, 1, SQLO_INTERRUPTED}) {
        SQLO_SYNC_OBJ set{};
        ASSERT_EQ(sqloInitSyncObj(&set, 3, SQLO_SYNC_SLEEP), 0);
        std::vector<int> results;
        std::vector<std::thread> waiters = arrive(set, 2, results);
        awaitWaiters(set, 2);
        ASSERT_EQ(sqloInterruptSyncSet(&set, code), 0);
        joinAll(waiters);
        EXPECT_EQ(results, std::vector<int>(2, code));
        EXPECT_EQ(sqloSyncUp(&set), code);
        EXPECT_EQ(sqloTermSyncObj(&set), 0);
    }
}

TEST(KvtSyncSetTest, AMemberThatLeavesEndsTheRoundItWasAwaitedIn) {
    SQLO_SYNC_OBJ set{};
    ASSERT_EQ(sqloInitSyncObj(&set, 3, SQLO_SYNC_SLEEP), 0);
    std::vector<int> results;
    std::vector<std::thread> waiters = arrive(set, 2, results);
    awaitWaiters(set, 2);
    EXPECT_EQ(sqloDecrementSyncObjSet(&set), 0);
    joinAll(waiters);
    EXPECT_EQ(results, std::vector<int>(2, 0));
    // A second leave by the same member is caught; the set still has two.
    EXPECT_EQ(sqloDecrementSyncObjSet(&set), SQLO_SYNC_ALREADY_LEFT);
    waiters = arrive(set, 2, results);
    joinAll(waiters);
    EXPECT_EQ(results, std::vector<int>(2, 0));
    EXPECT_EQ(sqloTermSyncObj(&set), 0);
}

TEST(KvtSyncSetTest, ASetWithNoMemberLeftRefusesAnotherLeave) {
    SQLO_SYNC_OBJ set{};
    ASSERT_EQ(sqloInitSyncObj(&set, 2, SQLO_SYNC_SLEEP), 0);
    int first = -1, second = -1, third = -1;
    std::thread([&] { first = sqloDecrementSyncObjSet(&set); }).join();
    std::thread([&] { second = sqloDecrementSyncObjSet(&set); }).join();
    std::thread([&] { third = sqloDecrementSyncObjSet(&set); }).join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, SQLO_SYNC_ALREADY_LEFT);
    EXPECT_EQ(sqloTermSyncObj(&set), 0);
}

// A set prepared again in the same memory is a new set: a member that left
// the old one may leave the new one.
TEST(KvtSyncSetTest, ASetPreparedAgainForgetsWhoLeftTheOldOne) {
    SQLO_SYNC_OBJ set{};
    ASSERT_EQ(sqloInitSyncObj(&set, 2, SQLO_SYNC_SLEEP), 0);
    EXPECT_EQ(sqloDecrementSyncObjSet(&set), 0);
    EXPECT_EQ(sqloTermSyncObj(&set), 0);
    ASSERT_EQ(sqloInitSyncObj(&set, 2, SQLO_SYNC_SLEEP), 0);
    EXPECT_EQ(sqloDecrementSyncObjSet(&set), 0);
    EXPECT_EQ(sqloTermSyncObj(&set), 0);
}

// Ending a set wakes its waiters with a code, and the memory can be freed
// as soon as the end returns (the address sanitizer sees a late touch).
TEST(KvtSyncSetTest, EndingASetWakesItsWaitersBeforeItReturns) {
    auto set = std::make_unique<SQLO_SYNC_OBJ>();
    ASSERT_EQ(sqloInitSyncObj(set.get(), 5, SQLO_SYNC_SPIN), 0);
    std::vector<int> results;
    std::vector<std::thread> waiters = arrive(*set, 4, results);
    awaitWaiters(*set, 4);
    EXPECT_EQ(sqloTermSyncObj(set.get()), 0);
    set.reset();
    joinAll(waiters);
    EXPECT_EQ(results, std::vector<int>(4, SQLO_INTERRUPTED));
}

TEST(KvtSyncSetTest, AnInterruptedSetEndsWhileItsWaitersLeave) {
    for (int repeat = 0; repeat < 50; ++repeat) {
        auto set = std::make_unique<SQLO_SYNC_OBJ>();
        ASSERT_EQ(sqloInitSyncObj(set.get(), 4, SQLO_SYNC_SLEEP), 0);
        std::vector<int> results;
        std::vector<std::thread> waiters = arrive(*set, 3, results);
        awaitWaiters(*set, 3);
        ASSERT_EQ(sqloInterruptSyncSet(set.get(), SQLO_INTERRUPTED), 0);
        EXPECT_EQ(sqloTermSyncObj(set.get()), 0);
        set.reset();
        joinAll(waiters);
        EXPECT_EQ(results, std::vector<int>(3, SQLO_INTERRUPTED));
    }
}

// The interrupt of a blocked system call does not end a wait at a set.
TEST(KvtSyncSetTest, TheSystemCallInterruptDoesNotEndAWait) {
    SQLO_SYNC_OBJ set{};
    ASSERT_EQ(sqloInitSyncObj(&set, 2, SQLO_SYNC_SLEEP), 0);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = sqloSyncUp(&set); });
    awaitWaiters(set, 1);
    ASSERT_EQ(kvtInterruptThread(waiter.native_handle()), 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(sqloSyncUp(&set), 0);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(sqloTermSyncObj(&set), 0);
}

}  // namespace
