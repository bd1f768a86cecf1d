// The scheduler's thread on the runtime's manual clock, with a queue of the
// test at the kernel's port: how long it waits, what it starts and when, the
// first pass over overdue editions in both modes, and its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelPort.h"
#include "RuntimeClock.h"
#include "ZQKernel.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "kerneltrace.h"
#include "runstatetesting.h"
#include "servercodes.h"

namespace {

using E = ZQBusinessEdition;
using namespace std::chrono_literals;

// How long a request that should not come is waited for.
constexpr unsigned kQuietMs = 150;
constexpr unsigned kArrivalMs = 10000;

class Scheduler : public servertest::RunStateDatabase {
protected:
    void SetUp() override {
        RunStateDatabase::SetUp();
        port = std::make_unique<KernelPort>(logger->folder(), logger->port());
        step = this->servertest::ServerDatabase::step("S", 0);
        daily = schedule(BVSchedule::daily);
    }
    void TearDown() override {
        (void)scheduler().Stop();
        RunStateDatabase::TearDown();
        port.reset();
    }
    static ZQScheduler& scheduler() { return ZQKernel::Instance()->GetScheduler(); }
    // An edition of the step planned for `when` (seconds from the clock's start).
    E planned(long when) {
        E e = stored(step.get(), {.status = E::kNew});
        EXPECT_EQ(e.Schedule(at(when), *daily), 0);
        return e;
    }
    // A row in status 1 for `when`, as the table holds it at a start.
    E scheduledRow(long when) { return stored(step.get(), {.status = E::kScheduled, .scheduledIn = when}); }
    // The editions requested within the time, in order.
    std::vector<int> requested(std::size_t count, unsigned millis = kArrivalMs) {
        std::vector<int> numbers;
        while (numbers.size() < count) {
            const auto r = port->next(millis);
            if (!r) break;
            numbers.push_back(r->edition);
        }
        return numbers;
    }
    bool quiet() { return !port->next(kQuietMs); }
    // "number:status" of each edition's row and the codes reported so far,
    // for the message of a failure.
    std::string rowsAndReports(const std::vector<E>& editions) {
        std::string text = "rows";
        for (const E& e : editions) {
            const int number = e.getEditionNumber();
            text += " " + std::to_string(number) + ":" + std::to_string(row(number).getStatus());
        }
        text += "; reported";
        for (int code : reported()) text += " " + std::to_string(code);
        return text;
    }
    static std::vector<int> numbers(std::initializer_list<E> editions) {
        std::vector<int> n;
        for (const E& e : editions) n.push_back(e.getEditionNumber());
        return n;
    }

    std::unique_ptr<KernelPort> port;
    std::unique_ptr<BusinessView> step;
    std::unique_ptr<BVSchedule> daily;
};

TEST_F(Scheduler, AnEmptyListWaitsADayAndAnEditionTwoDaysAheadWaitsADayTwice) {
    servertest::TraceTap trace;
    setKernelTraceSettings(4, "hostA", "HUBSERVER");
    const std::string dayWait = "86400000 (scheduler wait in milliseconds)";
    ASSERT_EQ(scheduler().Start(1), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return trace.count(dayWait) == 1; }, "the wait of an empty list"));

    const E e = planned(2 * 86400);  // a new first edition: the wait is computed again
    ASSERT_TRUE(zqtest::waitUntil([&] { return trace.count(dayWait) == 2; }, "the wait for the edition"));
    RuntimeClock::step(24h);
    ASSERT_TRUE(zqtest::waitUntil([&] { return trace.count(dayWait) == 3; }, "the second day's wait"));
    EXPECT_TRUE(quiet()) << "not due after one day";
    RuntimeClock::step(24h);
    const auto request = port->next(kArrivalMs);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->command, POPULATE_BV);
    EXPECT_EQ(request->name, "S");
    EXPECT_EQ(request->edition, e.getEditionNumber());
    EXPECT_EQ(request->replyNeeded, 0);
    EXPECT_EQ(row(e.getEditionNumber()).getStatus(), E::kScheduled) << "the job that the request starts moves it";
    EXPECT_TRUE(scheduler().Scheduled().isEmpty());
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
}

TEST_F(Scheduler, AnEditionDueNowStartsAtOnceAndEqualTimesInReverseOrderOfScheduling) {
    const E now = scheduledRow(0);
    ASSERT_EQ(scheduler().Start(1), 0);
    EXPECT_EQ(requested(1), numbers({now}));

    const E first = planned(60);
    const E second = planned(60);
    EXPECT_TRUE(quiet());
    RuntimeClock::step(60s);
    EXPECT_EQ(requested(2), numbers({second, first}));
    EXPECT_TRUE(reported().empty());
}

TEST_F(Scheduler, ANewFirstEditionWakesTheThread) {
    const E later = planned(86400);
    ASSERT_EQ(scheduler().Start(1), 0);
    const E sooner = planned(60);
    RuntimeClock::step(60s);
    EXPECT_EQ(requested(1), numbers({sooner})) << "the thread does not sleep out the day it computed";
    EXPECT_TRUE(quiet());
    RuntimeClock::step(24h);
    EXPECT_EQ(requested(1), numbers({later}));
}

TEST_F(Scheduler, AnEditionStartsAtItsInstantAndNotAtTheMillisecondTheWaitRoundsUpTo) {
    // Half a millisecond into a second, a wait in whole milliseconds would
    // end half a millisecond after the edition's instant.
    RuntimeClock::step(500us);
    const E e = planned(60);
    servertest::TraceTap trace;
    setKernelTraceSettings(4, "hostA", "HUBSERVER");
    ASSERT_EQ(scheduler().Start(1), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return trace.count("60000 (scheduler wait in milliseconds)") == 1; },
                                  "the wait for the edition"));
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
    RuntimeClock::step(60s - 500us);
    EXPECT_EQ(requested(1), numbers({e})) << "not requested with the clock at its instant";
}

TEST_F(Scheduler, InManualModeOverdueEditionsAreCompletedAsFailedAndReported) {
    const std::vector<E> overdue = {scheduledRow(-3 * 3600), scheduledRow(-2 * 3600), scheduledRow(-3600)};
    const E ahead = scheduledRow(3600);
    ASSERT_EQ(scheduler().Start(0), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return editions("status = 5") == 3; }, "three failed rows"))
        << rowsAndReports(overdue);
    // The reports travel to the logger on their own: the last may come after
    // the rows are stored, so they are gathered until all three have come.
    std::vector<int> codes;
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            for (int code : reported()) codes.push_back(code);
            return codes.size() >= 3;
        },
        "three reports"))
        << "reported " << ::testing::PrintToString(codes);
    EXPECT_EQ(codes, (std::vector<int>{srvcode::kEditionOverdue, srvcode::kEditionOverdue,
                                       srvcode::kEditionOverdue}));
    for (const E& e : overdue) EXPECT_EQ(row(e.getEditionNumber()).getStatus(), E::kFailed);
    EXPECT_TRUE(quiet()) << "nothing overdue is started";
    RuntimeClock::step(1h);
    EXPECT_EQ(requested(1), numbers({ahead}));
}

TEST_F(Scheduler, InAutomaticModeOverdueEditionsStartAtOnceInScheduleOrder) {
    const E a = scheduledRow(-3600), b = scheduledRow(-3 * 3600), c = scheduledRow(-2 * 3600);
    const E ahead = scheduledRow(3600);
    ASSERT_EQ(scheduler().Start(1), 0);
    EXPECT_EQ(requested(3), numbers({b, c, a}));
    EXPECT_TRUE(quiet());
    RuntimeClock::step(1h);
    EXPECT_EQ(requested(1), numbers({ahead}));
    EXPECT_EQ(editions("status = 5"), 0);
    EXPECT_TRUE(reported().empty());
}

TEST_F(Scheduler, AProcessEditionIsRequestedWithCommand45AndItsProcessName) {
    auto p = process("P");
    const E e = stored(nullptr, {.status = E::kScheduled}, nullptr, p.get());
    ASSERT_EQ(scheduler().Start(1), 0);
    const auto request = port->next(kArrivalMs);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->command, POPULATE_PROCESS);
    EXPECT_EQ(request->name, "P");
    EXPECT_EQ(request->edition, e.getEditionNumber());
}

TEST_F(Scheduler, StartWhileRunningAndStopWhileIdleChangeNothing) {
    EXPECT_EQ(scheduler().Stop(), 0);
    EXPECT_FALSE(scheduler().Running());
    ASSERT_EQ(scheduler().Start(1), 0);
    const E overdue = scheduledRow(-60);  // not listed: only a reload would find it
    EXPECT_EQ(scheduler().Start(0), 0);
    EXPECT_EQ(scheduler().LiveThreads(), 1);
    EXPECT_TRUE(quiet());
    EXPECT_EQ(row(overdue.getEditionNumber()).getStatus(), E::kScheduled);

    // Stop, then Start from idle: one thread, the list reloaded.
    ASSERT_EQ(scheduler().Stop(), 0);
    ASSERT_EQ(scheduler().Start(1), 0);
    EXPECT_EQ(scheduler().LiveThreads(), 1);
    EXPECT_EQ(requested(1), numbers({overdue}));
}

TEST_F(Scheduler, ATableThatCannotBeReadIs7063AndStartsNoThread) {
    exec("DROP TABLE " + table("editionrel"));  // it refers to the edition table
    exec("DROP TABLE " + table("edition"));
    const ZQRC rc = scheduler().Start(1);
    EXPECT_EQ(rc.GetCode(), srvcode::kScheduledNotLoaded);
    EXPECT_FALSE(scheduler().Running());
    EXPECT_EQ(scheduler().LiveThreads(), 0);
    const std::vector<int> codes = reported();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), srvcode::kScheduledNotLoaded);
}

TEST_F(Scheduler, ARequestThatCannotBeSentIs7172AndLosesOnlyThatStart) {
    port->close();
    const E e = scheduledRow(0);
    ASSERT_EQ(scheduler().Start(1), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return scheduler().Scheduled().isEmpty(); }, "the edition taken out"));
    std::vector<int> codes;
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            for (int code : reported()) codes.push_back(code);
            return !codes.empty();
        },
        "the report"));
    EXPECT_EQ(codes.back(), srvcode::kPopulateNotSent);
    EXPECT_EQ(row(e.getEditionNumber()).getStatus(), E::kScheduled) << "the next Start loads it again";
    EXPECT_TRUE(scheduler().Running()) << "the thread goes on";
}

}  // namespace
