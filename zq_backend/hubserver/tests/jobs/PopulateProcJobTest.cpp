// The populate-process job against a recording kernel at the kernel's
// address: its validation, the root steps it enters and requests, its wait
// on the process table (the test plays the step jobs), and how a run ends:
// success, a failed step, no root step, requests that cannot be sent, a
// failed job lock, a server shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "processjobtesting.h"
#include "servercodes.h"

namespace {

using proctest::ProcessRunDatabase;
using Names = std::vector<std::string>;
using Requests = std::vector<KernelPort::Request>;

Names namesOf(const Requests& requests) {
    Names names;
    for (const auto& r : requests) names.push_back(r.name);
    std::sort(names.begin(), names.end());
    return names;
}

class PopulateProcJob : public ProcessRunDatabase {
protected:
    // P: root steps S1 and S2 in production, S3 (in production) started by
    // S2, S4 in test; Q follows P on success, R on failure; notification
    // steps N1 (success), N2 (failure), N3 (both).
    Process& shapeP() {
        Process& p = runProcess("P");
        member("S1", p);
        BusinessView& s2 = member("S2", p);
        cascade(s2, member("S3", p));
        member("S4", p, "Test");
        cascade(p, runProcess("Q"), true, false);
        cascade(p, runProcess("R"), false, true);
        notification("N1", p, true, false);
        notification("N2", p, false, true);
        notification("N3", p, true, true);
        return p;
    }
};

TEST_F(PopulateProcJob, RunsTheRootStepsInProductionAsStepsOfTheProcessEdition) {
    shapeP();
    ASSERT_EQ(start("P"), 0);
    const int e = newestEdition("P");
    ASSERT_GT(e, 0);
    const Requests roots = requestsOf(POPULATE_BV, 2);
    EXPECT_EQ(namesOf(roots), (Names{"S1", "S2"})) << "S3 is started by S2, S4 is not in production";
    for (const auto& r : roots) {
        EXPECT_EQ(r.edition, 0) << r.name;
        EXPECT_EQ(r.parentId, "") << r.name;
        EXPECT_EQ(r.parentEdition, e) << r.name;
        EXPECT_EQ(r.processStepEdition, e) << r.name;
        EXPECT_EQ(r.replyNeeded, 0) << r.name;
    }
    EXPECT_EQ(editionColumn(e, "status"), ZQBusinessEdition::kPopulating);
    EXPECT_EQ(editionColumn(e, "editionprocess"), 0);
    EXPECT_EQ(processEditions("P"), 1);
    EXPECT_TRUE(inProcessTable("P"));

    endStep("P", "S1", 1);
    EXPECT_EQ(requester->answer(300), std::nullopt) << "S2 has not ended";
    endStep("P", "S2", 1);
    EXPECT_EQ(answerCode(), 0);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(editionColumn(e, "status"), ZQBusinessEdition::kSuccessful);
    EXPECT_FALSE(inProcessTable("P"));
    EXPECT_EQ(namesOf(requestsOf(POPULATE_PROCESS, 1)), Names{"Q"});
    EXPECT_EQ(namesOf(requestsOf(POPULATE_BV, 4)), (Names{"N1", "N3", "S1", "S2"}));
}

// How the run ends by what its steps did.
struct Outcome {
    const char* name;
    int s1, s2;  // the steps' process-table status: 1 success, 2 failure
    int answer;
    int status;
    Names processes;
    Names notifications;
};

void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }

class PopulateProcJobOutcome : public PopulateProcJob, public testing::WithParamInterface<Outcome> {};

TEST_P(PopulateProcJobOutcome, EndsTheEditionStartsTheCascadesAndNotifiesByOutcome) {
    const Outcome& o = GetParam();
    shapeP();
    ASSERT_EQ(start("P"), 0);
    const int e = newestEdition("P");
    (void)requestsOf(POPULATE_BV, 2);
    endStep("P", "S1", o.s1);
    endStep("P", "S2", o.s2);
    EXPECT_EQ(answerCode(), o.answer);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(editionColumn(e, "status"), o.status);
    EXPECT_EQ(namesOf(requestsOf(POPULATE_PROCESS, o.processes.size())), o.processes);
    Requests notified = requestsOf(POPULATE_BV, 2 + o.notifications.size());
    std::erase_if(notified, [](const auto& r) { return r.name[0] == 'S'; });
    EXPECT_EQ(namesOf(notified), o.notifications);
    for (const auto& r : notified) {
        EXPECT_EQ(r.parentEdition, e) << r.name;
        EXPECT_EQ(r.processStepEdition, 0) << r.name << " runs outside the process";
    }
    EXPECT_FALSE(inProcessTable("P"));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PopulateProcJobOutcome,
    testing::Values(Outcome{"success", 1, 1, 0, ZQBusinessEdition::kSuccessful, {"Q"}, {"N1", "N3"}},
                    Outcome{"oneFailed", 2, 1, srvcode::kProcessRunFailed, ZQBusinessEdition::kFailed, {"R"},
                            {"N2", "N3"}},
                    Outcome{"bothFailed", 2, 2, srvcode::kProcessRunFailed, ZQBusinessEdition::kFailed, {"R"},
                            {"N2", "N3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Validation refusals: the code, and the process editions left afterwards
// (as status per edition row, in number order).
TEST_F(PopulateProcJob, ValidationRefusesWhatCannotRun) {
    shapeP();
    runProcess("IDLE", false);
    const ZQBusinessEdition populating =
        servertest::storeEdition(nullptr, {.status = ZQBusinessEdition::kPopulating}, nullptr, &runProcess("BUSY"));
    const ZQBusinessEdition purging =
        servertest::storeEdition(nullptr, {.status = ZQBusinessEdition::kPurging}, nullptr, &runProcess("PURGING"));
    const struct {
        const char* process;
        int edition;
        int code;
        long long editionsAfter;
    } cases[] = {
        {"NONE", 0, srvcode::kProcessNotRead, 0},
        {"IDLE", 0, srvcode::kProcessNotActivated, 0},
        {"P", 999999, srvcode::kEditionNotRead, 0},
        {"BUSY", 0, srvcode::kEditionPopulating, 2},
        {"PURGING", 0, srvcode::kEditionPurging, 2},
    };
    for (const auto& c : cases) {
        auto j = job(c.process, c.edition);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->Validate().GetCode(), c.code) << c.process;
        EXPECT_EQ(processEditions(c.process), c.editionsAfter) << c.process;
        if (c.editionsAfter == 2) {
            EXPECT_EQ(editionColumn(j->getEditionNumber(), "status"), ZQBusinessEdition::kFailed)
                << c.process << ": the refused run's own edition ends failed";
        }
    }
    EXPECT_EQ(editionColumn(populating.getEditionNumber(), "status"), ZQBusinessEdition::kPopulating);
    EXPECT_EQ(editionColumn(purging.getEditionNumber(), "status"), ZQBusinessEdition::kPurging);
    EXPECT_EQ(kernel->requests().size(), 0u);
}

TEST_F(PopulateProcJob, ANewRunMakesAProcessEditionAndADueOneRunsAsItIs) {
    Process& p = shapeP();
    auto fresh = job("P");
    ASSERT_EQ(fresh->Validate(), 0);
    const int e = fresh->getEditionNumber();
    EXPECT_EQ(e, newestEdition("P"));
    EXPECT_EQ(editionColumn(e, "bvtype"), 6);
    EXPECT_EQ(editionColumn(e, "stepgrouptype"), 17);
    EXPECT_EQ(editionColumn(e, "editionprocess"), 0);

    const ZQBusinessEdition due =
        servertest::storeEdition(nullptr, {.status = ZQBusinessEdition::kScheduled}, nullptr, &p);
    auto scheduled = job("P", due.getEditionNumber());
    ASSERT_EQ(scheduled->Validate(), 0);
    EXPECT_EQ(scheduled->getEditionNumber(), due.getEditionNumber());
    EXPECT_EQ(processEditions("P"), 2) << "no edition besides the due one and the first";
}

// Both Validates of two requests sent together run before either Run puts
// its edition in progress: the registered job refuses the second.
TEST_F(PopulateProcJob, ARegisteredRunOfTheProcessRefusesASecond) {
    shapeP();
    auto first = job("P");
    ASSERT_EQ(first->Validate(), 0);
    ASSERT_EQ(ZQJobTable::Instance()->AddJob(first.get()), 0);
    auto second = job("P");
    EXPECT_EQ(second->Validate().GetCode(), srvcode::kEditionPopulating);
    EXPECT_EQ(editionColumn(second->getEditionNumber(), "status"), ZQBusinessEdition::kFailed);
    EXPECT_NE(editionColumn(first->getEditionNumber(), "status"), ZQBusinessEdition::kFailed);
    ASSERT_EQ(ZQJobTable::Instance()->RemoveJob(first.get()), 0);

    auto other = job("Q");
    EXPECT_EQ(other->Validate(), 0) << "another process is no conflict";
}

TEST_F(PopulateProcJob, TwoRunsStartedOneAfterTheOtherRunOneProcess) {
    shapeP();
    ASSERT_EQ(start("P"), 0);
    EXPECT_EQ(start("P").GetCode(), srvcode::kEditionPopulating);
    EXPECT_EQ(namesOf(requestsOf(POPULATE_BV, 2)), (Names{"S1", "S2"}));
    endStep("P", "S1", 1);
    endStep("P", "S2", 1);
    EXPECT_EQ(answerCode(), 0);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(namesOf(requestsOf(POPULATE_BV, 4)), (Names{"N1", "N3", "S1", "S2"})) << "one run's requests only";
}

TEST_F(PopulateProcJob, AProcessWithoutARootStepInProductionCompletesAtOnce) {
    Process& p = runProcess("P");
    member("T1", p, "Test");
    cascade(p, runProcess("Q"), true, false);
    ASSERT_EQ(start("P"), 0);
    EXPECT_EQ(answerCode(), 0);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(editionColumn(newestEdition("P"), "status"), ZQBusinessEdition::kSuccessful);
    EXPECT_EQ(namesOf(requestsOf(POPULATE_PROCESS, 1)), Names{"Q"});
    EXPECT_EQ(namesOf(requestsOf(POPULATE_BV, 0)), Names{});
}

TEST_F(PopulateProcJob, RootStepsThatCannotBeListedAre7083AndEndTheRunAsFailed) {
    shapeP();
    // The root-step query reads the sources' table; nothing else of the run does.
    exec("DROP TABLE " + table("inforesource"));
    ASSERT_EQ(start("P"), 0);
    EXPECT_EQ(answerCode(), srvcode::kRootStepsNotListed);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(editionColumn(newestEdition("P"), "status"), ZQBusinessEdition::kFailed);
    EXPECT_EQ(namesOf(requestsOf(POPULATE_PROCESS, 1)), Names{"R"});
    EXPECT_EQ(namesOf(requestsOf(POPULATE_BV, 2)), (Names{"N2", "N3"})) << "no root step";
    const std::vector<int> codes = reported();
    EXPECT_NE(std::find(codes.begin(), codes.end(), srvcode::kRootStepsNotListed), codes.end());
}

TEST_F(PopulateProcJob, RootRequestsThatCannotBeSentEndTheRunAtOnceAsFailed) {
    shapeP();
    kernel.reset();  // nobody listens at the kernel's port now
    ASSERT_EQ(start("P"), 0);
    EXPECT_EQ(answerCode(), srvcode::kProcessRunFailed);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(editionColumn(newestEdition("P"), "status"), ZQBusinessEdition::kFailed);
    EXPECT_FALSE(inProcessTable("P"));
}

TEST_F(PopulateProcJob, AServerShutdownEndsTheWaitAsACancelledRun) {
    shapeP();
    ASSERT_EQ(start("P"), 0);
    (void)requestsOf(POPULATE_BV, 2);
    (void)ZQKernel::Instance()->Shutdown();
    EXPECT_EQ(answerCode(), srvcode::kEditionCancelled);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(editionColumn(newestEdition("P"), "status"), ZQBusinessEdition::kFailed);
    EXPECT_EQ(namesOf(requestsOf(POPULATE_PROCESS, 0)), Names{}) << "a cancelled run starts no cascade";
    EXPECT_EQ(namesOf(requestsOf(POPULATE_BV, 3)), (Names{"N3", "S1", "S2"}));
}

// A step end recorded just before the job clears the event (after it would
// have read the state in the other order) is not lost.
TEST_F(PopulateProcJob, AStepEndAtTheClearingOfTheEventIsNotLost) {
    Process& p = runProcess("P");
    member("S1", p);
    ASSERT_EQ(db.connection().commit(), 0);
    proctest::ProcessRunFactory factory("P");
    std::atomic<bool> armed{false}, fired{false};
    factory.onReset = [&] {
        if (armed.load() && !fired.exchange(true)) endStep("P", "S1", 1);
    };
    zqtest::ReplacedFactory replaced(factory);
    auto j = job("P");
    ASSERT_EQ(j->Validate(), 0);
    armed = true;
    std::unique_ptr<ZQabsJob> running = std::move(j);
    ASSERT_EQ(ZQKernel::Instance()->StartJob(running), 0);
    const int code = answerCode(5000);
    if (code == -1) endStep("P", "S1", 1);  // frees the job that lost the end, so that the test can fail cleanly
    EXPECT_EQ(code, 0) << "the run lost the step's end";
    EXPECT_TRUE(fired.load());
    ASSERT_TRUE(jobsEnded());
}

// A job lock that fails ends the wait at once and completes the process
// with what was read: nothing yet, so successful; the requester hears 7070.
TEST_F(PopulateProcJob, AFailingJobLockEndsTheWaitAndTheRunWith7070) {
    const struct {
        const char* name;
        bool failAcquire, failRelease;
    } cases[] = {{"acquire", true, false}, {"release", false, true}};
    Process& p = runProcess("P");
    member("S1", p);
    for (const auto& c : cases) {
        ASSERT_EQ(db.connection().commit(), 0);
        proctest::ProcessRunFactory factory("P");
        factory.failAcquire = c.failAcquire;
        factory.failRelease = c.failRelease;
        zqtest::ReplacedFactory replaced(factory);
        ASSERT_EQ(start("P"), 0) << c.name;
        EXPECT_EQ(answerCode(), srvcode::kProcessRunFailed) << c.name;
        ASSERT_TRUE(jobsEnded()) << c.name;
        EXPECT_EQ(editionColumn(newestEdition("P"), "status"), ZQBusinessEdition::kSuccessful) << c.name;
        EXPECT_FALSE(inProcessTable("P")) << c.name;
    }
}

}  // namespace
