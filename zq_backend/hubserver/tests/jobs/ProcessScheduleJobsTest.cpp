// The process schedule jobs on a control database, the clock standing on a
// Wednesday at 10:00: activation replaces the process's scheduled editions
// by one process edition per schedule whose next run lies ahead (equal runs
// each give one), returning the first failure; deactivation deletes them;
// the refusal of an unknown process and the conflicts between the two.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZQActivateProcessJob.h"
#include "ZQDeactivateProcessJob.h"
#include "servercodes.h"
#include "stepjobtesting.h"

namespace {

using E = ZQBusinessEdition;
using stepjobtest::RunningJob;
using stepjobtest::ScheduleSpec;
using testing::ElementsAre;
using testing::IsEmpty;

// Each test runs a job to its end, or only validates it, and then reads back the editions, the
// reports and the announcements, so the stored state is checked as well as the returned code.
class ProcessScheduleJobs : public stepjobtest::StepJobDatabase {
protected:
    static ZQRC activate(const char* name) {
        ZQActivateProcessJob job(ZQAddress(), name, nullptr);
        return run(job);
    }
    static ZQRC deactivate(const char* name) {
        ZQDeactivateProcessJob job(ZQAddress(), name, nullptr);
        return run(job);
    }
    // Reduces the process's scheduled editions to their schedule stamps, so that a whole
    // activation can be compared with one list. Equal stamps stay as separate entries, which the
    // EQUALRUNS case depends on.
    std::vector<long> runTimes(const char* name) {
        std::vector<long> times;
        for (const E& e : scheduledOf(name, true)) times.push_back(static_cast<long>(e.getScheduleTS().get_Stamp()));
        return times;
    }
    // A scheduled process edition of an earlier activation.
    E earlier(const Process& p) { return stored(nullptr, {.status = E::kScheduled, .scheduledIn = 7200}, nullptr, &p); }
};

// No hour is given, so this relies on the default of ScheduleSpec: the first test expects its run
// at tomorrowAt(8). With the clock at 10:00, today's runs at 8 and at 9 are both over, so the next
// ones fall on tomorrow.
constexpr ScheduleSpec kDailyAt8 = {.type = BVSchedule::daily};
constexpr ScheduleSpec kDailyAt9 = {.type = BVSchedule::daily, .hour = 9};
// A single date that the clock has passed. It yields no edition and the activation still returns
// 0, unlike kDailyEnded, whose missing next run counts as a failure.
constexpr ScheduleSpec kOncePast = {.type = BVSchedule::selectDates, .year = 2024, .month = 6, .day = 1};
constexpr ScheduleSpec kDailyEnded = {.type = BVSchedule::daily, .endDate = "2025-01-14"};

TEST_F(ProcessScheduleJobs, ActivationReplacesTheScheduledEditionsByOnePerFutureRun) {
    const long at8 = static_cast<long>(tomorrowAt(8).get_Stamp());
    const long at9 = static_cast<long>(tomorrowAt(9).get_Stamp());
    struct Case {
        const char* name;
        std::vector<ScheduleSpec> schedules;
        std::vector<long> runs;
    };
    // NONE shows that the earlier edition goes even when nothing replaces it. In FUTUREANDPAST two
    // schedules give one run, {at9}, and in EQUALRUNS two like schedules give {at8, at8}, not a
    // single entry.
    const std::vector<Case> cases = {
        {"NONE", {}, {}},
        {"FUTUREANDPAST", {kOncePast, kDailyAt9}, {at9}},
        {"EQUALRUNS", {kDailyAt8, kDailyAt8}, {at8, at8}},
    };
    for (const Case& c : cases) {
        auto p = process(c.name);
        for (const ScheduleSpec& spec : c.schedules) (void)scheduleOf(*p, spec);
        // Both editions exist before the activation: the scheduled one must go and the successful
        // one must stay. Their numbers are kept because the name alone cannot tell an old edition
        // from a new one.
        const E before = earlier(*p);
        const E completed = stored(nullptr, {.status = E::kSuccessful}, nullptr, p.get());
        EXPECT_EQ(activate(c.name), 0) << c.name;
        EXPECT_EQ(runTimes(c.name), c.runs) << c.name;
        // For NONE this loop has nothing to visit; there the empty list of run times above is what
        // proves that the earlier edition is gone.
        for (const E& e : scheduledOf(c.name, true)) {
            EXPECT_NE(e.getEditionNumber(), before.getEditionNumber()) << c.name << ": the earlier edition is gone";
            EXPECT_EQ(e.getStepGroupType(), E::kProcessStepGroupType);
            EXPECT_EQ(e.getSourceIRType(), 0);
            EXPECT_EQ(e.getTargetIRType(), 0);
        }
        // The scheduler has to hold as many editions as the database has, here 0, 1 and 2 for the
        // three cases. A replaced edition still held, or a new one not handed over, would upset
        // the count.
        EXPECT_EQ(heldBySchedulerOf(c.name).size(), c.runs.size()) << c.name;
        EXPECT_EQ(row(completed.getEditionNumber()).getStatus(), E::kSuccessful) << c.name;
    }
    EXPECT_THAT(failures(), IsEmpty());
}

TEST_F(ProcessScheduleJobs, ActivationGoesOnPastAFailureAndReturnsTheFirstOne) {
    // The first schedule in the process's order has ended: no next run (a
    // failure without a report of its own); the second gives one.
    auto p = process("ENDED");
    (void)scheduleOf(*p, kDailyEnded);
    (void)scheduleOf(*p, kDailyAt9);
    // The code belongs to kDailyEnded, the first schedule. Returning the last result instead would
    // give 0, since kDailyAt9 succeeds after it.
    EXPECT_EQ(activate("ENDED").GetCode(), 3104) << "a later success does not hide it";
    EXPECT_EQ(runTimes("ENDED"), std::vector<long>{static_cast<long>(tomorrowAt(9).get_Stamp())});
    EXPECT_THAT(failures(), ElementsAre(srvcode::kJobRunFailed)) << "only the job frame's report";

    // Editions that cannot be scheduled: 7065 with the process's name.
    auto q = process("REFUSED");
    (void)scheduleOf(*q, kDailyAt8);
    // Updates are refused but inserts are not, so the edition's row can be stored and the failure
    // comes afterwards. That is why the report below carries an edition number although no
    // scheduled edition is left.
    ASSERT_EQ(db.refuseUpdates("edition", "processname", "REFUSED"), 0);
    (void)reports();
    EXPECT_EQ(activate("REFUSED").GetCode(), srvcode::kProcessEditionNotScheduled);
    ASSERT_EQ(db.stopRefusing("edition"), 0);
    bool named = false;
    // The report is searched by its code, not by its position, because the job frame can add a
    // report of its own.
    for (const ZQLogMessage& m : reports())
        if (m.GetRC().GetCode() == srvcode::kProcessEditionNotScheduled) {
            named = true;
            EXPECT_EQ(m.GetRC().token(0).toAscii(), "REFUSED");
            EXPECT_GT(m.GetBENumber(), 0u) << "the edition was stored";
        }
    // Without this check the expectations inside the loop would pass unseen if no such report had
    // come.
    EXPECT_TRUE(named);
    EXPECT_THAT(scheduledOf("REFUSED", true), IsEmpty());
}

TEST_F(ProcessScheduleJobs, DeactivationDeletesOnlyTheScheduledEditions) {
    auto p = process("OFF");
    const E scheduled = earlier(*p);
    const E completed = stored(nullptr, {.status = E::kSuccessful}, nullptr, p.get());
    (void)announced();
    EXPECT_EQ(deactivate("OFF"), 0);
    EXPECT_THAT(scheduledOf("OFF", true), IsEmpty());
    // The row is looked up by its number too: an edition that had merely changed its status would
    // also be missing from the scheduled ones.
    EXPECT_EQ(editions("editionnumber = " + std::to_string(scheduled.getEditionNumber())), 0);
    EXPECT_EQ(row(completed.getEditionNumber()).getStatus(), E::kSuccessful);
    // Announcements from storing the two editions were discarded before the run, so the single
    // deletion here is the job's own; the completed edition adds none.
    EXPECT_THAT(announced(), ElementsAre(E::kDeleted));
    EXPECT_EQ(deactivate("OFF"), 0) << "a process without scheduled editions";

    // A deletion that fails names the method as the deactivation spells it.
    (void)earlier(*p);
    // The edition just stored gives the refusal something to act on. With none left the
    // deactivation would delete nothing and return 0, as it did above.
    ASSERT_EQ(db.refuseDeletes("edition", "processname", "OFF"), 0);
    (void)reports();
    EXPECT_EQ(deactivate("OFF").GetCode(), srvcode::kScheduledNotDeleted);
    ASSERT_EQ(db.stopRefusing("edition"), 0);
    bool named = false;
    for (const ZQLogMessage& m : reports())
        if (m.GetRC().GetCode() == srvcode::kScheduledNotDeleted) {
            named = true;
            EXPECT_EQ(m.GetRC().GetMethodName().toAscii(), "ZQDeactivateProcessJob_Run");
            EXPECT_EQ(m.GetBVName().toAscii(), "OFF");
            EXPECT_EQ(m.GetRC().token(0).toAscii(), "DeactivateProcJob");
        }
    EXPECT_TRUE(named);
}

TEST_F(ProcessScheduleJobs, AnUnknownProcessIsRefusedWithItsName) {
    // Both jobs refuse with the same code, so only the second token, the job's short name, tells
    // which of them reported.
    for (const bool activation : {true, false}) {
        (void)reports();
        const ZQRC rc = activation ? activate("NOSUCHPROCESS") : deactivate("NOSUCHPROCESS");
        EXPECT_EQ(rc.GetCode(), srvcode::kProcessNotRead);
        const ZQLogMessage last = reports().back();
        EXPECT_EQ(last.GetRC().token(0).toAscii(), "NOSUCHPROCESS");
        EXPECT_EQ(last.GetRC().token(1).toAscii(), activation ? "ActProcessScheds" : "DeactivateProcJob");
    }
}

TEST_F(ProcessScheduleJobs, ActivationAndDeactivationOfOneProcessExcludeEachOther) {
    struct Case {
        bool activation;
        int runningKind;
        const char* runningName;
        int code;
    };
    // Kind 31 stands against an activation as the same job and against a deactivation as the
    // excluded one; kind 32 is the reverse. The case with PY shows that the conflict is bound to
    // one process, and kind 33 that not every job on the process blocks.
    const std::vector<Case> cases = {
        {true, 31, "PX", srvcode::kSameProcessJobRunning},
        {true, 32, "PX", srvcode::kProcessJobExcluded},
        {false, 32, "PX", srvcode::kSameProcessJobRunning},
        {false, 31, "PX", srvcode::kProcessJobExcluded},
        {true, 31, "PY", 0},
        {true, 33, "PX", 0},  // a run of the process
    };
    auto p = process("PX");
    for (const Case& c : cases) {
        // The running job is a local of the loop body, so it must be taken out by endRunning
        // before the iteration ends; otherwise the next case would also meet this one.
        RunningJob running(c.runningKind, c.runningName, 0, "Other");
        runAlongside(running);
        (void)reports();
        std::unique_ptr<ZQabsJob> job;
        if (c.activation)
            job = std::make_unique<ZQActivateProcessJob>(ZQAddress(), "PX", nullptr);
        else
            job = std::make_unique<ZQDeactivateProcessJob>(ZQAddress(), "PX", nullptr);
        const std::string label = std::string(c.activation ? "activation" : "deactivation") + " beside kind " +
                                  std::to_string(c.runningKind) + " of " + c.runningName;
        // The conflict is found by Validate alone, so the job is never run and no edition needs to
        // be prepared for PX.
        EXPECT_EQ(job->Validate().GetCode(), c.code) << label;
        // Only the exclusion is checked by its tokens: the refused job's short name, the process,
        // and "Other", the last argument given to the running job.
        if (c.code == srvcode::kProcessJobExcluded) {
            const ZQRC r = reports().back().GetRC();
            EXPECT_EQ(r.token(0), job->GetShortName()) << label;
            EXPECT_EQ(r.token(1).toAscii(), "PX") << label;
            EXPECT_EQ(r.token(2).toAscii(), "Other") << label;
        }
        endRunning();
    }
}

}  // namespace
