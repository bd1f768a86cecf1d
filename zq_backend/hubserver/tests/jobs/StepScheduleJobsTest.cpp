// The step schedule jobs on a control database, the clock standing on a
// Wednesday at 10:00: activation of a step in test gives one scheduled
// edition per schedule whose next run lies ahead (two equal runs next to
// each other give one), which the scheduler holds, and puts the step in
// production; a failure part-way leaves none of its editions; suspension
// deletes them and puts the step back in test; the refusals and conflicts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DataResource.h"
#include "ZQActivateBVJob.h"
#include "ZQSuspendBVJob.h"
#include "qmdfailure.h"
#include "servercodes.h"
#include "stepjobtesting.h"

namespace {

using E = ZQBusinessEdition;
using stepjobtest::RunningJob;
using stepjobtest::ScheduleSpec;
using testing::ElementsAre;
using testing::IsEmpty;

// Shared ground for the tests of both jobs: each helper builds a job for one step name, runs it to
// its end and hands back its return code, so a test compares that code with what the database, the
// scheduler and the announcements show afterwards.
class StepScheduleJobs : public stepjobtest::StepJobDatabase {
protected:
    static ZQRC activate(const char* name) {
        ZQActivateBVJob job(ZQAddress(), name, nullptr);
        return run(job);
    }
    static ZQRC suspend(const char* name) {
        ZQSuspendBVJob job(ZQAddress(), name, nullptr);
        return run(job);
    }
    // The run times of the step's scheduled editions in the order scheduledOf lists them.
    // Duplicates are kept, so comparing the whole vector checks number, times and order at once.
    std::vector<long> runTimes(const char* name) {
        std::vector<long> times;
        for (const E& e : scheduledOf(name)) times.push_back(static_cast<long>(e.getScheduleTS().get_Stamp()));
        return times;
    }
};

// The three fixtures add nothing of their own; they only group the test names by the job under
// test.
class ActivateBVJob : public StepScheduleJobs {};
class ActivateBVJobAndSuspendBVJob : public StepScheduleJobs {};
class SuspendBVJob : public StepScheduleJobs {};

// With the clock at 10:00 on 2025-01-15, 08:00 and 09:00 have both passed today, so the next run
// of either daily schedule is tomorrow.
constexpr ScheduleSpec kDailyAt8 = {.type = BVSchedule::daily};
constexpr ScheduleSpec kDailyAt9 = {.type = BVSchedule::daily, .hour = 9};
// One run, tomorrow (2025-01-16) at 08:00: its start date sorts it last.
constexpr ScheduleSpec kOnceTomorrowAt8 = {.type = BVSchedule::selectDates, .year = 2025, .month = 1, .day = 16};
// A schedule whose only date is over simply has no next run: the activation passes over it without
// a failure, unlike a daily schedule whose end date has passed.
constexpr ScheduleSpec kOncePast = {.type = BVSchedule::selectDates, .year = 2024, .month = 6, .day = 1};

TEST_F(ActivateBVJob, EachScheduleWhoseNextRunLiesAheadGivesOneEditionUnlessTheOneBeforeGaveTheSameRun) {
    const long at8 = static_cast<long>(tomorrowAt(8).get_Stamp());
    const long at9 = static_cast<long>(tomorrowAt(9).get_Stamp());
    struct Case {
        const char* name;
        std::vector<ScheduleSpec> schedules;  // in the step's order
        std::vector<long> runs;
    };
    // A run is compared with that of the schedule just before it, not with all earlier ones.
    // ADJACENTEQUAL yields 08:00 twice in a row and keeps one; EQUALAPART yields 08:00, 09:00,
    // 08:00, where no neighbours are equal, so three editions remain, listed by time as 08:00,
    // 08:00, 09:00.
    const std::vector<Case> cases = {
        {"NOSCHEDULE", {}, {}},
        {"ONEDAILY", {kDailyAt8}, {at8}},
        {"PASTONCE", {kOncePast}, {}},
        {"PASTANDDAILY", {kOncePast, kDailyAt9}, {at9}},
        {"ADJACENTEQUAL", {kDailyAt8, kDailyAt8}, {at8}},
        {"EQUALAPART", {kDailyAt8, kDailyAt9, kOnceTomorrowAt8}, {at8, at8, at9}},
    };
    for (const Case& c : cases) {
        auto s = stepIn(c.name, "Test");
        for (const ScheduleSpec& spec : c.schedules) (void)scheduleOf(*s, spec);
        EXPECT_EQ(activate(c.name), 0) << c.name;
        // Holds for NOSCHEDULE and PASTONCE too: a step goes to production even when its
        // activation makes no edition.
        EXPECT_EQ(statusOf(c.name), BusinessView::Production) << c.name;
        EXPECT_EQ(runTimes(c.name), c.runs) << c.name;
        EXPECT_EQ(heldBySchedulerOf(c.name).size(), c.runs.size()) << c.name << ": the scheduler holds each";
    }
    EXPECT_THAT(failures(), IsEmpty());
}

TEST_F(ActivateBVJob, TheEditionCarriesTheStepsDataAndIsAnnouncedInStatus1) {
    auto p = process("P");
    auto s = stepIn("FULL", "Test", p.get(), true);
    // Taken straight after stepIn, while the last entry of targetTables is still the table of this
    // step.
    const DataResource* table = targetTables.back().get();
    auto daily = scheduleOf(*s, kDailyAt8);
    ASSERT_EQ(activate("FULL"), 0);
    const std::vector<E> made = scheduledOf("FULL");
    ASSERT_EQ(made.size(), 1u);
    // The row is read again by its edition number, so the checks below look at this one stored
    // edition.
    const E e = row(made[0].getEditionNumber());
    EXPECT_EQ(e.getStatus(), E::kScheduled);
    EXPECT_EQ(e.getBusinessViewId(), s->getDIRId().toString());
    EXPECT_EQ(e.getScheduleId(), daily->getDIRId().toString());
    EXPECT_EQ(e.getReschedule(), 1) << "a daily schedule is followed up when its run starts";
    EXPECT_EQ(e.getProcessName().toAscii(), "P");
    EXPECT_EQ(e.getTargetTableID(), table->getDIRId().toString());
    EXPECT_EQ(e.getTargetIRName().toAscii(), "WHDB");
    EXPECT_EQ(e.getTargetIRQMDName().toAscii(), "WH FULL");
    EXPECT_EQ(e.getTargetIRType(), IR_SDBTYPE_NQW);
    EXPECT_EQ(e.getSourceIRName().toAscii(), "") << "a step without source";
    EXPECT_EQ(e.getSourceIRType(), 0);
    EXPECT_EQ(e.getBVType(), 2);
    EXPECT_EQ(e.getStepGroupType(), 5);
    EXPECT_THAT(announced(), ElementsAre(E::kScheduled));
}

TEST_F(ActivateBVJob, AFailurePartWayLeavesTheStepInTestWithNoneOfItsEditions) {
    // The second schedule's end date has passed: its next run cannot be had.
    auto s = stepIn("HALF", "Test");
    (void)scheduleOf(*s, kDailyAt8);
    // The end date 2025-01-14 is the day before the test's today. This schedule comes second, so
    // the 08:00 edition already exists when the failure strikes and has to be taken back.
    auto ended = scheduleOf(*s, {.type = BVSchedule::daily, .hour = 9, .endDate = "2025-01-14"});
    const ZQRC rc = activate("HALF");
    // The primary code names the activation as a whole, the secondary one the step inside it that
    // failed.
    EXPECT_EQ(rc.GetCode(), srvcode::kStepEditionsNotScheduled);
    EXPECT_EQ(rc.GetSecondaryCode(), srvcode::kNextRunNotCalculated);
    EXPECT_EQ(statusOf("HALF"), BusinessView::Test);
    EXPECT_THAT(scheduledOf("HALF"), IsEmpty());
    EXPECT_EQ(editions("businessview = 'HALF'"), 0) << "the first schedule's edition was deleted again";
    // The table and the scheduler are checked separately, because an edition still held after its
    // row is gone would not show in the row count.
    EXPECT_THAT(heldBySchedulerOf("HALF"), IsEmpty());
    // The first edition had been announced before the failure, so its removal is announced as
    // well.
    EXPECT_THAT(announced(), ElementsAre(E::kScheduled, E::kDeleted));
    const std::vector<int> codes = failures();
    const auto inner = std::find(codes.begin(), codes.end(), srvcode::kNextRunNotCalculated);
    const auto outer = std::find(codes.begin(), codes.end(), srvcode::kStepEditionsNotScheduled);
    // Both searches must have found something before the positions are compared: if the outer code
    // were missing, its iterator would be the end and the inner one would still lie before it.
    EXPECT_TRUE(inner != codes.end() && outer != codes.end() && inner < outer)
        << "the failure inside the loop, then 7015: " << testing::PrintToString(codes);

    // Without the ended schedule a second activation schedules each run once.
    exec("DELETE FROM " + table("relationship") + " WHERE target_rztid = '" + ended->getDIRId().getValue() + "'");
    // Ends the test's own transaction before the job runs, so that a rollback in the job could not
    // undo the deleted relationship.
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(activate("HALF"), 0);
    // An edition left over from the failed activation would show here as a second 08:00 run.
    EXPECT_EQ(runTimes("HALF"), std::vector<long>{static_cast<long>(tomorrowAt(8).get_Stamp())});
    EXPECT_EQ(statusOf("HALF"), BusinessView::Production);
}

// Two points of failure for one edition: in NOINSERT its row cannot be written at all, in NOUPDATE
// the row is there but the update that follows is refused. The primary code is the same for both;
// the secondary code tells them apart.
TEST_F(ActivateBVJob, AnEditionThatCannotBeStoredOrScheduledIsReportedAndUndone) {
    struct Case {
        const char* name;
        bool refuseInsert;  // else the Schedule's update is refused
        int inner;
    };
    for (const Case& c : {Case{"NOINSERT", true, srvcode::kJobEditionNotStored},
                          Case{"NOUPDATE", false, srvcode::kEditionNotScheduled}}) {
        auto s = stepIn(c.name, "Test");
        (void)scheduleOf(*s, kDailyAt8);
        // Set only after the step and its schedule are stored, and limited to editions of this
        // step by the businessview column.
        ASSERT_EQ(c.refuseInsert ? db.refuseInserts("edition", "businessview", c.name)
                                 : db.refuseUpdates("edition", "businessview", c.name),
                  0);
        const ZQRC rc = activate(c.name);
        EXPECT_EQ(rc.GetCode(), srvcode::kStepEditionsNotScheduled) << c.name;
        EXPECT_EQ(rc.GetSecondaryCode(), c.inner) << c.name;
        EXPECT_EQ(statusOf(c.name), BusinessView::Test) << c.name;
        ASSERT_EQ(db.stopRefusing("edition"), 0);
        // In NOUPDATE the insert had succeeded, so a count of 0 means that the job itself removed
        // the row.
        EXPECT_EQ(editions("businessview = '" + std::string(c.name) + "'"), 0) << c.name << ": no row stays";
        EXPECT_THAT(heldBySchedulerOf(c.name), IsEmpty()) << c.name;
    }
}

// The step has no schedule, so no edition can fail first and the refused update of the step itself
// decides the result. Its code comes back as the primary one, not wrapped in the code for
// unscheduled editions.
TEST_F(ActivateBVJob, AStepThatCannotBeStoredStaysInTestWithItsStatusRolledBack) {
    auto s = stepIn("LOCKED", "Test");
    ASSERT_EQ(db.refuseUpdates("businessview", "LOCKED"), 0);
    const ZQRC rc = activate("LOCKED");
    EXPECT_EQ(rc.GetCode(), srvcode::kStepNotStored);
    ASSERT_EQ(db.stopRefusing("businessview"), 0);
    EXPECT_EQ(statusOf("LOCKED"), BusinessView::Test);
}

// Refusals before the job starts: the step's status as token 1, the short name as token 2.
TEST_F(ActivateBVJobAndSuspendBVJob, AStepInAnotherStatusIsRefusedWithItsStatus) {
    struct Case {
        const char* status;
        bool activation;
        int code;
        const char* token;
    };
    const std::vector<Case> cases = {
        {"Development", true, srvcode::kActivateNotInTest, "1"},
        {"Production", true, srvcode::kActivateNotInTest, "3"},
        {"Development", false, srvcode::kSuspendNotInProduction, "1"},
        {"Test", false, srvcode::kSuspendNotInProduction, "2"},
    };
    int made = 0;
    for (const Case& c : cases) {
        // A new name for each case, REFUSED1 to REFUSED4, keeps the editions of one case out of
        // the checks of the next.
        const std::string name = "REFUSED" + std::to_string(++made);
        auto s = stepIn(name.c_str(), c.status);
        (void)scheduleOf(*s, kDailyAt8);
        (void)reports();
        const ZQRC rc = c.activation ? activate(name.c_str()) : suspend(name.c_str());
        EXPECT_EQ(rc.GetCode(), c.code) << name;
        const std::vector<ZQLogMessage> sent = reports();
        ASSERT_EQ(sent.size(), 1u) << name;
        // Tokens are counted from 0 here, so token(0) is the message's token 1. The values show
        // the statuses as numbers: Development 1, Test 2, Production 3.
        EXPECT_EQ(sent[0].GetRC().token(0).toAscii(), c.token) << name;
        EXPECT_EQ(sent[0].GetRC().token(1).toAscii(), c.activation ? "ActBusViewSched" : "SuspBusViewSch");
        EXPECT_THAT(scheduledOf(name), IsEmpty()) << name;
    }
    // A name without a step fails at the reading, before any status could be compared, and does so
    // for both jobs.
    const ZQRC unknown = activate("NOSUCHSTEP");
    EXPECT_EQ(unknown.GetCode(), srvcode::kStepNotRead);
    EXPECT_EQ(suspend("NOSUCHSTEP").GetCode(), srvcode::kStepNotRead);
}

TEST_F(ActivateBVJobAndSuspendBVJob, ConflictsWithRunningJobsOfTheSameStep) {
    struct Case {
        bool activation;
        int runningKind;
        const char* runningStep;
        int code;
    };
    // The outcome depends on which job asks: a running drop of the target table stops an
    // activation but not a suspension, and activation and suspension do not stop each other. Step
    // names are compared exactly, so "c" is another step than "C".
    const std::vector<Case> cases = {
        {true, 6, "C", srvcode::kSameJobRunning},     // another activation
        {true, 9, "C", srvcode::kWaitsOutConflict},   // a drop of its target table
        {true, 6, "c", 0},                             // the names differ in case
        {true, 7, "C", 0},                             // a suspension
        {true, 5, "C", 0},                             // a promotion
        {false, 7, "C", srvcode::kSameJobRunning},    // another suspension
        {false, 9, "C", 0},                            // a drop of its target table
        {false, 6, "C", 0},                            // an activation
    };
    auto s = stepIn("C", "Test");
    for (const Case& c : cases) {
        // All cases share one step, so its status is set to the one the job accepts, Test for an
        // activation and Production for a suspension; otherwise a refusal for the status could
        // take the place of the conflict's result.
        exec("UPDATE " + table("businessview") + " SET status = '" + (c.activation ? "Test" : "Production") +
             "' WHERE name = 'C'");
        ASSERT_EQ(db.connection().commit(), 0);
        // The number 42 and the name "Other" are recognisable values that must come back as tokens
        // 2 and 3 of the conflict report.
        RunningJob running(c.runningKind, c.runningStep, 42, "Other");
        runAlongside(running);
        (void)reports();
        std::unique_ptr<ZQabsJob> job;
        if (c.activation)
            job = std::make_unique<ZQActivateBVJob>(ZQAddress(), "C", nullptr);
        else
            job = std::make_unique<ZQSuspendBVJob>(ZQAddress(), "C", nullptr);
        // Only the validation is called, so no case schedules or deletes editions and the step can
        // serve the next one.
        const ZQRC rc = job->Validate();
        const std::string label = std::string(c.activation ? "activation" : "suspension") + " beside kind " +
                                  std::to_string(c.runningKind) + " on " + c.runningStep;
        EXPECT_EQ(rc.GetCode(), c.code) << label;
        if (c.code == srvcode::kWaitsOutConflict) {
            const std::vector<ZQLogMessage> sent = reports();
            ASSERT_EQ(sent.size(), 1u);
            const ZQRC& r = sent[0].GetRC();
            EXPECT_EQ(r.token(0).toAscii(), "ActBusViewSched");
            EXPECT_EQ(r.token(1).toAscii(), "C");
            EXPECT_EQ(r.token(2).toAscii(), "42");
            EXPECT_EQ(r.token(3).toAscii(), "Other");
            EXPECT_EQ(r.GetMethodName().toAscii(), "ZQActivateBVJob::CheckConflict");
        }
        // Each case must start without the previous job: the drop on "C" of the second case, if
        // still running, would give the third a conflict where 0 is expected.
        endRunning();
    }
}

TEST_F(SuspendBVJob, TheStepsScheduledEditionsGoAndTheStepReturnsToTest) {
    auto s = stepIn("SUSP", "Test");
    (void)scheduleOf(*s, kDailyAt8);
    (void)scheduleOf(*s, kDailyAt9);
    ASSERT_EQ(activate("SUSP"), 0);
    ASSERT_EQ(scheduledOf("SUSP").size(), 2u);
    // A finished edition of the same step, stored beside the two scheduled ones, shows that the
    // suspension chooses by status and not just by step.
    const E done = stored(s.get(), {.status = E::kSuccessful});
    (void)announced();

    EXPECT_EQ(suspend("SUSP"), 0);
    EXPECT_EQ(statusOf("SUSP"), BusinessView::Test);
    EXPECT_THAT(scheduledOf("SUSP"), IsEmpty());
    EXPECT_THAT(heldBySchedulerOf("SUSP"), IsEmpty());
    // One deletion for each of the two scheduled editions and none for the completed one; the
    // announcements of the activation were taken out before the suspension.
    EXPECT_THAT(announced(), ElementsAre(E::kDeleted, E::kDeleted));
    EXPECT_EQ(row(done.getEditionNumber()).getStatus(), E::kSuccessful) << "a completed edition stays";

    // A step in production without scheduled editions.
    exec("UPDATE " + table("businessview") + " SET status = 'Production' WHERE name = 'SUSP'");
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(suspend("SUSP"), 0);
    EXPECT_EQ(statusOf("SUSP"), BusinessView::Test);
}

}  // namespace
