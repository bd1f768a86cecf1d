// The follow-up edition that keeps a schedule going: the mode by schedule
// type, when each mode plans the next edition and for what time, and the
// cases that plan none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZQKernel.h"
#include "runstatetesting.h"
#include "servercodes.h"

namespace {

using E = ZQBusinessEdition;

class FollowUpEdition : public servertest::RunStateDatabase {
protected:
    void SetUp() override {
        RunStateDatabase::SetUp();
        step = productionStep("S");
    }
    // A new edition of the step, scheduled under the schedule for `when`.
    E scheduled(const BVSchedule& s, const TimeStamp& when) {
        E e = stored(step.get(), {.status = E::kNew});
        e.setAgentSiteName("site A");
        e.setNumberOfRetries(3);
        e.setRetryDelay(5);
        EXPECT_EQ(e.Schedule(when, s), 0);
        return e;
    }
    // The editions the table holds in status 1 besides `except`.
    std::vector<E> followUps(const E& except) {
        std::vector<E> found;
        ZQLIST<E> all;
        EXPECT_EQ(E::GetScheduledEditions(all), 0);
        for (const E& e : all)
            if (e.getEditionNumber() != except.getEditionNumber()) found.push_back(e);
        return found;
    }
    // The schedule's next time after `after`.
    static TimeStamp next(const BVSchedule& s, const TimeStamp& after) {
        ZQRC rc;
        const TimeStamp t = s.calcNextSchedule(after, rc);
        EXPECT_EQ(rc, 0);
        return t;
    }

    std::unique_ptr<BusinessView> step;
};

TEST_F(FollowUpEdition, TheModeComesFromTheScheduleType) {
    const std::vector<std::pair<int, int>> modes = {{-1, 1}, {0, 0}, {1, 0}, {2, 1},  {3, 1},  {4, 1},  {5, 1},
                                                    {6, 1},  {7, 2}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};
    for (const auto& [type, mode] : modes) EXPECT_EQ(E::followUpMode(type), mode) << type;

    // Schedule stores the plan, and the scheduler holds the edition.
    auto weekly = schedule(BVSchedule::weekly);
    const E e = scheduled(*weekly, at(3600));
    const E stored = row(e.getEditionNumber());
    EXPECT_EQ(stored.getStatus(), E::kScheduled);
    EXPECT_EQ(stored.getReschedule(), 1);
    EXPECT_EQ(stored.getScheduleTS().get_Stamp(), at(3600).get_Stamp());
    EXPECT_EQ(stored.getScheduleId(), weekly->getDIRId().toString());
    const ZQLIST<E> listed = ZQKernel::Instance()->GetScheduler().Scheduled();
    ASSERT_EQ(listed.entries(), 1u);
    EXPECT_EQ(listed[0].getEditionNumber(), e.getEditionNumber());
}

// Mode 1: the next edition is planned when the run starts, for the next
// time after the planned one, even when the run starts late.
TEST_F(FollowUpEdition, ADailyScheduleIsPlannedAtTheStartAfterThePlannedTime) {
    auto daily = schedule(BVSchedule::daily);
    const TimeStamp planned = next(*daily, at(-86400));  // yesterday 08:00
    E e = scheduled(*daily, planned);
    ASSERT_EQ(e.StartPopulation(), 0);
    const std::vector<E> plans = followUps(e);
    ASSERT_EQ(plans.size(), 1u);
    const E& n = plans[0];
    EXPECT_EQ(n.getScheduleTS().get_Stamp(), next(*daily, planned).get_Stamp()) << "today 08:00, already past";
    EXPECT_EQ(n.getReschedule(), 1);
    EXPECT_EQ(n.getBusinessView(), e.getBusinessView());
    EXPECT_EQ(n.getBusinessViewId(), e.getBusinessViewId());
    EXPECT_EQ(n.getAgentSiteName().toAscii(), "site A");
    EXPECT_EQ(n.getNumberOfRetries(), 3);
    EXPECT_EQ(n.getRetryDelay(), 5);
    EXPECT_EQ(n.getRetries(), 0);
    EXPECT_EQ(ZQKernel::Instance()->GetScheduler().Scheduled()[0].getEditionNumber(), n.getEditionNumber());

    // Ending the run plans nothing more in mode 1.
    ASSERT_EQ(e.CompletePopulation(E::kSuccessful), 0);
    EXPECT_EQ(followUps(e).size(), 1u);
}

// Mode 2: planned when the run ends, for the next time after that moment.
TEST_F(FollowUpEdition, AContinuousRunIsFollowedAfterItsCompletion) {
    auto daily = schedule(BVSchedule::daily);
    E e = scheduled(*daily, next(*daily, at(-5 * 86400)));  // five days ago
    e.setReschedule(2);
    ASSERT_EQ(e.StartPopulation(), 0);
    EXPECT_TRUE(followUps(e).empty()) << "nothing at the start";
    ASSERT_EQ(e.CompletePopulation(E::kFailed), 0);
    const std::vector<E> plans = followUps(e);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].getScheduleTS().get_Stamp(), next(*daily, clockStart()).get_Stamp()) << "tomorrow 08:00";

    // A continuous schedule sets mode 2.
    auto continuous = schedule(BVSchedule::continuous);
    EXPECT_EQ(row(scheduled(*continuous, at(60)).getEditionNumber()).getReschedule(), 2);
}

TEST_F(FollowUpEdition, ARunThatNeverStartedIsFollowedWhenItIsCompleted) {
    auto daily = schedule(BVSchedule::daily);
    const TimeStamp planned = next(*daily, at(-86400));
    E e = scheduled(*daily, planned);
    ASSERT_EQ(e.CompletePopulation(E::kFailed), 0);  // as the scheduler does with an overdue one
    const std::vector<E> plans = followUps(e);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].getScheduleTS().get_Stamp(), next(*daily, planned).get_Stamp());
}

TEST_F(FollowUpEdition, NothingIsPlannedForRetriesReRunsOneTimeSchedulesOrStepsOutOfProduction) {
    auto daily = schedule(BVSchedule::daily);
    auto once = schedule(BVSchedule::selectDates);

    E retried = scheduled(*daily, at(-3600));
    retried.setRetries(1);
    ASSERT_EQ(retried.StartPopulation(), 0);

    E rerun = scheduled(*daily, at(-3600));
    rerun.setStatus(E::kSuccessful);
    ASSERT_EQ(rerun.StartPopulation(), 0);
    ASSERT_EQ(rerun.CompletePopulation(E::kSuccessful), 0);

    E single = scheduled(*once, at(-3600));
    ASSERT_EQ(single.StartPopulation(), 0);
    ASSERT_EQ(single.CompletePopulation(E::kSuccessful), 0);
    EXPECT_EQ(editions(), 3) << "no new row";

    exec("UPDATE " + table("businessview") + " SET status = 'Test' WHERE name = 'S'");
    E tested = scheduled(*daily, at(-3600));
    EXPECT_EQ(tested.StartPopulation(), 0);
    EXPECT_EQ(editions(), 4) << "a step in test keeps no schedule going";
    EXPECT_TRUE(reported().empty());
}

TEST_F(FollowUpEdition, AScheduleAtItsEndLeavesANewRowThatTheNextStartUpDeletes) {
    auto ended = schedule(BVSchedule::daily, "2025-01-15");
    E e = scheduled(*ended, at(-7200));
    EXPECT_EQ(e.StartPopulation(), 0) << "the end of a schedule is no failure";
    EXPECT_EQ(editions("status = 0"), 1);
    EXPECT_TRUE(followUps(e).empty());
    ZQLIST<E> inProgress;
    ASSERT_EQ(E::GetInProgressEditions(inProgress), 0);
    EXPECT_EQ(editions("status = 0"), 0);
}

TEST_F(FollowUpEdition, AStepThatCannotBeReadIs7000AndPlansNothing) {
    auto daily = schedule(BVSchedule::daily);
    E e = scheduled(*daily, at(-3600));
    e.setBusinessViewId("0000099999");
    const ZQRC rc = e.StartPopulation();
    EXPECT_EQ(rc.GetCode(), srvcode::kStepNotRead);
    EXPECT_EQ(row(e.getEditionNumber()).getStatus(), E::kPopulating) << "the run has started all the same";
    EXPECT_EQ(editions(), 1);
    const std::vector<int> codes = reported();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), srvcode::kStepNotRead);
}

TEST_F(FollowUpEdition, AProcessIsFollowedWithItsOwnFields) {
    auto daily = schedule(BVSchedule::daily);
    auto p = process("P");
    E e = stored(nullptr, {.status = E::kNew}, nullptr, p.get());
    ASSERT_EQ(e.Schedule(at(-3600), *daily), 0);
    ASSERT_EQ(e.StartPopulationProcess(), 0);
    const std::vector<E> plans = followUps(e);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].getProcessName().toAscii(), "P");
    EXPECT_EQ(plans[0].getBVType(), E::kProcessBVType);
    EXPECT_EQ(plans[0].getStepGroupType(), E::kProcessStepGroupType);
    EXPECT_EQ(plans[0].getBusinessView().toAscii(), "");

    // Completing a process run that started plans nothing more.
    ASSERT_EQ(e.CompletePopulationProcess(E::kSuccessful), 0);
    EXPECT_EQ(followUps(e).size(), 1u);
}

}  // namespace
