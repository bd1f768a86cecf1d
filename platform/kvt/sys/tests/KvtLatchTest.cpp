// Latches: exclusive and shared holds, the conditional take, the kinds of
// misuse that are caught, the compare-and-swap, the kernel control block's
// latches, and the tracked latches in an EDU's dump. Every wait for another
// thread is bounded (boundedwait.h): a lost wake-up fails the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "boundedwait.h"

#include "kvtinterrupt.h"
#include "kvtnumbers.h"
#include "logreader.h"
#include "sqloedu.h"
#include "sqlolatch.h"
#include "sqlzkrcb.h"

namespace {

using namespace std::chrono_literals;
using zqtest::BoundedThread;
using zqtest::waitUntil;

// Waits until `who` waits for the latch (its waiters' bit).
::testing::AssertionResult awaitWaiter(SQLO_LATCH& latch, const std::string& who) {
    return waitUntil([&] { return (std::atomic_ref<uint64_t>(latch.state).load() & (1u << 30)) != 0; },
                     who + " waiting for the latch");
}

// The answer of a take on a thread of its own, which lets the latch go again
// when it got it: a take that should answer at once and waits instead fails
// the test rather than hanging it.
int answerOfTake(SQLO_LATCH& latch, uint32_t mode) {
    return zqtest::within("the answer of a take in mode " + std::to_string(mode), [&] {
        const int rc = sqloltchInternal(&latch, mode);
        if (rc == 0) {
            EXPECT_EQ(sqloulatInternal(&latch), 0);
        }
        return rc;
    });
}

TEST(KvtLatchTest, AnExclusiveLatchKeepsItsHoldersApart) {
    for (uint32_t mode : {SQLO_LATCH_EXCLUSIVE, SQLO_LATCH_EXCLUSIVE_LONG}) {
        SQLO_LATCH latch{};
        long counter = 0;  // plain: the latch alone guards it
        std::deque<BoundedThread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 20000; ++i) {
                    if (t % 2 ? sqloxltcEx(&latch) : sqloltchInternal(&latch, mode)) return;
                    ++counter;
                    if (t % 2 ? sqloxultEx(&latch) : sqloulatInternal(&latch)) return;
                }
            });
        for (BoundedThread& t : threads) t.join("the end of a taker (every release wakes a waiter)");
        EXPECT_EQ(counter, 8 * 20000);
        EXPECT_EQ(latch.state, 0u);  // free again, in place
    }
}

// Exclusive and shared takers at once: each release wakes only whom it
// frees the latch for, and no one is left asleep (a lost wake-up fails the
// bounded join); the holders never overlap wrongly.
TEST(KvtLatchTest, MixedTakersAllGetThroughAndKeepEachOtherOut) {
    SQLO_LATCH latch{};
    std::atomic<int> writers{0}, readers{0}, overlaps{0};
    std::deque<BoundedThread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const bool exclusive = t % 2 == 0;
            for (int i = 0; i < 5000; ++i) {
                if (sqloltchInternal(&latch, exclusive ? SQLO_LATCH_EXCLUSIVE : SQLO_LATCH_SHARED)) return;
                if (exclusive) {
                    if (writers.fetch_add(1) != 0 || readers.load() != 0) ++overlaps;
                    writers.fetch_sub(1);
                } else {
                    readers.fetch_add(1);
                    if (writers.load() != 0) ++overlaps;
                    readers.fetch_sub(1);
                }
                if (sqloulatInternal(&latch)) return;
            }
        });
    for (BoundedThread& t : threads) t.join("the end of a taker (a release left someone asleep)");
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(latch.state, 0u);
}

TEST(KvtLatchTest, SharedHoldersHoldTheLatchTogether) {
    SQLO_LATCH latch{};
    std::atomic<int> holding{0};
    std::deque<BoundedThread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            ASSERT_EQ(sqloltchInternal(&latch, SQLO_LATCH_SHARED), 0);
            ++holding;
            EXPECT_TRUE(waitUntil([&] { return holding.load() == 4; }, "all four shared holds at once"));
            EXPECT_EQ(sqloulatInternal(&latch), 0);
        });
    for (BoundedThread& t : readers) t.join("the end of a shared holder");
    EXPECT_EQ(latch.state, 0u);
}

// One thread holds several latches and lets them go in the order it took
// them or the reverse, beyond the holds it notes one by one (64) too: each
// release frees its latch, and the thread ends holding none (its end check
// aborts a test build otherwise).
TEST(KvtLatchTest, HoldsReleasedInAnyOrderAllComeFree) {
    for (int count : {3, 70})
        for (bool reverse : {false, true}) {
            std::vector<SQLO_LATCH> latches(count);
            BoundedThread holder([&] {
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(i % 2 ? sqloxltcEx(&latches[i]) : sqloltchInternal(&latches[i], SQLO_LATCH_EXCLUSIVE), 0);
                for (int n = 0; n < count; ++n) {
                    SQLO_LATCH& latch = latches[reverse ? count - 1 - n : n];
                    EXPECT_EQ(n % 2 ? sqloxultEx(&latch) : sqloulatInternal(&latch), 0) << count << " " << n;
                    EXPECT_EQ(latch.state, 0u) << count << (reverse ? " reverse " : " in order ") << n;
                }
            });
            holder.join("the end of the holder");
        }
}

// What a conditional take answers at once, by what is held.
TEST(KvtLatchTest, AConditionalTakeAnswersAtOnce) {
    struct Case {
        uint32_t held;  // 0: nothing
        uint32_t asked;
        int result;
    };
    const Case cases[] = {
        {0, SQLO_LATCH_EXCLUSIVE | SQLO_LATCH_CONDITIONAL, 0},
        {0, SQLO_LATCH_SHARED | SQLO_LATCH_CONDITIONAL, 0},
        {SQLO_LATCH_EXCLUSIVE, 0x4001, SQLO_LATCH_CONFLICT},
        {SQLO_LATCH_EXCLUSIVE, SQLO_LATCH_SHARED | SQLO_LATCH_CONDITIONAL, SQLO_LATCH_CONFLICT},
        {SQLO_LATCH_EXCLUSIVE_LONG, SQLO_LATCH_EXCLUSIVE_LONG | SQLO_LATCH_CONDITIONAL, SQLO_LATCH_CONFLICT},
        {SQLO_LATCH_SHARED, SQLO_LATCH_SHARED | SQLO_LATCH_CONDITIONAL, 0},
        {SQLO_LATCH_SHARED, 0x4001, SQLO_LATCH_CONFLICT},
    };
    for (const Case& c : cases) {
        SQLO_LATCH latch{};
        std::atomic<bool> held{c.held == 0}, done{false};
        BoundedThread holder([&] {
            if (c.held == 0) return;
            ASSERT_EQ(sqloltchInternal(&latch, c.held), 0);
            held = true;
            EXPECT_TRUE(waitUntil([&] { return done.load(); }, "the end of the conditional take"));
            EXPECT_EQ(sqloulatInternal(&latch), 0);
        });
        ASSERT_TRUE(waitUntil([&] { return held.load(); }, "the holder's take"));
        EXPECT_EQ(answerOfTake(latch, c.asked), c.result) << std::hex << c.held << " " << c.asked;
        done = true;
        holder.join("the holder's release");
        EXPECT_EQ(latch.state, 0u);
    }
}

TEST(KvtLatchTest, AModeWithoutOneKindIsRefused) {
    SQLO_LATCH latch{};
    for (uint32_t mode : {0u, 0x4000u, 0x3u, 0x10002u, 0x8u, 0x20001u})
        EXPECT_EQ(sqloltchInternal(&latch, mode), SQLO_CALL_FAILED) << std::hex << mode;
    EXPECT_EQ(sqloltchInternal(nullptr, SQLO_LATCH_EXCLUSIVE), SQLO_CALL_FAILED);
    EXPECT_EQ(latch.state, 0u);
}

// A waiting exclusive taker holds new shared takers back, so that a stream
// of them cannot starve it.
TEST(KvtLatchTest, AWaitingExclusiveTakerHoldsNewSharedOnesBack) {
    SQLO_LATCH latch{};
    ASSERT_EQ(sqloltchInternal(&latch, SQLO_LATCH_SHARED), 0);
    std::atomic<bool> got{false};
    BoundedThread writer([&] {
        ASSERT_EQ(sqloxltcEx(&latch), 0);
        got = true;
        EXPECT_EQ(sqloxultEx(&latch), 0);
    });
    EXPECT_TRUE(awaitWaiter(latch, "the exclusive taker"));
    EXPECT_EQ(answerOfTake(latch, SQLO_LATCH_SHARED | SQLO_LATCH_CONDITIONAL), SQLO_LATCH_CONFLICT);
    EXPECT_FALSE(got.load());
    EXPECT_EQ(sqloulatInternal(&latch), 0);
    writer.join("the exclusive take after the shared hold ended");
    EXPECT_TRUE(got.load());
    EXPECT_EQ(latch.state, 0u);
}

// The interrupt of a blocked system call does not end a latch wait.
TEST(KvtLatchTest, TheSystemCallInterruptDoesNotEndAWait) {
    SQLO_LATCH latch{};
    ASSERT_EQ(sqloxltcEx(&latch), 0);
    std::atomic<bool> got{false};
    BoundedThread waiter([&] {
        ASSERT_EQ(sqloxltcEx(&latch), 0);
        got = true;
        EXPECT_EQ(sqloxultEx(&latch), 0);
    });
    EXPECT_TRUE(awaitWaiter(latch, "the second taker"));
    EXPECT_EQ(kvtInterruptThread(waiter.native_handle()), 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(got.load());
    EXPECT_EQ(sqloxultEx(&latch), 0);
    waiter.join("the waiter's take after the release");
    EXPECT_TRUE(got.load());
}

TEST(KvtLatchTest, TheKernelControlBlocksLatchesWorkInPlace) {
    SQLZ_KRCB* block = sqlz_krcbp;
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(sqloxltcEx(&block->latch), 0);
    EXPECT_EQ(answerOfTake(block->latch, 0x4001), SQLO_LATCH_CONFLICT);
    EXPECT_EQ(sqloltchInternal(&block->timeStampLatch, SQLO_LATCH_SHARED), 0);  // another latch, free
    EXPECT_EQ(sqloulatInternal(&block->timeStampLatch), 0);
    EXPECT_EQ(sqloxultEx(&block->latch), 0);
}

TEST(KvtLatchTest, CompareAndSwapAnswersTheWordItFound) {
    struct Case {
        uint32_t word, old, replacement, answer, after;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 1},
        {1, 0, 2, 1, 1},
        {0xFFFFFFFF, 0xFFFFFFFF, 7, 0xFFFFFFFF, 7},
        {5, 6, 7, 5, 5},
    };
    for (const Case& c : cases) {
        volatile uint32_t word = c.word;
        EXPECT_EQ(sqloCS(&word, c.old, c.replacement), c.answer);
        EXPECT_EQ(word, c.after);
    }
    // One winner among threads that race for the same swap.
    volatile uint32_t word = 0;
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            if (sqloCS(&word, 0, static_cast<uint32_t>(t + 1)) == 0) ++winners;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(winners.load(), 1);
}

class KvtLatchTrackingTest : public kvttest::DiagFolderTest {
protected:
    void TearDown() override {
        __atomic_store_n(&g_sqlzUseLatchTracking, 0, __ATOMIC_RELAXED);
        kvttest::DiagFolderTest::TearDown();
    }

    // The body of the last EDU dump in the diagnostic log.
    std::string lastDump() {
        std::string body;
        for (const kvttest::DiagEntry& e : entries())
            if (e.body.rfind("EDU name:", 0) == 0) body = e.body;
        return body;
    }
};

std::string hexAddress(const void* p) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

// With tracking on, an EDU's dump names the latch it waits for and the
// latches it holds, with their modes; once it has let them go, none.
TEST_F(KvtLatchTrackingTest, TheEduDumpPrintsTheTrackedLatches) {
    __atomic_store_n(&g_sqlzUseLatchTracking, 1, __ATOMIC_RELAXED);
    SQLO_LATCH held{}, shared{}, wanted{};
    ASSERT_EQ(sqloxltcEx(&wanted), 0);
    std::atomic<uint32_t> edu{0};
    std::atomic<bool> released{false};
    BoundedThread worker([&] {
        uint32_t id = 0;
        ASSERT_EQ(kvtEduAdoptThread("tracker", &id), 0);
        sqlo_track_wait_latch(&held);
        ASSERT_EQ(sqloxltcEx(&held), 0);
        sqlo_track_get_latch(0);
        sqlo_track_wait_latch(&shared);
        ASSERT_EQ(sqloltchInternal(&shared, SQLO_LATCH_SHARED), 0);
        sqlo_track_get_latch(SQLO_LATCH_SHARED);
        sqlo_track_wait_latch(&wanted);
        edu = id;
        ASSERT_EQ(sqloxltcEx(&wanted), 0);
        sqlo_track_get_latch(0);
        for (SQLO_LATCH* l : {&wanted, &shared, &held}) {
            sqlo_track_drop_latch(l);
            EXPECT_EQ(sqloulatInternal(l), 0);
        }
        EXPECT_TRUE(waitUntil([&] { return released.load(); }, "the end of the test's second dump"));
        EXPECT_EQ(kvtEduReleaseThread(), 0);
    });
    EXPECT_TRUE(waitUntil([&] { return edu.load() != 0; }, "the worker's adoption as an EDU"));
    EXPECT_TRUE(awaitWaiter(wanted, "the worker"));
    sqloDumpEDU(edu.load());
    const std::string dump = lastDump();
    EXPECT_NE(dump.find("Waiting for latch " + hexAddress(&wanted)), std::string::npos) << dump;
    EXPECT_NE(dump.find("Holding latch " + hexAddress(&held) + " mode 0x00001"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Holding latch " + hexAddress(&shared) + " mode 0x00002"), std::string::npos) << dump;

    EXPECT_EQ(sqloxultEx(&wanted), 0);
    EXPECT_TRUE(waitUntil([&] { return std::atomic_ref<uint64_t>(held.state).load() == 0; },
                          "the worker's release of its latches"));
    sqloDumpEDU(edu.load());
    EXPECT_EQ(lastDump().find("latch"), std::string::npos) << lastDump();
    released = true;
    worker.join("the worker's end");
}

// With tracking off the calls keep nothing.
TEST_F(KvtLatchTrackingTest, WithTrackingOffNothingIsKept) {
    SQLO_LATCH latch{};
    uint32_t id = 0;
    ASSERT_EQ(kvtEduAdoptThread("untracked", &id), 0);
    sqlo_track_wait_latch(&latch);
    ASSERT_EQ(sqloxltcEx(&latch), 0);
    sqlo_track_get_latch(0);
    sqloDumpEDU(id);
    EXPECT_EQ(lastDump().find("latch"), std::string::npos) << lastDump();
    sqlo_track_drop_latch(&latch);
    EXPECT_EQ(sqloxultEx(&latch), 0);
    EXPECT_EQ(kvtEduReleaseThread(), 0);
}

#ifndef NDEBUG
void releaseExclusiveElsewhere() {
    SQLO_LATCH latch{};
    sqloxltcEx(&latch);
    std::thread([&] { sqloxultEx(&latch); }).join();
}

void releaseSharedElsewhere() {
    SQLO_LATCH latch{};
    sqloltchInternal(&latch, SQLO_LATCH_SHARED);
    std::thread([&] { sqloulatInternal(&latch); }).join();
}

void releaseFreeLatch() {
    SQLO_LATCH latch{};
    sqloulatInternal(&latch);
}

void endHoldingALatch() {
    SQLO_LATCH latch{};
    std::thread([&] { sqloxltcEx(&latch); }).join();
}

// In test builds a misuse aborts after its diagnostic entry.
TEST(KvtLatchDeathTest, AReleaseByAThreadThatDoesNotHoldTheLatchIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(releaseExclusiveElsewhere(), "");
    EXPECT_DEATH(releaseSharedElsewhere(), "");
    EXPECT_DEATH(releaseFreeLatch(), "");
}

TEST(KvtLatchDeathTest, AThreadThatEndsHoldingALatchIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(endHoldingALatch(), "");
}
#else
TEST(KvtLatchTest, AReleaseByAThreadThatDoesNotHoldTheLatchIsRefused) {
    SQLO_LATCH latch{};
    ASSERT_EQ(sqloxltcEx(&latch), 0);
    int rc = 0;
    std::thread([&] { rc = sqloxultEx(&latch); }).join();
    EXPECT_EQ(rc, SQLO_LATCH_NOT_HELD);
    EXPECT_EQ(sqloxultEx(&latch), 0);
    EXPECT_EQ(sqloulatInternal(&latch), SQLO_LATCH_NOT_HELD);
}
#endif

}  // namespace
