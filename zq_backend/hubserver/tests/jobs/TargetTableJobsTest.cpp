// The jobs that demote a step, alter its target table (or a table by id),
// add and remove its aliases, issue its grants again and delete its
// replication subscription: their refusals and conflicts as tables of cases
// on the control database, and through our agent on a scratch database of
// the back end under test the table dropped (or kept for another step), the
// step in development without editions or statistics row, views made and
// dropped, the alteration recorded only after the agent's success, and the
// failures that leave the step as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "ZQAddAliasJob.h"
#include "ZQabsBVCommandList.h"
#include "ZQAlterBVJob.h"
#include "ZQAlterTableJob.h"
#include "ZQDeleteJRSubscriptionJob.h"
#include "ZQDispatcher.h"
#include "ZQGrantJob.h"
#include "ZQPurgeBVJob.h"
#include "ZQRemoveAliasJob.h"
#include "commandcodes.h"
#include "loggerstandin.h"
#include "promotedstep.h"
#include "queries.h"
#include "servercodes.h"
#include "stepjobtesting.h"

namespace {

using Kind = ScratchAgentDatabases::Kind;
using stepjobtest::RunningJob;

// --- refusals and conflicts --------------------------------------------------------------------

class TargetJobRefusals : public stepjobtest::StepJobDatabase {
protected:
    using Maker = std::function<std::unique_ptr<ZQabsJob>(const std::string& step)>;
    // One row of a refusal table. The defaults describe an accepted job with nothing running
    // beside it, so {"nothing runs", "Test"} expects code 0 and checks no report.
    struct Case {
        const char* label;
        // With a null status no step is created, yet the job is still given the name, so Validate
        // meets a step that is not there.
        const char* status;  // nullptr: no such step
        int runningKind = -1;  // -1: nothing runs
        int code = 0;
        // Compared with the last report from its first token on. A shorter list leaves the later
        // tokens unchecked, and an empty one skips the report altogether.
        std::vector<std::string> tokens = {};  // the first ones of the report
        bool targetTable = true;
        bool runningOnOtherStep = false;
    };

    // Each case on a step of its own: the job's Validate, with the running
    // job (edition 4, short name "RunningJob") in the job table.
    void expectRefusals(const Maker& make, const std::vector<Case>& cases) {
        // The whole table runs inside one test on one database. Each round therefore takes a new
        // step name and ends with endRunning(), so that neither a step nor a running job of one
        // case decides the next.
        for (const Case& c : cases) {
            const std::string name = "REFUSE" + std::to_string(++made);
            if (c.status) (void)stepIn(name.c_str(), c.status, nullptr, c.targetTable);
            // A job running on "ANOTHER" shows that the conflict is looked up per step: the same
            // kind that refuses the job on its own step must let it through here.
            const std::string runningName = c.runningOnOtherStep ? "ANOTHER" : name;
            RunningJob running(c.runningKind, runningName.c_str(), 4);
            if (c.runningKind >= 0) runAlongside(running);
            (void)reports();
            // The reports so far have just been read and dropped, so the ones read after Validate
            // belong to this case and not to its preparation.
            const std::unique_ptr<ZQabsJob> job = make(name);
            const ZQRC rc = job->Validate();
            EXPECT_EQ(rc.GetCode(), c.code) << c.label;
            if (!c.tokens.empty()) {
                const std::vector<ZQLogMessage> sent = reports();
                ASSERT_FALSE(sent.empty()) << c.label;
                for (std::size_t i = 0; i < c.tokens.size(); ++i) {
                    // The table is written before the step's name exists, so "<step>" stands in
                    // for it. In the fifth case of a fresh fixture made is 5 and the token must
                    // read REFUSE5.
                    const std::string expected = c.tokens[i] == "<step>" ? name : c.tokens[i];
                    // token() counts from 0 while the failure text counts from 1: i = 1 is shown
                    // as token 2.
                    EXPECT_EQ(sent.back().GetRC().token(static_cast<int>(i)).toAscii(), expected)
                        << c.label << ", token " << i + 1;
                }
            }
            endRunning();
        }
    }
    // Goes on counting across several calls of expectRefusals in one test, and starts at 0 again
    // in the next test, which gets a new fixture object.
    int made = 0;
};

// Fits TargetJobRefusals::Maker for the jobs that are made from a step name alone. The table of
// cases can so build its job once the name of the step is known.
template <class Job>
std::unique_ptr<ZQabsJob> stepJob(const std::string& step) {
    return std::make_unique<Job>(ZQAddress(), ZQSTRING(step), nullptr);
}
// The same for jobs that also take an alias. It is V1 throughout, and expectRefusals records no
// such alias: these cases depend on the step's status and existence only.
template <class Job>
std::unique_ptr<ZQabsJob> aliasJob(const std::string& step) {
    return std::make_unique<Job>(ZQAddress(), ZQSTRING(step), u"V1", nullptr);
}

// Adds nothing to its base; it only gives the tests of this job a suite name of their own.
class PurgeBVJobRefusals : public TargetJobRefusals {};

// Shows both kinds of conflict. A running job of the same kind (9) on the step gives
// kSameJobRunning, one of another kind (0, a population) gives kWaitsOutConflict, and neither
// counts unless it belongs to this step.
TEST_F(PurgeBVJobRefusals, OnlyAStepInTestWithNoOtherJobOfItsOwnIsDemoted) {
    const char* me = "DrpBusViewTbl";
    // The population's report carries four tokens: the job's short name, the step, then edition 4
    // and "RunningJob" from the running job. The case without a target table expects the same
    // conflict, so the check must not depend on a table being there.
    expectRefusals(stepJob<ZQPurgeBVJob>,
                   {
                       {"development", "Development", -1, srvcode::kDemoteNotInTest, {"1", me}},
                       {"production", "Production", -1, srvcode::kDemoteNotInTest, {"3", me}},
                       {"no such step", nullptr, -1, srvcode::kStepNotRead, {me}},
                       {"a second demotion", "Test", 9, srvcode::kSameJobRunning, {me}},
                       {"a population of the step", "Test", 0, srvcode::kWaitsOutConflict, {me, "<step>", "4", "RunningJob"}},
                       {"a population, no target table", "Test", 0, srvcode::kWaitsOutConflict, {me}, false},
                       {"a demotion of another step", "Test", 9, 0, {}, true, true},
                       {"nothing runs", "Test"},
                   });
}

class AlterJobsRefusals : public TargetJobRefusals {};

// The alteration is more permissive than the demotion. Only its own kind, 16, on the same step
// refuses it; a population may go on beside it, and so may a table alteration (25) that happens to
// run under the same name.
TEST_F(AlterJobsRefusals, AStepIsAlteredInTestAndOnlyASecondAlterationOfItKeepsItOut) {
    const char* me = "AltBusViewTbl";
    expectRefusals(stepJob<ZQAlterBVJob>,
                   {
                       {"development", "Development", -1, srvcode::kAlterNotInTest, {"1", me}},
                       {"production", "Production", -1, srvcode::kAlterNotInTest, {"3", me}},
                       {"no such step", nullptr, -1, srvcode::kStepNotRead, {me}},
                       {"a second alteration", "Test", 16, srvcode::kSameJobRunning, {me}},
                       {"a table alteration of the same name", "Test", 25, 0},
                       {"a population", "Test", 0, 0},
                   });
}

// This job is named by the id of a table, not by a step, so it cannot use expectRefusals, which
// makes steps and passes their names.
TEST_F(AlterJobsRefusals, ATableIsReadByItsIdAndOnlyASecondAlterationOfItKeepsItOut) {
    (void)stepIn("OWNER", "Test", nullptr, true);
    // The table that the stepIn call just before has made is the last one in the list.
    const std::string id = targetTables.back()->getDIRId().toString().toAscii();
    const auto tableJob = [](const std::string& name) {
        return std::make_unique<ZQAlterTableJob>(ZQAddress(), ZQSTRING(name), nullptr);
    };
    // An id that no row has: the job must refuse it with its own code for an unread table, not
    // with the one for an unread step.
    ZQAlterTableJob unknown(ZQAddress(), u"0000099999", nullptr);
    EXPECT_EQ(unknown.Validate().GetCode(), srvcode::kAlterTableNotRead);
    struct Case {
        int runningKind;
        int code;
    };
    // The running job carries the table's id as its name in all three rounds, so the kind alone
    // decides: 25 is refused, while a step's alteration (16) or demotion (9) under that same name
    // is not.
    for (const Case& c : {Case{25, srvcode::kSameJobRunning}, Case{16, 0}, Case{9, 0}}) {
        RunningJob running(c.runningKind, id.c_str());
        runAlongside(running);
        EXPECT_EQ(tableJob(id)->Validate().GetCode(), c.code) << "beside kind " << c.runningKind;
        endRunning();
    }
}

class AliasJobsRefusals : public TargetJobRefusals {};

// Alias jobs look at no running job at all: even a second one of the same kind on the same step
// passes with 0, where the other jobs here would report kSameJobRunning.
TEST_F(AliasJobsRefusals, AnyStepButOneInDevelopmentTakesAliasesWhateverRuns) {
    expectRefusals(aliasJob<ZQAddAliasJob>,
                   {
                       {"development", "Development", -1, srvcode::kAliasNotAddedInDevelopment, {"1", "AddBusViewAl"}},
                       {"no such step", nullptr, -1, srvcode::kStepNotRead, {"AddBusViewAl"}},
                       {"test, another alias job running", "Test", 11, 0},
                       {"production, a removal running", "Production", 12, 0},
                       {"test, a population running", "Test", 0, 0},
                   });
    // The numbering goes on from the five cases above, so the first step here is REFUSE6 and no
    // name is used twice in the database.
    expectRefusals(aliasJob<ZQRemoveAliasJob>,
                   {
                       {"development", "Development", -1, srvcode::kAliasNotRemovedInDevelopment, {"1", "RemBusViewAl"}},
                       {"test, another removal running", "Test", 12, 0},
                       {"production, a demotion running", "Production", 9, 0},
                   });
}

class GrantJobRefusals : public TargetJobRefusals {};

// The rule between jobs is not mutual. A running alias job (11) keeps the grants out, although an
// alias job itself starts beside a population or a demotion.
TEST_F(GrantJobRefusals, GrantsAreIssuedInTestAloneWithNoOtherJobOfTheStep) {
    const char* me = "GrntBusViewPriv";
    expectRefusals(stepJob<ZQGrantJob>,
                   {
                       {"production", "Production", -1, srvcode::kGrantNotInTest, {"3", me}},
                       {"development", "Development", -1, srvcode::kGrantNotInTest, {"1", me}},
                       {"no such step", nullptr, -1, srvcode::kStepNotRead, {me}},
                       {"a second grant job", "Test", 10, srvcode::kSameJobRunning, {me}},
                       {"a population", "Test", 0, srvcode::kWaitsOutConflict, {me, "<step>", "4", "RunningJob"}},
                       {"an alias job", "Test", 11, srvcode::kWaitsOutConflict, {me}},
                       {"a grant job of another step", "Test", 10, 0, {}, true, true},
                   });
}

class DeleteJRSubscriptionJobRefusals : public TargetJobRefusals {};

// The job shares its refusals with the promotion: outside development it reports
// kPromoteNotInDevelopment, and a running promotion (5) of the step counts as the same job. A
// population does not hold it back.
TEST_F(DeleteJRSubscriptionJobRefusals, OnlyAStepInDevelopmentWithoutAPromotionRunning) {
    const char* me = "DeleteJRSubscriptionJob";
    expectRefusals(stepJob<ZQDeleteJRSubscriptionJob>,
                   {
                       {"test", "Test", -1, srvcode::kPromoteNotInDevelopment, {"2", me}},
                       {"production", "Production", -1, srvcode::kPromoteNotInDevelopment, {"3", me}},
                       {"a promotion", "Development", 5, srvcode::kSameJobRunning, {me}},
                       {"a population", "Development", 0, 0},
                       {"a promotion of another step", "Development", 5, 0, {}, true, true},
                   });
}

// --- through our agent --------------------------------------------------------------------------

class TargetTableJobs : public stepjobtest::PromotableStep {
protected:
    // Counts by the step's name, not by its id, so it also finds editions whose id column was not
    // filled in.
    long long editions() {
        return zqtest::queryNumber(db.connection(), ZQSTRING("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") +
                                                              " WHERE businessview = 'TSTEP'"));
    }
    // TSTEP promoted (T created) with an edition row of its own besides edition 3.
    void promoted() {
        ASSERT_EQ(promote(), 0) << "codes reported: " << testing::PrintToString(errorCodes());
        ASSERT_EQ(status(), BusinessView::Test);
        // The number is counted up because some tests promote more than once: the first edition is
        // 11, the next 12, so a new row cannot meet the key of an earlier one.
        edition(++editionsMade, "TSTEP", 4, "P1");
        // The step's editions are found by its id.
        exec("UPDATE " + ServerDatabase::table("edition") + " SET businessViewId = '" + idOf(*tstep) +
             "' WHERE businessview = 'TSTEP'");
    }
    // The extra arguments go between the step's name and the closing null pointer, as the alias
    // does in run<ZQAddAliasJob>(ZQSTRING(u"V1")). The job object lives only for this call, so
    // checks made afterwards see the state it left behind.
    template <class Job, class... Args>
    ZQRC run(Args&&... args) {
        Job job(ZQAddress(), u"TSTEP", std::forward<Args>(args)..., nullptr);
        return runJob(job);
    }
    // Writes the status straight into the table, so no job runs and no agent is asked. The commit
    // makes it visible to whoever reads it next and leaves no lock of this transaction behind.
    void setStatus(const char* step, const char* status) {
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = '" + status + "' WHERE name = '" + step +
             "'");
        ASSERT_EQ(db.connection().commit(), 0);
    }
    int editionsMade = 10;
};

class PurgeBVJob : public TargetTableJobs {};

// The plain case, to which the others compare: the table, the created mark, both editions and the
// statistics row all go in one run.
TEST_F(PurgeBVJob, TheTableIsDroppedAndTheStepGoesToDevelopmentWithoutEditionsOrStatistics) {
    promoted();
    // Edition 3, which the step has from the start, and edition 11, added by promoted().
    ASSERT_EQ(editions(), 2);
    ASSERT_EQ(statisticsRows(), 1);
    ASSERT_EQ(run<ZQPurgeBVJob>(), 0) << "codes reported: " << testing::PrintToString(errorCodes());
    EXPECT_FALSE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(status(), BusinessView::Development);
    EXPECT_EQ(tableCreated(), 0);
    EXPECT_EQ(editions(), 0);
    EXPECT_EQ(statisticsRows(), 0);
    EXPECT_EQ(requests(AGENT_DELETE_BUSINESS_VIEW).size(), 1u);
    // Two records are expected, one under the short name of the job and one under that of its
    // command list.
    const std::vector<std::string> names = recordNames();
    EXPECT_THAT(names, testing::Contains("DrpBusViewTbl"));
    EXPECT_THAT(names, testing::Contains("PrgBusView"));
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

// The table may go only if no other writer of it is past development. The demotion itself succeeds
// either way; what differs is the drop, the created mark and whether an agent is used.
TEST_F(PurgeBVJob, ATableThatAnotherStepInTestOrProductionWritesIsKept) {
    auto other = step("OTHER");
    writes(*other, *targetTable);
    ASSERT_EQ(db.connection().commit(), 0);
    struct Case {
        const char* otherStatus;
        bool kept;
    };
    // The requests add up over the rounds, so the expected number is kept here: 0 after
    // Production, 0 after Test and 1 after Development.
    std::size_t drops = 0;
    // Development comes last because it is the round that drops the table; the two before it must
    // find it and leave it standing.
    for (const Case& c : {Case{"Production", true}, Case{"Test", true}, Case{"Development", false}}) {
        setStatus("OTHER", c.otherStatus);
        promoted();  // the table exists: a second promotion creates nothing
        ASSERT_EQ(run<ZQPurgeBVJob>(), 0) << c.otherStatus << ": " << testing::PrintToString(errorCodes());
        EXPECT_EQ(scratch.hasUnqualified(Kind::Table, "T"), c.kept) << c.otherStatus;
        // The created mark follows the table and not the step: it stays 1 while the table is kept,
        // although the step is back in development.
        EXPECT_EQ(tableCreated(), c.kept ? 1 : 0) << c.otherStatus;
        EXPECT_EQ(status(), BusinessView::Development) << c.otherStatus;
        EXPECT_EQ(editions(), 0) << c.otherStatus;
        EXPECT_EQ(statisticsRows(), 0) << c.otherStatus;
        if (!c.kept) ++drops;
        EXPECT_EQ(requests(AGENT_DELETE_BUSINESS_VIEW).size(), drops) << c.otherStatus << ": no agent for a kept table";
    }
}

// The listing of the table's writers fails after its first step.
class FailingListing : public ZQPurgeBVJob {
public:
    FailingListing() : ZQPurgeBVJob(ZQAddress(), u"TSTEP", nullptr) {}

protected:
    // Lets the first step of the listing through to the real one, then fails where the next writer
    // would be asked for. The job has thus seen part of the list when the error comes.
    ZQRC listWriter(BusinessView& writer, DataResource& table, bool first) override {
        if (!first) return ZQRC(2011, -1, ZQRC::WhsQMD);
        return ZQPurgeBVJob::listWriter(writer, table, first);
    }
};

// A failed listing must not be taken for the end of the list. Otherwise a writer not yet read,
// perhaps in production, would lose its table.
TEST_F(PurgeBVJob, AListingOfTheWritersThatFailsDropsAndDemotesNothing) {
    auto other = step("OTHER");
    writes(*other, *targetTable);
    ASSERT_EQ(db.connection().commit(), 0);
    // With OTHER in development nothing but the error itself can keep the table, so the test
    // cannot pass for the wrong reason.
    setStatus("OTHER", "Development");  // the listing would find the table free
    promoted();
    FailingListing job;
    const ZQRC rc = runJob(job);
    // The code of the listing comes back unchanged as the result of the job.
    EXPECT_EQ(rc.GetCode(), 2011);
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(tableCreated(), 1);
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_EQ(editions(), 2);
    EXPECT_EQ(statisticsRows(), 1);
    EXPECT_THAT(requests(AGENT_DELETE_BUSINESS_VIEW), testing::IsEmpty());
}

TEST_F(PurgeBVJob, AFailedDropKeepsTheStepInTestWithEverything) {
    promoted();
    // A script line gives the agent a command code and the answer to it: command 11, here the
    // drop, fails with 15011 and is not carried out.
    server->script("11 error 15011\n");
    const ZQRC rc = run<ZQPurgeBVJob>();
    EXPECT_NE(rc, 0);
    EXPECT_THAT(errorCodes(), testing::Contains(srvcode::kListFailed));
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(tableCreated(), 1);
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_EQ(editions(), 2);
    EXPECT_EQ(statisticsRows(), 1);
    // The failing path must give its agent back too, or the dispatcher would go on counting it as
    // in use.
    EXPECT_EQ(ZQDispatcher::Instance()->AgentCount(), 0u) << "the agent was given back";
}

// The demotion has two separate units of work. The drop is recorded on its own, because it cannot
// be taken back; the statistics row, the editions and the status go together or not at all.
TEST_F(PurgeBVJob, EditionsThatCannotBeDeletedUndoTheWholeDemotionAndASecondOneDropsNothingAgain) {
    promoted();
    ASSERT_EQ(db.refuseDeletes("edition", "businessview", "TSTEP"), 0);
    const ZQRC rc = run<ZQPurgeBVJob>();
    // The refusal is lifted before the results are checked, since the second demotion further down
    // has to delete the same rows.
    ASSERT_EQ(db.stopRefusing("edition"), 0);
    EXPECT_EQ(rc.GetCode(), srvcode::kStepEditionsNotDeleted);
    EXPECT_FALSE(scratch.hasUnqualified(Kind::Table, "T")) << "the table went before";
    EXPECT_EQ(tableCreated(), 0) << "and is recorded so";
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_EQ(editions(), 2);
    EXPECT_EQ(statisticsRows(), 1) << "the statistics row's deletion was undone with the rest";

    // The created mark is 0 by now, so this run skips the agent and does only the part that was
    // undone. The count of delete requests therefore stays at 1.
    ASSERT_EQ(run<ZQPurgeBVJob>(), 0) << testing::PrintToString(errorCodes());
    EXPECT_EQ(status(), BusinessView::Development);
    EXPECT_EQ(editions(), 0);
    EXPECT_EQ(statisticsRows(), 0);
    EXPECT_EQ(requests(AGENT_DELETE_BUSINESS_VIEW).size(), 1u) << "a dropped table is not dropped again";
}

TEST_F(PurgeBVJob, AStepThatDoesNotCreateItsTableUsesNoAgent) {
    promoted();
    DataResource t;
    DIRId id(ZQSTRING(idOf(*targetTable)));
    ASSERT_EQ(t.retrieveId(id), 0);
    // Clears the mark after the promotion has created T. The table thus exists, but the step no
    // longer counts as the one that creates it, and the demotion must leave it alone.
    ASSERT_EQ(t.setCreateTarTab(0), 0);
    ASSERT_EQ(t.update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // The promotion has used the agent already, so the test compares with this count and does not
    // expect zero.
    const std::size_t before = receivedCodes().size();
    ASSERT_EQ(run<ZQPurgeBVJob>(), 0);
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(status(), BusinessView::Development);
    EXPECT_EQ(editions(), 0);
    EXPECT_EQ(receivedCodes().size(), before);
}

// Unlike an edition that cannot be deleted, a statistics row that stays behind does not undo the
// demotion: the result is 0, and only the trace tells of it.
TEST_F(PurgeBVJob, AStatisticsRowThatCannotBeDeletedIsOnlyALineInTheLogAndTheDemotionGoesOn) {
    promoted();
    ASSERT_EQ(db.refuseDeletes("statistics", "BVName", "TSTEP"), 0);
    std::vector<std::string> lines;
    ZQRC rc;
    {
        // The trace is captured only within this block, and its lines are copied out before the
        // object goes, so that they can be checked afterwards.
        CapturedTrace trace;
        rc = run<ZQPurgeBVJob>();
        lines = trace.lines();
    }
    ASSERT_EQ(db.stopRefusing("statistics"), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(status(), BusinessView::Development);
    EXPECT_EQ(editions(), 0);
    EXPECT_EQ(statisticsRows(), 1);
    // The two matchers leave the text between them open. The start has placeholders for time and
    // thread, as the captured lines do; the end must match to the letter, spacing included.
    EXPECT_THAT(lines, testing::Contains(testing::AllOf(
                           testing::StartsWith("ZQTrace: ts=<ts>: tid=<tid>/"),
                           testing::EndsWith(": In Demote: no stats deleted for bv named ; Value : TSTEP"))));
}

// Two branches meet here: the step does not create its table, so nothing is dropped, but as a
// replication step it still needs an agent to delete its subscription.
TEST_F(PurgeBVJob, AReplicationStepThatDoesNotCreateItsTableLosesItsSubscriptionAndKeepsTheTable) {
    promoted();
    replicates(*tstep, "RZT.STAGING_TABLE");
    DataResource t;
    DIRId id(ZQSTRING(idOf(*targetTable)));
    ASSERT_EQ(t.retrieveId(id), 0);
    ASSERT_EQ(t.setCreateTarTab(0), 0);
    ASSERT_EQ(t.update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // Our agent has no replication control server: it answers the deletion.
    server->script("41 reply\n");
    const std::size_t before = receivedCodes().size();
    ASSERT_EQ(run<ZQPurgeBVJob>(), 0) << testing::PrintToString(errorCodes());
    std::vector<std::string> codes = receivedCodes();
    // Removes the codes that the promotion left, so that the list begins with the first one this
    // demotion sent.
    codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(before));
    // Keeps at most six codes. Taking the smaller number matters: resize(6) on a shorter list
    // would fill it up with empty strings and blur the failure.
    codes.resize(std::min<std::size_t>(codes.size(), 6));
    // The order counts as well as the codes: the deletion, 41, has to come third. What the agent
    // receives after the sixth code is not checked.
    EXPECT_THAT(codes, testing::ElementsAre("4", "3", "41", "2", "14", "13"));
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(status(), BusinessView::Development);
    // A replication step is demoted by a command list of another name than the PrgBusView of the
    // plain case.
    EXPECT_THAT(recordNames(), testing::Contains("PrgReplBusView"));
}

class AliasJobs : public TargetTableJobs {};

TEST_F(AliasJobs, AnAliasIsAViewOfTheTargetTableUntilItIsRemoved) {
    promoted();
    // Only records the alias in the control database; the view in the scratch database is made by
    // the job. The row is committed before the job runs.
    alias(*tstep, u"V1");
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(run<ZQAddAliasJob>(ZQSTRING(u"V1")), 0) << testing::PrintToString(errorCodes());
    EXPECT_TRUE(scratch.hasUnqualified(Kind::View, "V1"));
    // The removal is run in production on purpose: unlike the demotion, it is not tied to a step
    // in test.
    setStatus("TSTEP", "Production");
    ASSERT_EQ(run<ZQRemoveAliasJob>(ZQSTRING(u"V1")), 0) << testing::PrintToString(errorCodes());
    EXPECT_FALSE(scratch.hasUnqualified(Kind::View, "V1"));
    EXPECT_THAT(recordNames(), testing::IsSupersetOf({"AddBusViewAl", "AddBusViewAlias", "RemBusViewAl"}));
}

TEST_F(AliasJobs, AFailedListIsReportedAndTheAgentGivenBack) {
    promoted();
    alias(*tstep, u"V1");
    ASSERT_EQ(db.connection().commit(), 0);
    // Command 6, which makes the view, is answered with an error, so the alias stays recorded
    // while no view appears.
    server->script("6 error 15006\n");
    const ZQRC rc = run<ZQAddAliasJob>(ZQSTRING(u"V1"));
    EXPECT_NE(rc, 0);
    EXPECT_THAT(errorCodes(), testing::Contains(srvcode::kListFailed));
    EXPECT_FALSE(scratch.hasUnqualified(Kind::View, "V1"));
    EXPECT_EQ(ZQDispatcher::Instance()->AgentCount(), 0u);
}

class GrantJob : public TargetTableJobs {};

TEST_F(GrantJob, TheGrantsGoToTheAgentAndAFailedOneIsReported) {
    promoted();
    DataResource t;
    DIRId id(ZQSTRING(idOf(*targetTable)));
    ASSERT_EQ(t.retrieveId(id), 0);
    // Gives the table a grant to issue, so that the job has something to send to the agent.
    ASSERT_EQ(t.setGrantToPublic(1), 0);
    ASSERT_EQ(t.update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // The scratch back ends may know no GRANT: the agent answers it unrun.
    server->script("16 reply\n");
    ASSERT_EQ(run<ZQGrantJob>(), 0) << testing::PrintToString(errorCodes());
    EXPECT_EQ(requests(AGENT_GRANT_BV_PRIVILEGE).size(), 1u);
    // Checked before the second run, which is meant to report this very code.
    EXPECT_THAT(errorCodes(), testing::Not(testing::Contains(srvcode::kListFailed)));
    server->script("16 error 15016\n");
    EXPECT_NE(run<ZQGrantJob>(), 0);
    EXPECT_THAT(errorCodes(), testing::Contains(srvcode::kListFailed));
    EXPECT_EQ(ZQDispatcher::Instance()->AgentCount(), 0u);
}

// Tells two failures apart. Without a site the command list cannot be built, which gives
// kListNotBuilt; kListFailed belongs to a list that was built and then failed while running.
TEST_F(GrantJob, AStepWithoutAnAgentSiteFailsAtTheBuildWithoutTheListsReport) {
    promoted();
    // Takes away only the step's own link to its agent site; the site itself and the step's other
    // relations stay.
    exec("DELETE FROM " + ServerDatabase::table("relationship") + " WHERE relation_name = 'BV_TO_AgentSite' AND target_rztid = '" +
         idOf(*tstep) + "'");
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_NE(run<ZQGrantJob>(), 0);
    // Read once and kept, so that both checks look at the same reports.
    const std::vector<int> codes = errorCodes();
    EXPECT_THAT(codes, testing::Contains(srvcode::kListNotBuilt));
    EXPECT_THAT(codes, testing::Not(testing::Contains(srvcode::kListFailed)));
}

// Works with the two column counters of the target table. A column is pending while its number
// lies above the last created one and not above the last altered one.
class AlterJobs : public TargetTableJobs {
protected:
    // The created table T gains column C (seq. 3) in its definition.
    void addColumnC() {
        DataResource t;
        DIRId id(ZQSTRING(idOf(*targetTable)));
        ASSERT_EQ(t.retrieveId(id), 0);
        Attribute column;
        ASSERT_EQ(column.setName("C"), 0);
        ASSERT_EQ(column.setNativeDataType("INTEGER"), 0);
        ASSERT_EQ(column.setIsNull(1), 0);
        ASSERT_EQ(column.setSeqNo(3), 0);
        // The list holds a pointer to the local column, so it must not be used after this method
        // has returned.
        ZQLIST<Attribute*> list;
        list.append(&column);
        ASSERT_EQ(t.createAttributes(&list), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        // Sets the counters after the column is stored, so that the test begins from known values
        // and not from what createAttributes made of them.
        pending();
    }
    // C pending again: the table counts as created with A and B only.
    void pending() {
        DataResource t;
        DIRId id(ZQSTRING(idOf(*targetTable)));
        ASSERT_EQ(t.retrieveId(id), 0);
        // With 2 created and 3 altered exactly one column, C with number 3, is left for ALTER
        // TABLE to add.
        ASSERT_EQ(t.setLastColSeqNmCreate(2), 0);
        ASSERT_EQ(t.setLastColSeqNmAlter(3), 0);
        ASSERT_EQ(t.update(1), 0);  // 1: the column counters are stored too
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // Reads the counter through a new object, so it tells what is stored and not what a job or a
    // helper holds in memory. The check inside is an EXPECT because a fatal one cannot be used in
    // a function that returns a value.
    long createdUpTo() {
        DataResource t;
        DIRId id(ZQSTRING(idOf(*targetTable)));
        EXPECT_EQ(t.retrieveId(id), 0);
        return t.getLastColSeqNmCreate();
    }
};

// The generated ALTER TABLE ends "WITH DEFAULT", which neither scratch back
// end takes: the agent is scripted to answer it, or to refuse it.
TEST_F(AlterJobs, TheAlterationIsRecordedOnlyAfterTheAgentsSuccess) {
    promoted();
    addColumnC();
    // The table's alteration runs on the target's own site.
    ASSERT_EQ(targetIR->addAgentSite(site.get()), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // Both jobs lead to the same request to the agent. "recorded" is the created counter expected
    // afterwards: 2 if C is still pending, 3 once it counts as created.
    struct Case {
        const char* label;
        bool ofTheStep;
        const char* script;
        long recorded;
    };
    for (const Case& c : {Case{"the step, refused", true, "32 error 15003\n", 2},
                          Case{"the table, refused", false, "32 error 15003\n", 2},
                          Case{"the table", false, "32 reply\n", 3}, Case{"the step", true, "32 reply\n", 3}}) {
        // Puts the counters back to 2 and 3 in each round. Without this the last case would find
        // the 3 that the one before it recorded, and could prove nothing.
        pending();
        server->script(c.script);
        const std::size_t before = requests(AGENT_ALTER_TABLE).size();
        ZQRC rc;
        if (c.ofTheStep) {
            rc = run<ZQAlterBVJob>();
        } else {
            ZQAlterTableJob job(ZQAddress(), ZQSTRING(idOf(*targetTable)), nullptr);
            rc = runJob(job);
        }
        // The expected counter also tells the expected result: 3 goes with success, 2 with the
        // agent's 15003, which has to come through unchanged.
        EXPECT_EQ(rc.GetCode(), c.recorded == 3 ? 0 : 15003) << c.label;
        // A fatal check, because the lines after it read the last request and would otherwise look
        // at one from an earlier round or at none.
        ASSERT_EQ(requests(AGENT_ALTER_TABLE).size(), before + 1) << c.label;
        EXPECT_THAT(requests(AGENT_ALTER_TABLE).back().at("stmt1"), testing::StartsWith("ALTER TABLE T "))
            << c.label;
        // The blanks around the name make sure that the whole column name is C and not just the
        // beginning of a longer one.
        EXPECT_THAT(requests(AGENT_ALTER_TABLE).back().at("stmt1"), testing::HasSubstr(" ADD C ")) << c.label;
        EXPECT_EQ(createdUpTo(), c.recorded) << c.label;
    }
    EXPECT_EQ(status(), BusinessView::Test);
}

// The step is linked to a program id that no row has. The alteration must stop there, before it
// asks for an agent.
TEST_F(AlterJobs, AProgramThatCannotBeReadFailsTheAlterationAndRecordsNothing) {
    promoted();
    relate("BV_TO_AggregFunc", idOf(*tstep), "0000099999");
    ASSERT_EQ(db.connection().commit(), 0);
    const std::size_t before = receivedCodes().size();
    EXPECT_EQ(run<ZQAlterBVJob>().GetCode(), srvcode::kProgramNotRead);
    EXPECT_EQ(receivedCodes().size(), before) << "no agent";
}

// Takes the job through Validate and GatherIRData by hand and stops before anything runs, in order
// to see which command list it would choose.
TEST_F(AlterJobs, TheListFitsTheStep) {
    promoted();
    ZQAlterBVJob job(ZQAddress(), u"TSTEP", nullptr);
    ASSERT_EQ(job.Validate(), 0);
    ASSERT_EQ(job.GatherIRData(), 0);
    ZQRC rc;
    auto list = job.GetCommandListType(rc);
    ASSERT_EQ(rc, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetShortName().toAscii(), "AltSamIRCmdLst") << "source and target in one database";
    program(*tstep, 2);
    // A new job is needed because the first one gathered its data before the step had a program.
    auto reloaded = std::make_unique<ZQAlterBVJob>(ZQAddress(), u"TSTEP", nullptr);
    ASSERT_EQ(reloaded->Validate(), 0);
    ASSERT_EQ(reloaded->GatherIRData(), 0);
    list = reloaded->GetCommandListType(rc);
    // A program outweighs the rule above: source and target are still in one database, yet the
    // list for programs is chosen.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetShortName().toAscii(), "AltUDPBusView") << "a program, whatever the sources";
}

class DeleteJRSubscriptionJob : public TargetTableJobs {};

// The step was never promoted, so it is in development and passes the status check; what refuses
// it is that it does not replicate.
TEST_F(DeleteJRSubscriptionJob, AStepThatIsNoReplicationStepIsRefusedWith7328) {
    const std::size_t before = receivedCodes().size();
    EXPECT_EQ(run<ZQDeleteJRSubscriptionJob>().GetCode(), srvcode::kNotReplicationStep);
    // The step now has the replication program but still not the step type, and the refusal stays
    // the same: the program alone is not enough.
    replicates(*tstep, "RZT.STAGING_TABLE", false);  // the program, not the step type
    EXPECT_EQ(run<ZQDeleteJRSubscriptionJob>().GetCode(), srvcode::kNotReplicationStep);
    EXPECT_EQ(receivedCodes().size(), before);
}

TEST_F(DeleteJRSubscriptionJob, AReplicationStepsSubscriptionIsDeletedOnTheAgent) {
    replicates(*tstep, "RZT.STAGING_TABLE");
    // Our agent has no replication control server: it answers the deletion.
    server->script("41 reply\n");
    ASSERT_EQ(run<ZQDeleteJRSubscriptionJob>(), 0) << testing::PrintToString(errorCodes());
    // Nothing was promoted in this test, so the list starts with this job and needs no cutting at
    // the front.
    std::vector<std::string> codes = receivedCodes();
    codes.resize(std::min<std::size_t>(codes.size(), 6));
    // The same six codes in the same order as when a replication step is demoted, here without any
    // change to the step's status.
    EXPECT_THAT(codes, testing::ElementsAre("4", "3", "41", "2", "14", "13"));
    EXPECT_EQ(status(), BusinessView::Development);
}

}  // namespace

namespace {

// hubserver and hublogger as processes, our agent started by the server's
// pool: the jobs reached through their command codes, in the order of a
// step's life that needs no population.
class StepLifeEndToEnd : public stepjobtest::PromotableStepThroughServer {
protected:
    long long editionsOfStep() {
        return zqtest::queryNumber(db.connection(), ZQSTRING("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") +
                                                              " WHERE businessview = 'TSTEP'"));
    }
    // Passed to ask() to fill in the alias before the message is sent. Commands that concern the
    // step alone are sent without it.
    static void named(ZQKernelMessage& m) { m.AliasName = u"V1"; }
};

// Follows one step from development to production and back. At each stage a command that does not
// fit the status is tried too, so the refusals are seen through the server and not only from
// Validate.
TEST_F(StepLifeEndToEnd, APromotedStepTakesAnAliasIsActivatedSuspendedAndDemotedThroughTheServer) {
    EXPECT_EQ(ask(ALTER_BV_TABLE), srvcode::kAlterNotInTest) << "in development";
    EXPECT_EQ(ask(CREATE_BV_ALIAS, named), srvcode::kAliasNotAddedInDevelopment);
    ASSERT_EQ(ask(CREATE_BV_TABLE), 0) << hub->output();
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));

    // The alias's row first, written on a transaction of this process's own.
    ASSERT_EQ(db.connection().commit(), 0);
    // The commit before this ends the transaction the checks have been reading in, and the one
    // after it lets the server's process see the new row.
    alias(*tstep, u"V1");
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(ask(CREATE_BV_ALIAS, named), 0) << hub->output();
    EXPECT_TRUE(scratch.hasUnqualified(Kind::View, "V1"));
    EXPECT_EQ(ask(DELETE_JR_SUBSCRIPTION), srvcode::kPromoteNotInDevelopment) << "in test";

    // Activation is what takes the step from test to production, so the next two commands, both
    // tied to a step in test, must now be refused.
    ASSERT_EQ(ask(ACTIVATE_BV_SCHEDULES), 0) << hub->output();
    EXPECT_EQ(status(), BusinessView::Production);
    EXPECT_EQ(ask(DROP_BV_TABLE), srvcode::kDemoteNotInTest) << "in production";
    EXPECT_EQ(ask(REISSUE_BV_GRANTS), srvcode::kGrantNotInTest) << "in production";
    // The alias can be dropped while the step is still in production, which the two refusals just
    // above show is not so for the table or the grants.
    ASSERT_EQ(ask(DROP_BV_ALIAS, named), 0) << hub->output();
    EXPECT_FALSE(scratch.hasUnqualified(Kind::View, "V1"));
    // The step has to leave production before DROP_BV_TABLE can succeed. The messages heard up to
    // here are then thrown away, so that a deletion heard later comes from the demotion.
    ASSERT_EQ(ask(SUSPEND_BV_SCHEDULES), 0) << hub->output();
    (void)heard();

    // A completed edition of the step, which the demotion takes with it.
    ASSERT_EQ(db.connection().commit(), 0);
    edition(21, "TSTEP", 4, "P1");
    // The demotion finds editions by the step's id, so the id is written into every edition row
    // that bears the step's name.
    exec("UPDATE " + ServerDatabase::table("edition") + " SET businessViewId = '" + idOf(*tstep) +
         "' WHERE businessview = 'TSTEP'");
    ASSERT_EQ(ask(DROP_BV_TABLE), 0) << hub->output();
    EXPECT_FALSE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(status(), BusinessView::Development);
    EXPECT_EQ(tableCreated(), 0);
    EXPECT_EQ(editionsOfStep(), 0);
    EXPECT_EQ(statisticsRows(), 0);
    EXPECT_THAT(heard(), testing::Contains(ZQBusinessEdition::kDeleted)) << "the clients hear the editions go";
    EXPECT_TRUE(logged("JobCommand", "DrpBusViewTbl"));
    EXPECT_TRUE(logged("CLType", "PrgBusView"));
}

}  // namespace
