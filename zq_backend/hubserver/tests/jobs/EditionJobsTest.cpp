// The edition jobs on real components: the populate, replace and purge
// edition jobs and the row-count query, started as the kernel starts them,
// on our test agent against scratch source and target databases of the back
// end under test; their choice of list, their conflict rules and their
// refusals as tables of cases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentEnum.h"
#include "ZQConfiguration.h"
#include "ZQDispatcher.h"
#include "ZQJobTable.h"
#include "ZQPopulateBEJob.h"
#include "ZQPurgeBEJob.h"
#include "ZQQueryRowCountJob.h"
#include "ZQReplaceBEJob.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjoblists.h"
#include "editiontesting.h"
#include "editionjobtesting.h"
#include "loggermessage.h"
#include "testjobs.h"

namespace {

using jobtest::EditionJobDatabase;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

using E = ZQBusinessEdition;

// --- the choice of list ----------------------------------------------------------------------

struct ChoiceCase {
    const char* what;
    EditionListFacts facts;
    const char* populate;
    const char* replace;
    bool rowLimitIgnored;
};

const ChoiceCase kChoices[] = {
    {"replication program", {.programType = 7, .atomic = true}, "ZQRunJRSubscriptionCommandList",
     "ZQReplaceUDPCommandList", true},
    {"other program, flat-file source", {.programType = 2, .sourceType = 70}, "ZQUDPCommandList",
     "ZQReplaceUDPCommandList", true},
    {"files on the LAN", {.sourceType = 70, .atomic = true}, "ZQFlatFileCommandList", "ZQReplaceFlatFileCommandList",
     false},
    {"files by FTP, atomic", {.sourceType = 71, .atomic = true}, "ZQFTPCommandList", "ZQReplaceFTPCommandList", false},
    {"atomic", {.atomic = true}, "ZQODBCCommandList", "ZQReplaceCommandList", false},
    {"composite", {}, "ZQCompositeCommandList", "ZQReplaceCommandList", true},
    {"same source and target", {.sameSourceAndTarget = true, .atomic = true}, "ZQODBCCommandList",
     "ZQReplaceCompositeCommandList", false},
    {"same name, other sub-type", {.sourceType = 11, .targetType = 3, .sameSourceAndTarget = true},
     "ZQCompositeCommandList", "ZQReplaceCommandList", true},
};

TEST(PopulateBEJobListChoice, TheFirstRowThatAppliesChoosesTheList) {
    for (const ChoiceCase& c : kChoices) {
        EXPECT_EQ(populateListClass(c.facts), c.populate) << c.what;
        EXPECT_EQ(populateListIgnoresRowLimit(c.facts), c.rowLimitIgnored) << c.what;
    }
}

TEST(ReplaceBEJobListChoice, TheFirstRowThatAppliesChoosesTheList) {
    for (const ChoiceCase& c : kChoices) EXPECT_EQ(replaceListClass(c.facts), c.replace) << c.what;
}

// Every list that a choice can name is made.
TEST(PopulateBEJobListChoice, EveryChosenListIsMade) {
    for (const ChoiceCase& c : kChoices) {
        EXPECT_NE(makeEditionList(c.populate, {}), nullptr) << c.what << ": " << c.populate;
        EXPECT_NE(makeEditionList(c.replace, {}), nullptr) << c.what << ": " << c.replace;
    }
}

// --- conflicts -------------------------------------------------------------------------------

struct ConflictCase {
    int kind;
    const char* step;
    int edition;
    int populate, replace, purge;
};

// The job under test works on edition 20 of LOAD.
const ConflictCase kConflicts[] = {
    {0, "LOAD", 20, 7312, 7313, 7313},  // a populate edition job of the edition
    {2, "LOAD", 20, 7313, 7312, 7313},  // a replace edition job of it
    {4, "LOAD", 20, 7313, 7313, 7312},  // a purge of it
    {1, "LOAD", 20, 0, 7313, 7313},     // a populate tree job of it
    {3, "LOAD", 20, 7313, 0, 7313},     // a replace tree job of it
    {15, "OTHER", 20, 7313, 7313, 7313},
    {9, "LOAD", 0, 7313, 7313, 7313},  // a purge of the step's target table
    {9, "OTHER", 0, 0, 0, 0},
    {0, "LOAD", 21, 0, 0, 0},  // another edition of the step
    {4, "LOAD", 21, 0, 0, 0},
};

class EditionJobConflicts : public EditionJobDatabase {
protected:
    // The result of the job's check against each running job of the table,
    // and the tokens of the last report.
    template <class Job, class... Args>
    std::vector<int> check(int ConflictCase::*expected, Args... args) {
        Job job(ZQAddress(0, "localhost", ""), u"LOAD", 20, args..., nullptr);
        std::vector<int> found;
        for (const ConflictCase& c : kConflicts) {
            servertest::TestJob running(c.step, c.edition, c.kind);
            const ZQRC rc = job.CheckConflict(running);
            found.push_back(rc.GetCode());
            EXPECT_EQ(rc.GetCode(), c.*expected) << "kind " << c.kind << " " << c.step << " " << c.edition;
            if (rc == 7313) {
                EXPECT_EQ(rc.token(0).toAscii(), job.GetShortName().toAscii());
                EXPECT_EQ(rc.token(1).toAscii(), c.step);
                EXPECT_EQ(rc.token(2).toAscii(), std::to_string(c.edition));
            }
        }
        return found;
    }
};

TEST_F(EditionJobConflicts, PopulateBEJobConflictRules) {
    check<ZQPopulateBEJob>(&ConflictCase::populate, 0, ZQSTRING(), 0, 0);
}
TEST_F(EditionJobConflicts, ReplaceBEJobConflictRules) { check<ZQReplaceBEJob>(&ConflictCase::replace); }
TEST_F(EditionJobConflicts, PurgeBEJobConflictRules) { check<ZQPurgeBEJob>(&ConflictCase::purge); }

// --- populating an edition ---------------------------------------------------------------------

class PopulateBEJob : public EditionJobDatabase {
protected:
    long long statistic(const std::string& column) {
        return db.number("SELECT " + column + " FROM " + db.table("statistics").toAscii() + " WHERE BVName = 'LOAD'");
    }
    // The job, list and command records in the order they reached the logger.
    std::vector<std::string> records() {
        std::vector<std::string> found;
        for (const ZQLogMessage& m : (collect(), logged)) {
            switch (m.LogMessageType) {
            case kLogJobStart: found.push_back("job start"); break;
            case kLogJobEnd: found.push_back("job end"); break;
            case kLogCommandListStart: found.push_back("list start"); break;
            case kLogCommandListEnd: found.push_back("list end"); break;
            case kLogCommandStart: found.push_back("start " + m.GetCLSubCommand().toAscii()); break;
            case kLogCommandEnd: found.push_back("end " + m.GetCLSubCommand().toAscii()); break;
            default: break;
            }
        }
        return found;
    }
    // A population of a new edition that the test then completes, as the
    // tree job's node would; its number.
    int populateAndComplete() {
        const int e = newEdition(E::kPopulating);
        EXPECT_EQ(run(POPULATE_BE, e), 0);
        setStatus(e, E::kSuccessful);
        return e;
    }
};

TEST_F(PopulateBEJob, MovesTheRowsRecordsTheRunAndAnswersSuccess) {
    server->script("");
    const int e = newEdition(E::kPopulating);
    ASSERT_EQ(start(request(POPULATE_BE, e)), 0);
    const auto reply = answer();
    ASSERT_TRUE(reply.has_value()) << "no answer";
    EXPECT_EQ(KernelClient::codeOf(*reply), 0);
    EXPECT_EQ(reply->GetBENumber(), static_cast<std::uint32_t>(e));
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(rowsOf(e), 1000);
    EXPECT_EQ(targetRows("EDNO = " + std::to_string(e) + " AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(statistic("TotalGoodPulls"), 1);
    EXPECT_EQ(statistic("TotalFailedPulls"), 0);
    EXPECT_EQ(statistic("TotalRowCountB"), 1000);
    EXPECT_EQ(statusOf(e), E::kPopulating) << "the requester completes the edition";
    std::vector<std::string> expected{"job start", "list start"};
    for (const char* n : {"connectToTarget", "connectToSource", "selectEdition", "fetchAndInsertX", "commitWork",
                          "disconnectFromSource", "disconnectFromTarget"}) {
        expected.push_back(std::string("start ") + n);
        expected.push_back(std::string("end ") + n);
    }
    expected.push_back("list end");
    expected.push_back("job end");
    EXPECT_EQ(records(), expected);
    EXPECT_THAT(errorCodes(), IsEmpty());
    EXPECT_EQ(ZQDispatcher::Instance()->AgentCount(), 0u) << "the agent was given back";
}

struct RetentionCase {
    const char* what;
    int bvType;
    int maxEditions;
    int runs;  // the first edition's rows go with the last run, not before
};

void PrintTo(const RetentionCase& c, std::ostream* out) { *out << c.what; }

class PopulateBEJobRetention : public PopulateBEJob, public testing::WithParamInterface<RetentionCase> {};

INSTANTIATE_TEST_SUITE_P(, PopulateBEJobRetention,
                         testing::Values(RetentionCase{"type 0 keeping two", 0, 2, 3},
                                         RetentionCase{"type 1 keeping one", 1, 3, 2}),
                         [](const auto& info) { return "type" + std::to_string(info.param.bvType); });

TEST_P(PopulateBEJobRetention, APopulationDeletesTheOldestEditionsRowsOnceTheStepKeepsNoMore) {
    const RetentionCase c = GetParam();
    shapeStep(c.bvType, c.maxEditions);
    server->script("");
    std::vector<int> editions;
    for (int run = 1; run < c.runs; ++run) editions.push_back(populateAndComplete());
    EXPECT_EQ(rowsOf(editions[0]), 1000) << c.what << ": kept before the last run";
    editions.push_back(populateAndComplete());
    EXPECT_EQ(rowsOf(editions[0]), 0) << c.what;
    EXPECT_EQ(statusOf(editions[0]), -1) << c.what << ": its row went";
    for (std::size_t i = 1; i < editions.size(); ++i) EXPECT_EQ(rowsOf(editions[i]), 1000) << c.what << " " << i;
}

struct RefusalCase {
    const char* what;
    const char* step;
    int status;  // of LOAD
    bool withEdition;
    int code;
};

TEST_F(PopulateBEJob, RefusalsTouchNoEdition) {
    const RefusalCase cases[] = {
        {"development step", "LOAD", BusinessView::Development, true, 7301},
        {"unknown step", "NOSUCH", BusinessView::Test, true, 7000},
        {"no edition row", "LOAD", BusinessView::Test, false, 7059},
    };
    for (const RefusalCase& c : cases) {
        ASSERT_EQ(load->setStatus(static_cast<BusinessView::statusEnum>(c.status)), 0);
        ASSERT_EQ(load->update(), 0);
        load = reload("LOAD");
        const int e = newEdition(E::kPopulating);
        if (!c.withEdition) exec("DELETE FROM " + ServerDatabase::table("edition") + " WHERE editionNumber = " + std::to_string(e));
        EXPECT_EQ(run(POPULATE_BE, e, c.step), c.code) << c.what;
        EXPECT_EQ(statusOf(e), c.withEdition ? E::kPopulating : -1) << c.what;
        EXPECT_EQ(rowsOf(e), 0) << c.what;
    }
    EXPECT_EQ(server->journal("start").size(), 0u) << "no agent was started";
}

TEST_F(PopulateBEJob, AnotherWriterOfTheTableWithAnEditionRunningRefusesTheJob) {
    // A second step writes LOAD's target table; its edition populates.
    auto other = step("OTHER");
    ZQRC rc;
    writes(*other, *load->getTargetResource(rc));
    other = reload("OTHER");
    ASSERT_EQ(other->setStatus(BusinessView::Test), 0);
    ASSERT_EQ(other->update(), 0);
    const ZQBusinessEdition busy =
        servertest::storeEdition(other.get(), {.status = E::kPopulating}, load->getTargetResource(rc));
    struct Case {
        int loadType, otherType, code;
    };
    // Type 2 with only type-2 companions is not compared; any other is.
    for (const Case c : {Case{2, 2, 0}, Case{2, 1, 7903}, Case{1, 2, 7903}}) {
        load->setBVType(static_cast<std::uint32_t>(c.loadType));
        ASSERT_EQ(load->update(), 0);
        other->setBVType(static_cast<std::uint32_t>(c.otherType));
        ASSERT_EQ(other->update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        const int e = newEdition(E::kPopulating);
        const ZQRC started = start(request(POPULATE_BE, e));
        EXPECT_EQ(started.GetCode(), c.code) << c.loadType << "/" << c.otherType;
        if (started == 0) {
            ASSERT_TRUE(answer().has_value());
            ASSERT_TRUE(jobsEnded());
        }
    }
    (void)busy;
}

TEST_F(PopulateBEJob, TheListFollowsTheStepAndRunTypeOneGetsOneDefaultEdition) {
    struct Case {
        const char* what;
        int bvType;
        bool atomic;
        int rowLimit;
        const char* shortName;
        std::size_t deletions;
        bool warned;
    };
    const Case cases[] = {
        {"atomic, type 1, nothing to delete", 1, true, 0, "PopCmdLst", 1, false},
        {"atomic, type 0, nothing to delete", 0, true, 0, "PopCmdLst", 0, false},
        {"atomic with a row limit", 0, true, 50, "PopCmdLst", 0, false},
        {"composite with a row limit", 0, false, 50, "PopSamIRCmdLst", 0, true},
    };
    for (const Case& c : cases) {
        load->setBVType(static_cast<std::uint32_t>(c.bvType));
        // One database and no commit row count make the step composite.
        ASSERT_EQ(load->setCommitRowCount(c.atomic ? 100 : 0), 0);
        ASSERT_EQ(load->update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        const int e = newEdition(E::kPopulating);
        ZQPopulateBEJob job(ZQAddress(0, "localhost", ""), u"LOAD", e, c.rowLimit, ZQSTRING(), 0, 0, nullptr);
        ASSERT_EQ(job.Validate(), 0) << c.what;
        collect();
        logged.clear();
        ZQRC rc;
        const auto list = job.GetCommandListType({}, rc);
        ASSERT_NE(list, nullptr) << c.what << " " << rc.GetCode();
        EXPECT_EQ(list->GetShortName().toAscii(), c.shortName) << c.what;
        std::size_t deletions = 0;
        for (std::size_t i = 0; i < list->size(); ++i) deletions += list->command(i).GetCommandType() == 9;
        EXPECT_EQ(deletions, c.deletions) << c.what;
        EXPECT_EQ(warningCodes() == std::vector<int>{7263}, c.warned) << c.what;
    }
}

struct ProgramCase {
    int programType;
    const char* populate;
    const char* replace;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << "program type " << c.programType; }

class PopulateBEJobProgramStep : public PopulateBEJob, public testing::WithParamInterface<ProgramCase> {};

// A replication program runs the subscription; any program replaces with
// the program's list, type 7 included.
INSTANTIATE_TEST_SUITE_P(, PopulateBEJobProgramStep,
                         testing::Values(ProgramCase{7, "RunJRSub", "RepUDPCmdLst"},
                                         ProgramCase{2, "PopUDPCmdLst", "RepUDPCmdLst"}),
                         [](const auto& info) { return "type" + std::to_string(info.param.programType); });

TEST_P(PopulateBEJobProgramStep, TheProgramChoosesTheListAndARowLimitIsOnlyAWarning) {
    const ProgramCase c = GetParam();
    program(*load, c.programType);
    ASSERT_EQ(db.connection().commit(), 0);
    const int e = newEdition(E::kPopulating);
    ZQPopulateBEJob populate(ZQAddress(0, "localhost", ""), u"LOAD", e, 50, ZQSTRING(), 0, 0, nullptr);
    ASSERT_EQ(populate.Validate(), 0);
    collect();
    logged.clear();
    ZQRC rc;
    const auto populateList = populate.GetCommandListType({}, rc);
    ASSERT_NE(populateList, nullptr) << rc.GetCode();
    EXPECT_EQ(populateList->GetShortName().toAscii(), c.populate);
    EXPECT_THAT(warningCodes(), ElementsAre(7263));
    EXPECT_EQ(rc.GetCode(), 0) << "the warning changes no result";
    ZQReplaceBEJob replace(ZQAddress(0, "localhost", ""), u"LOAD", e, nullptr);
    ASSERT_EQ(replace.Validate(), 0);
    const auto replaceList = replace.GetCommandListType({}, rc);
    ASSERT_NE(replaceList, nullptr) << rc.GetCode();
    EXPECT_EQ(replaceList->GetShortName().toAscii(), c.replace);
}

TEST_F(PopulateBEJob, WithoutAnAgentNoCommandRunsAndNoEditionIsLeftBeingPurged) {
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "AGENTMODULE", u"/nonexistent/agent", ""), 0);
    // Run type 0 (keeping one) marks the old edition and gives its status
    // back; run type 2 (no maximum) collects it without marking it.
    for (const int maxEditions : {1, 0}) {
        shapeStep(2, maxEditions);
        const int old = newEdition(E::kWarning);
        const int e = newEdition(E::kPopulating);
        EXPECT_NE(run(POPULATE_BE, e), 0) << maxEditions;
        EXPECT_EQ(statusOf(old), E::kWarning) << maxEditions;
        EXPECT_EQ(rowsOf(e), 0) << maxEditions;
        EXPECT_THAT(errorCodes(), Contains(7350));
        EXPECT_EQ(received(AGENT_CONNECT_TO_TARGET), 0u) << "no command ran";
        setStatus(old, E::kFailed);
    }
}

TEST_F(PopulateBEJob, AnEditionThatCannotBeMarkedEndsTheRunAndThoseMarkedGetTheirStatusBack) {
    shapeStep(2, 1);
    const int older = newEdition(E::kSuccessful);
    const int newer = newEdition(E::kWarning);
    // The newest is marked first; the older one's row refuses the change.
    ASSERT_EQ(db.refuseUpdates("edition", "editionNumber", std::to_string(older).c_str()), 0);
    server->script("");
    const int e = newEdition(E::kPopulating);
    EXPECT_EQ(run(POPULATE_BE, e), 7055);
    EXPECT_EQ(statusOf(newer), E::kWarning) << "given back";
    EXPECT_EQ(statusOf(older), E::kSuccessful);
    EXPECT_EQ(server->journal("start").size(), 0u) << "no agent was started";
}

// --- cancel and the row count of a running population ----------------------------------------------

class PopulateBEJobWhileRunning : public PopulateBEJob {
protected:
    // A population of a new edition whose insert moves one row every 10 ms,
    // without a commit row count, started and seen at its insert.
    int startSlowPopulation() {
        // The source named on another host: not the target's database, so
        // the step stays atomic without a commit row count.
        EXPECT_EQ(sourceIR->setHostName(u"127.0.0.1"), 0);
        EXPECT_EQ(sourceIR->update(), 0);
        shapeStep(0, 3, 0);
        EXPECT_TRUE(load->isAtomic());
        server->script("15 rowdelay 10\n15 cancelok\n");
        const int e = newEdition(E::kPopulating);
        EXPECT_EQ(start(request(POPULATE_BE, e)), 0);
        EXPECT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
        return e;
    }
    ZQRC cancel(int e) {
        ZQRC rc(7501);
        (void)ZQJobTable::Instance()->FindJob(0, u"LOAD", e, [&](ZQabsJob& job) { rc = job.Cancel(); });
        return rc;
    }
};

TEST_F(PopulateBEJobWhileRunning, QueryRowCountJobTellsTheCountsAndCancelRollsTheListBack) {
    const int e = startSlowPopulation();
    // While it runs: a second populate of the edition, and a replace or a
    // purge of it, are refused; the tree job's populate would wait.
    EXPECT_EQ(start(request(POPULATE_BE, e)).GetCode(), 7312);
    EXPECT_EQ(start(request(REPLACE_BE, e)).GetCode(), 7313);
    setStatus(e, E::kSuccessful);
    EXPECT_EQ(start(request(PURGE_BE, e)).GetCode(), 7313);
    setStatus(e, E::kPopulating);
    // The row count: a job of its own, answered to the same requester.
    ASSERT_EQ(start(request(QUERY_ROW_COUNT, e)), 0);
    const auto counted = answer();
    ASSERT_TRUE(counted.has_value()) << "no answer to the row count";
    EXPECT_EQ(KernelClient::codeOf(*counted), 0);
    EXPECT_EQ(counted->GetCommand(), QUERY_ROW_COUNT);
    EXPECT_GE(counted->RowCount, 0);
    EXPECT_LE(counted->RowCount, 1000);
    EXPECT_EQ(cancel(e).GetCode(), 0);
    EXPECT_EQ(cancel(e).GetCode(), 7502) << "a second cancel";
    const auto ended = answer();
    ASSERT_TRUE(ended.has_value()) << "no answer to the population";
    EXPECT_EQ(KernelClient::codeOf(*ended), 7500);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(e), E::kCancelRequested);
    EXPECT_EQ(rowsOf(e), 0) << "the list rolled back";
    EXPECT_EQ(ZQDispatcher::Instance()->AgentCount(), 0u) << "no agent is left";
    EXPECT_TRUE(awaitReceived(AGENT_ROLLBACK_WORK));
}

TEST_F(PopulateBEJobWhileRunning, QueryRowCountJobRefusesAnEditionWithoutARunningPopulationWithAnAgent) {
    // None at all: the server's domain.
    ZQQueryRowCountJob none(ZQAddress(0, "localhost", ""), u"LOAD", 30, nullptr);
    const ZQRC noJob = none.Validate();
    EXPECT_EQ(noJob.GetCode(), 7315);
    EXPECT_EQ(noJob.GetDomain(), ZQRC::WhsSrv);
    // A population that has no agent yet: the metadata domain.
    servertest::TestJob populating(u"LOAD", 30, 0);
    ASSERT_EQ(ZQJobTable::Instance()->AddJob(&populating), 0);
    collect();
    logged.clear();
    ZQQueryRowCountJob early(ZQAddress(0, "localhost", ""), u"LOAD", 30, nullptr);
    const ZQRC noAgent = early.Validate();
    ASSERT_EQ(ZQJobTable::Instance()->RemoveJob(&populating), 0);
    EXPECT_EQ(noAgent.GetCode(), 7315);
    EXPECT_EQ(noAgent.GetDomain(), ZQRC::WhsQMD);
    // One record: the found job had no failure to report, only a missing agent.
    const auto errors = ofKind(kLogError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GetRC().GetCode(), 7315);
}

// --- replacing an edition ----------------------------------------------------------------------

// Source and target are in one scratch database: the step is composite (no
// commit row count), as is the replace list that the edition's names choose.
class ReplaceBEJob : public PopulateBEJob {
protected:
    void SetUp() override {
        PopulateBEJob::SetUp();
        if (HasFatalFailure()) return;
        load->makeComposite();
        shapeStep(2, 3, 0);
    }
};

TEST_F(ReplaceBEJob, ADevelopmentStepIsReplacedAndItsEditionHoldsTheRowsOnce) {
    ASSERT_EQ(load->setStatus(BusinessView::Development), 0);
    ASSERT_EQ(load->update(), 0);
    server->script("");
    const int e = newEdition(E::kPopulating);
    ASSERT_EQ(run(POPULATE_BE, e), 7301);
    EXPECT_EQ(run(REPLACE_BE, e), 0);
    EXPECT_EQ(run(REPLACE_BE, e), 0);
    EXPECT_EQ(rowsOf(e), 1000) << "the replace deletes the edition's rows first";
    EXPECT_THAT(errorCodes(), ElementsAre(7301));
}

TEST_F(ReplaceBEJob, AFailedReplaceGivesEveryMarkedEditionItsStatusBack) {
    // Run types 2, 4 and 5 (a step of type 2 keeping no maximum): the
    // editions the step no longer keeps are marked, then given back.
    for (const int bvType : {2, 4, 5}) {
        shapeStep(bvType, 0, 0);
        const int first = newEdition(E::kSuccessful);
        const int second = newEdition(E::kWarning);
        server->script("27 error 15001\n");
        const int e = newEdition(E::kPopulating);
        EXPECT_EQ(run(REPLACE_BE, e), 15001) << "type " << bvType;
        EXPECT_EQ(statusOf(first), E::kSuccessful) << "type " << bvType;
        EXPECT_EQ(statusOf(second), E::kWarning) << "type " << bvType;
        setStatus(first, E::kFailed);
        setStatus(second, E::kFailed);
    }
}

// --- purging an edition --------------------------------------------------------------------------

class PurgeBEJob : public PopulateBEJob {
protected:
    // A completed edition of LOAD with rows on the target.
    int populated(int status) {
        server->script("");
        const int e = populateAndComplete();
        setStatus(e, status);
        return e;
    }
};

TEST_F(PurgeBEJob, OnlyACompletedEditionIsPurgedAndOnlyOneWithRowsUsesTheAgent) {
    // Without a commit row count a failed or cancelled run committed nothing.
    ASSERT_EQ(load->setCommitRowCount(0), 0);
    ASSERT_EQ(load->update(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    struct Case {
        int status;
        int code;
        bool rowGoes;
    };
    const Case cases[] = {{E::kScheduled, 7307, false}, {E::kPopulating, 7307, false}, {E::kRetryPending, 7307, false},
                          {E::kPurging, 7307, false},   {E::kFailed, 0, true},        {E::kCancelled, 0, true}};
    for (const Case& c : cases) {
        const int e = newEdition(c.status);
        EXPECT_EQ(run(PURGE_BE, e), c.code) << "status " << c.status;
        EXPECT_EQ(statusOf(e), c.rowGoes ? -1 : c.status) << "status " << c.status;
    }
    EXPECT_EQ(server->journal("start").size(), 0u) << "no agent was started";
}

TEST_F(PurgeBEJob, APurgeRemovesExactlyItsRowsAndItsRow) {
    const int first = populated(E::kSuccessful);
    const int second = populated(E::kSuccessful);
    const long long before = targetRows("1 = 1");
    EXPECT_EQ(run(PURGE_BE, second), 0);
    EXPECT_EQ(rowsOf(second), 0);
    EXPECT_EQ(rowsOf(first), 1000);
    EXPECT_EQ(targetRows("1 = 1"), before - 1000);
    EXPECT_EQ(statusOf(second), -1);
    EXPECT_EQ(statusOf(first), E::kSuccessful);
}

TEST_F(PurgeBEJob, AFailedOrCancelledRunThatCommittedRowsLosesThemToo) {
    // LOAD commits every 100 rows: a run that ended badly may have left rows.
    for (const int status : {E::kFailed, E::kCancelled}) {
        const int e = populated(status);
        const long long before = targetRows("1 = 1");
        EXPECT_EQ(run(PURGE_BE, e), 0) << "status " << status;
        EXPECT_EQ(rowsOf(e), 0) << "status " << status;
        EXPECT_EQ(targetRows("1 = 1"), before - 1000) << "status " << status;
        EXPECT_EQ(statusOf(e), -1) << "status " << status;
    }
}

TEST_F(PurgeBEJob, AFailedDeleteOrNoAgentGivesTheEditionItsStatusBackAndKeepsItsRows) {
    const int failed = populated(E::kWarning);
    server->script("9 error 15003\n");
    EXPECT_EQ(run(PURGE_BE, failed), 15003) << "the agent's delete failed";
    const int unserved = populated(E::kInterrupted);
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "AGENTMODULE", u"/nonexistent/agent", ""), 0);
    EXPECT_NE(run(PURGE_BE, unserved), 0) << "no agent";
    for (const auto& [e, status] : {std::pair{failed, E::kWarning}, std::pair{unserved, E::kInterrupted}}) {
        EXPECT_EQ(statusOf(e), status) << e;
        EXPECT_EQ(rowsOf(e), 1000) << e;
    }
}

TEST_F(PurgeBEJob, ARowThatCannotBeDeletedAfterTheAgentsWorkIsAFailure) {
    const int e = populated(E::kSuccessful);
    ASSERT_EQ(db.refuseDeletes("edition", "editionNumber", std::to_string(e).c_str()), 0);
    EXPECT_EQ(run(PURGE_BE, e), 7056);
    EXPECT_EQ(rowsOf(e), 0) << "the agent deleted the rows";
}

TEST_F(PurgeBEJob, AProcessEditionLosesOnlyItsRowAndNoStepIsRead) {
    const auto p = process("NIGHT");
    const ZQBusinessEdition e = servertest::storeEdition(nullptr, {.status = E::kSuccessful}, nullptr, p.get());
    EXPECT_EQ(run(PURGE_BE, e.getEditionNumber(), "NOSUCHSTEP"), 0);
    EXPECT_EQ(statusOf(e.getEditionNumber()), -1);
    EXPECT_EQ(server->journal("start").size(), 0u);
}

}  // namespace
