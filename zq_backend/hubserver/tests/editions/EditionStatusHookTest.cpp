// The status hook that keeps the kernel's scheduler in step with status 1,
// and the scheduler's list: sorted by time, the later of equal times first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ZQKernel.h"
#include "failingmutex.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

using servertest::ServerState;

class EditionStatusHook : public ServerState {
protected:
    static ZQScheduler& scheduler() { return ZQKernel::Instance()->GetScheduler(); }
    // The edition numbers of the list, in its order, and the statuses its copies carry.
    static std::vector<int> listed() {
        std::vector<int> numbers;
        const ZQLIST<ZQBusinessEdition> copies = scheduler().Scheduled();
        for (std::size_t i = 0; i < copies.entries(); ++i) numbers.push_back(copies[i].getEditionNumber());
        return numbers;
    }
    static ZQBusinessEdition edition(int number, int status, unsigned long at = 1700000000) {
        ZQBusinessEdition e;
        e.setEditionNumber(number);
        e.setStatus(status);
        e.setScheduleTS(TimeStamp(at));
        return e;
    }
};

TEST_F(EditionStatusHook, EnteringStatusOneSchedulesACopyAndLeavingItTakesItOut) {
    using E = ZQBusinessEdition;
    struct Case {
        const char* name;
        int from, to;
        std::vector<int> listedAfter;  // edition 9 is listed beforehand
    };
    const Case cases[] = {
        {"1 to 1 does nothing", E::kScheduled, E::kScheduled, {9}},
        {"0 to 1 schedules a copy", E::kNew, E::kScheduled, {9, 1}},
        {"1 to 2 unschedules", E::kScheduled, E::kPopulating, {}},
        {"2 to 4 touches no scheduler", E::kPopulating, E::kSuccessful, {9}},
    };
    for (const Case& c : cases) {
        servertest::resetServerState();
        ASSERT_EQ(scheduler().Schedule(edition(9, E::kScheduled)), 0);
        // The edition of the case is listed when it is in status 1 (as edition 9).
        ZQBusinessEdition e = edition(c.from == E::kScheduled ? 9 : 1, c.from, 1700000600);
        e.ChangeStatus(c.to);
        EXPECT_EQ(e.getStatus(), c.to) << c.name;
        EXPECT_EQ(listed(), c.listedAfter) << c.name;
    }
    // The copy carries the status the edition had before.
    servertest::resetServerState();
    ZQBusinessEdition e = edition(1, E::kNew);
    e.ChangeStatus(E::kScheduled);
    ASSERT_EQ(listed(), std::vector<int>{1});
    EXPECT_EQ(scheduler().Scheduled()[0].getStatus(), E::kNew);
}

TEST_F(EditionStatusHook, TheListIsInTimeOrderAndTheLaterOfEqualTimesComesFirst) {
    const unsigned long t = 1700000000;
    for (const auto& [number, at] : std::vector<std::pair<int, unsigned long>>{
             {1, t + 10}, {2, t + 5}, {3, t + 10}, {4, t}, {5, t + 20}, {6, t + 5}})
        ASSERT_EQ(scheduler().Schedule(edition(number, ZQBusinessEdition::kNew, at)), 0);
    EXPECT_EQ(listed(), (std::vector<int>{4, 6, 2, 3, 1, 5}));

    // An edition not listed changes nothing; a listed one leaves, the rest keep their order.
    EXPECT_EQ(scheduler().Unschedule(edition(99, ZQBusinessEdition::kScheduled)), 0);
    EXPECT_EQ(scheduler().Unschedule(edition(3, ZQBusinessEdition::kScheduled)), 0);
    EXPECT_EQ(listed(), (std::vector<int>{4, 6, 2, 1, 5}));
    EXPECT_TRUE(logger->drain().empty());
}

TEST_F(EditionStatusHook, AListLockThatCannotBeTakenInsertsNothingAndIsReported) {
    zqtest::FailingMutexFactory factory;
    zqtest::ReplacedFactory replaced(factory);
    servertest::resetServerState();  // the kernel's scheduler takes its lock from this factory
    factory.failing = true;
    EXPECT_EQ(scheduler().Schedule(edition(1, ZQBusinessEdition::kNew)).GetCode(), srvcode::kMutexNotTaken);
    EXPECT_EQ(scheduler().Unschedule(edition(1, ZQBusinessEdition::kNew)).GetCode(), srvcode::kMutexNotTaken);
    factory.failing = false;
    EXPECT_TRUE(listed().empty());
    std::vector<int> codes;
    for (const ZQLogMessage& m : logger->drain()) codes.push_back(m.GetRC().GetCode());
    EXPECT_EQ(codes, (std::vector<int>{9015, srvcode::kMutexNotTaken, 9015, srvcode::kMutexNotTaken}));
    servertest::resetServerState();  // no lock of this factory outlives it
}

}  // namespace
