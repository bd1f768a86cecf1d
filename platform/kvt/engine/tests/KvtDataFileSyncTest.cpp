// The sync rule of a page-store file that several threads write and sync:
// no caller returns from a sync before the writes it marked are durable,
// however the calls interleave, and concurrent callers share one flush.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "syncturn.h"

using kvt::storage::SyncTurn;
using namespace std::chrono_literals;

namespace {

// A flush that holds until released, so that a test can call in while it
// is in flight.
struct HeldFlush {
    std::promise<void> entered, release;
    std::shared_future<void> released{release.get_future().share()};
    std::atomic<int> flushes{0};
    int answer = 0;
    int operator()() {
        if (flushes.fetch_add(1) == 0) {
            entered.set_value();
            released.wait();
        }
        return answer;
    }
};

constexpr auto kBound = 10s;

}  // namespace

TEST(KvtDataFileSync, ACallerWhoseWriteAnInFlightFlushMissedWaitsForItAndSharesIt) {
    SyncTurn turn;
    HeldFlush held;
    turn.mark();  // the first caller's write
    auto first = std::async(std::launch::async, [&] { return turn.sync([&] { return held(); }); });
    ASSERT_EQ(held.entered.get_future().wait_for(kBound), std::future_status::ready) << "the first flush never began";
    // The second caller's write was marked before that flush began: the
    // flush covers it, and the caller must not return before it ends.
    auto second = std::async(std::launch::async, [&] { return turn.sync([&] { return held(); }); });
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout) << "a sync returned while its write was in flight";
    held.release.set_value();
    ASSERT_EQ(first.wait_for(kBound), std::future_status::ready);
    ASSERT_EQ(second.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(held.flushes.load(), 1) << "the second caller needed no flush of its own";
    EXPECT_FALSE(turn.due());
}

TEST(KvtDataFileSync, AWriteMarkedDuringAFlushGetsAFlushOfItsOwn) {
    SyncTurn turn;
    HeldFlush held;
    turn.mark();
    auto first = std::async(std::launch::async, [&] { return turn.sync([&] { return held(); }); });
    ASSERT_EQ(held.entered.get_future().wait_for(kBound), std::future_status::ready);
    turn.mark();  // after the flush began: not covered by it
    auto second = std::async(std::launch::async, [&] { return turn.sync([&] { return held(); }); });
    held.release.set_value();
    ASSERT_EQ(second.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(held.flushes.load(), 2);
}

TEST(KvtDataFileSync, NothingMarkedNeedsNoFlushAndAFailureIsAnsweredToEveryLaterCaller) {
    SyncTurn turn;
    int flushes = 0;
    EXPECT_EQ(turn.sync([&] { return ++flushes, 0; }), 0);
    EXPECT_EQ(flushes, 0);

    HeldFlush held;
    held.answer = -5;
    turn.mark();
    auto first = std::async(std::launch::async, [&] { return turn.sync([&] { return held(); }); });
    ASSERT_EQ(held.entered.get_future().wait_for(kBound), std::future_status::ready);
    auto waiting = std::async(std::launch::async, [&] { return turn.sync([&] { return held(); }); });
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout) << "a sync returned while the failing one ran";
    held.release.set_value();
    EXPECT_EQ(first.get(), -5);
    EXPECT_EQ(waiting.get(), -5) << "a caller that waited on the failed flush must hear of it";
    EXPECT_EQ(turn.sync([&] { return ++flushes, 0; }), -5) << "nothing marked since, the failure still stands";
    EXPECT_EQ(flushes, 0);
}

// Many writers at once: when a caller's sync returns, a flush that began
// after its write completed has ended.
TEST(KvtDataFileSync, EveryCallerReturnsOnlyAfterAFlushThatBeganAfterItsWrite) {
    SyncTurn turn;
    std::atomic<uint64_t> written{0}, durable{0};
    const auto flush = [&] {
        const uint64_t atStart = written.load();
        std::this_thread::yield();  // room for more writes to land while it runs
        durable.store(atStart);
        return 0;
    };
    constexpr int kThreads = 8, kRounds = 2000;
    std::atomic<int> early{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                const uint64_t mine = written.fetch_add(1) + 1;
                turn.mark();
                if (turn.sync(flush) == 0 && durable.load() < mine) early.fetch_add(1);
            }
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(early.load(), 0) << "syncs that returned before their write was flushed";
}
