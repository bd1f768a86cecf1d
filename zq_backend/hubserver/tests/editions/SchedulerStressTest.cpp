// The scheduler under load on the real clock: eight threads schedule and
// unschedule editions while its thread starts 5,000 editions falling due;
// and Stop and Start in quick turns never run two scheduler threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "KernelPort.h"
#include "RuntimeClock.h"
#include "ZQKernel.h"
#include "boundedwait.h"
#include "editiontesting.h"

namespace {

using E = ZQBusinessEdition;
using namespace std::chrono_literals;

constexpr int kThreads = 8;
constexpr int kFired = 5000;
// Editions that a thread takes out again long before they fall due.
constexpr int kCancelledPerThread = 250;
constexpr int kFirstCancelled = 100000;

class SchedulerStress : public servertest::EditionDatabase {
protected:
    void SetUp() override {
        EditionDatabase::SetUp();
        RuntimeClock::resetForTests();
        port = std::make_unique<KernelPort>(logger->folder(), logger->port());
    }
    void TearDown() override {
        (void)scheduler().Stop();
        EditionDatabase::TearDown();
        port.reset();
    }
    static ZQScheduler& scheduler() { return ZQKernel::Instance()->GetScheduler(); }
    static E edition(int number, const TimeStamp& due) {
        E e;
        e.setBusinessView("S");
        e.setEditionNumber(number);
        e.setScheduleTS(due);
        return e;
    }
    // Receives until every edition 1 to `fired` came (at most kWaitBound),
    // then until the queue has been quiet for half a second, for any that
    // come twice; each edition's count.
    std::map<int, int> receive(int fired) {
        std::map<int, int> counts;
        int seen = 0;
        const auto until = std::chrono::steady_clock::now() + zqtest::kWaitBound;
        while (seen < fired && std::chrono::steady_clock::now() < until)
            if (const auto r = port->next(1000); r && ++counts[r->edition] == 1 && r->edition >= 1 && r->edition <= fired)
                ++seen;
        while (const auto r = port->next(500)) ++counts[r->edition];
        return counts;
    }

    std::unique_ptr<KernelPort> port;
};

TEST_F(SchedulerStress, EveryEditionStillScheduledAtItsTimeIsRequestedOnceAndNoneAfterItsUnschedule) {
    ASSERT_EQ(scheduler().Start(1), 0);
    // Due over four seconds from a moment that the scheduling reaches first.
    const TimeStamp start(TimeStamp().get_Stamp() + 2);
    std::atomic<bool> firing{true};
    std::mutex cancelledMutex;
    std::set<int> cancelled;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 1 + t; n <= kFired; n += kThreads)
                (void)scheduler().Schedule(edition(n, TimeStamp(start.get_Stamp() + n % 4)));
            // Scheduled and taken out again; those out before they fell due
            // must never be requested.
            for (int i = 0; i < kCancelledPerThread; ++i) {
                const int n = kFirstCancelled + t * kCancelledPerThread + i;
                const TimeStamp due(start.get_Stamp() + 1 + i % 3);
                (void)scheduler().Schedule(edition(n, due));
                (void)scheduler().Unschedule(edition(n, due));
                if (TimeStamp() < due) {
                    std::lock_guard lock(cancelledMutex);
                    cancelled.insert(n);
                }
            }
            // Churn far ahead while the thread fires.
            const TimeStamp later(start.get_Stamp() + 3600);
            for (int n = -1 - t; firing; n -= kThreads) {
                (void)scheduler().Schedule(edition(n, later));
                (void)scheduler().Unschedule(edition(n, later));
            }
        });
    }
    std::map<int, int> counts = receive(kFired);
    firing = false;
    for (std::thread& t : threads) t.join();
    for (const auto& [n, count] : receive(0)) counts[n] += count;  // the quiet after the churn

    int missing = 0, twice = 0, afterCancel = 0;
    for (int n = 1; n <= kFired; ++n) {
        missing += counts.count(n) == 0;
        twice += counts.count(n) && counts[n] > 1;
    }
    for (int n : cancelled) afterCancel += static_cast<int>(counts.count(n));
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(afterCancel, 0) << "of " << cancelled.size() << " taken out before they fell due";
    for (const auto& entry : counts) EXPECT_GT(entry.first, 0) << "a far edition was requested";
}

TEST_F(SchedulerStress, StopAndStartInQuickTurnsNeverRunTwoThreads) {
    std::atomic<bool> turning{true};
    std::atomic<int> most{0};
    std::thread watcher([&] {
        while (turning) most = std::max(most.load(), scheduler().LiveThreads());
    });
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(scheduler().Start(i % 2), 0);
        ASSERT_EQ(scheduler().Stop(), 0);
    }
    ASSERT_EQ(scheduler().Start(1), 0);
    turning = false;
    watcher.join();
    EXPECT_EQ(most, 1);
    // The thread that is left serves the list.
    ASSERT_EQ(scheduler().Schedule(edition(7, TimeStamp())), 0);
    const auto request = port->next(10000);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->edition, 7);
}

}  // namespace
