// The promote job: the list it chooses for a step, the promote lists' create
// and grant commands by their two flags, a replication program's list with
// the index of its kind of target table, its refusals before it starts, and
// through our agent on a scratch database of the back end under test the
// target table created, the table recorded as created, the step in test and
// its statistics row, for a replication step too; a list that fails, a
// program that cannot be read and a step that cannot be stored leave the
// step in development, and the edition row of an FTP source goes with the
// job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ZQPromoteBVJob.h"
#include "ZQPromoteCommandList.h"
#include "ZQPromoteCompositeCommandList.h"
#include "ZQPromoteFTPCommandList.h"
#include "ZQExecDDLCommand.h"
#include "ZQPromoteFlatFileCommandList.h"
#include "ZQPromoteUDPCommandList.h"
#include "ServerHarness.h"
#include "ZQConfiguration.h"
#include "ZQJobTable.h"
#include "wipqueue.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "enumTable.h"
#include "queries.h"
#include "servercodes.h"
#include "promotedstep.h"
#include "stepjobtesting.h"

namespace {

using Choice = ZQPromoteBVJob::ListChoice;
using Kind = ScratchAgentDatabases::Kind;
using stepjobtest::RunningJob;

// The arguments go source first, then target, each as name and sub-type, so a case in the table
// below reads in the direction the data flows.
StepSides sidesOf(const char* source, int sourceSubType, const char* target, int targetSubType) {
    StepSides sides;
    sides.sourceName = source;
    sides.sourceSubType = sourceSubType;
    sides.targetName = target;
    sides.targetSubType = targetSubType;
    return sides;
}

// ChooseList takes just the program and the two sides, so the choice is tested here without a job,
// a database or an agent.
TEST(PromoteBVJobListChoice, TheListFitsTheStepsProgramAndItsSources) {
    constexpr int none = ZQPromoteBVJob::kNoProgram;
    struct Case {
        const char* label;
        int program;
        StepSides sides;
        Choice choice;
    };
    // The program decides first: 7 gives Replication although the source is 71, and 2 gives
    // Program although it is 70. Without a program a source of 71 gives FtpFile even when both
    // sides are equal. After that, name and sub-type must both match for SameDatabase, which two
    // empty sides do as well; "d" against "D" does not match and gives Other.
    const std::vector<Case> cases = {
        {"replication program, whatever the source", 7, sidesOf("S", 71, "", 0), Choice::Replication},
        {"a program", 2, sidesOf("S", 70, "", 0), Choice::Program},
        {"a stored procedure", 4, sidesOf("D", 3, "D", 3),
         Choice::Program},
        {"flat files on the network", none, sidesOf("F", 70, "T", 11), Choice::LocalFile},
        {"flat files by FTP", none, sidesOf("F", 71, "F", 71),
         Choice::FtpFile},
        {"the same database", none, sidesOf("D", 3, "D", 3),
         Choice::SameDatabase},
        {"neither source nor target", none, sidesOf("", 0, "", 0), Choice::SameDatabase},
        {"same name, other sub-type", none, sidesOf("D", 3, "D", 11),
         Choice::Other},
        {"another database", none, sidesOf("D", 3, "E", 3),
         Choice::Other},
        {"names differ in case", none, sidesOf("d", 3, "D", 3),
         Choice::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(ZQPromoteBVJob::ChooseList(c.program, c.sides), c.choice) << c.label;
}

// The commands' codes of a list.
std::vector<int> codesOf(const ZQabsCommandList& list) {
    // The codes keep the list's order, so a caller can compare a whole sequence and not just look
    // for single commands.
    std::vector<int> codes;
    for (std::size_t i = 0; i < list.size(); ++i) codes.push_back(list.command(i).GetCommandType());
    return codes;
}

TEST(PromoteBVJobListChoice, OnlyAStepThatCreatesATableNotYetCreatedGetsTheCreateAndGrant) {
    using testing::Contains;
    using testing::Not;
    struct Case {
        int noCreate, tableCreated;
        bool creates;
    };
    // These are the four combinations of the two flags. Only 0, 0 creates; either flag alone is
    // enough to leave out both the create and the grant, because a grant without a create would
    // have no new table to serve.
    for (const Case& c : {Case{0, 0, true}, Case{1, 0, false}, Case{0, 1, false}, Case{1, 1, false}}) {
        std::vector<std::unique_ptr<ZQabsCommandList>> lists;
        lists.push_back(std::make_unique<ZQPromoteCommandList>(c.noCreate, c.tableCreated));
        lists.push_back(std::make_unique<ZQPromoteCompositeCommandList>(c.noCreate, c.tableCreated));
        lists.push_back(std::make_unique<ZQPromoteFlatFileCommandList>(c.noCreate, c.tableCreated));
        lists.push_back(std::make_unique<ZQPromoteFTPCommandList>(c.noCreate, c.tableCreated));
        // This list has to stay the last one added: the size check at the end of the loop reaches
        // it through lists.back().
        lists.push_back(std::make_unique<ZQPromoteUDPCommandList>(4, c.noCreate, c.tableCreated));
        for (const auto& list : lists) {
            const std::vector<int> codes = codesOf(*list);
            const std::string label = list->GetShortName().toAscii() + " with " + std::to_string(c.noCreate) + ", " +
                                      std::to_string(c.tableCreated);
            if (c.creates) {
                EXPECT_THAT(codes, Contains(AGENT_CREATE_BUSINESS_VIEW)) << label;
                EXPECT_THAT(codes, Contains(AGENT_GRANT_BV_PRIVILEGE)) << label;
            } else {
                EXPECT_THAT(codes, Not(Contains(AGENT_CREATE_BUSINESS_VIEW))) << label;
                EXPECT_THAT(codes, Not(Contains(AGENT_GRANT_BV_PRIVILEGE))) << label;
            }
        }
        // With the create this list holds 7 commands, without it none. The size is checked for
        // this list only; for the others just the presence or absence of the two commands is.
        EXPECT_EQ(lists.back()->size(), c.creates ? 7u : 0u) << "the program step's list is empty without a create";
    }
}

// On a control database: what the job refuses before it starts.
class PromoteBVJobValidation : public stepjobtest::StepJobDatabase {};

TEST_F(PromoteBVJobValidation, AStepOutOfDevelopmentAnUnknownStepAndASecondPromotionAreRefused) {
    struct Case {
        const char* status;  // nullptr: no such step
        bool targetTable;
        int runningKind;  // -1: none
        int code;
        const char* token;
    };
    // For a step out of development the first token is a number, 2 for Test and 3 for Production,
    // and the job's short name comes second; in the other refusals the short name comes first. The
    // last two cases pass: a running job of kind 6 does not conflict, and kind 5 conflicts only if
    // the step has a target table.
    const std::vector<Case> cases = {
        {"Test", true, -1, srvcode::kPromoteNotInDevelopment, "2"},
        {"Production", true, -1, srvcode::kPromoteNotInDevelopment, "3"},
        {nullptr, false, -1, srvcode::kStepNotRead, "CrBusViewTbl"},
        {"Development", true, 5, srvcode::kSameJobRunning, "CrBusViewTbl"},
        {"Development", true, 6, 0, nullptr},   // a job of another kind on the step
        {"Development", false, 5, 0, nullptr},  // no target table: no conflict check
    };
    int made = 0;
    for (const Case& c : cases) {
        // Each case has a step of its own, PROMOTE1 to PROMOTE6, so that none meets the step of an
        // earlier case.
        const std::string name = "PROMOTE" + std::to_string(++made);
        if (c.status) (void)stepIn(name.c_str(), c.status, nullptr, c.targetTable);
        RunningJob running(c.runningKind, name.c_str());
        // The object is built for every case but put beside the job only for a real kind, so
        // endRunning below is also called when nothing was started.
        if (c.runningKind >= 0) runAlongside(running);
        (void)reports();
        ZQPromoteBVJob job(ZQAddress(), ZQSTRING(name), nullptr);
        const ZQRC rc = job.Validate();
        EXPECT_EQ(rc.GetCode(), c.code) << name;
        if (c.token) {
            // The reports are taken once and kept, because both tokens have to come from the same
            // report, and the check for an empty list must come before back() is used.
            const std::vector<ZQLogMessage> sent = reports();
            ASSERT_FALSE(sent.empty()) << name;
            EXPECT_EQ(sent.back().GetRC().token(0).toAscii(), c.token) << name;
            if (c.code == srvcode::kPromoteNotInDevelopment) {
                EXPECT_EQ(sent.back().GetRC().token(1).toAscii(), "CrBusViewTbl");
            }
        }
        endRunning();
    }
}

// Through our agent: the promotable step of promotedstep.h.
class PromoteBVJob : public stepjobtest::PromotableStep {};

TEST_F(PromoteBVJob, TheAgentCreatesTheTargetTableAndTheStepIsInTestWithItsStatisticsRow) {
    // On failure the reported codes are printed, since the job's return code alone may not tell
    // which command failed.
    ASSERT_EQ(promote(), 0) << "codes reported: " << testing::PrintToString(errorCodes());
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Index, "IXT"));
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_EQ(tableCreated(), 1);
    // The counters are part of the condition, so a row that exists but does not start from zero is
    // not counted.
    EXPECT_EQ(statisticsRows("TotalGoodPulls = 0 AND TotalFailedPulls = 0 AND TotalExecTime = 0"), 1);
    EXPECT_EQ(requests(AGENT_CREATE_BUSINESS_VIEW).size(), 1u);
    EXPECT_EQ(requests(AGENT_CONNECT_TO_SOURCE).size(), 0u) << "the composite list connects once, to the target";
    const std::vector<std::string> names = recordNames();
    EXPECT_THAT(names, testing::Contains("CrBusViewTbl"));
    EXPECT_THAT(names, testing::Contains("PromSamIRCmdLst"));
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(PromoteBVJob, AWebSourceCountsAsItsRealDatabaseTypeAndMeetsItsTargetInOneDatabase) {
    // The source has the web sub-type, but its real sub-type and its database name are those of
    // the target. If the plain sub-type were compared, the two sides would differ and the choice
    // would be Other instead of SameDatabase.
    auto web = resource({.name = "WEB", .dbName = scratch.dataSource(), .kind = IR_DBTYPE_WEB,
                         .subType = IR_SDBTYPE_WEB, .realSubType = IR_SDBTYPE_KYLAR});
    auto page = table(*web, "P", {{.name = "A"}});
    // The step's existing input is removed first, so that the page of WEB is its only source when
    // the sides are gathered.
    exec("DELETE FROM " + ServerDatabase::table("relationship") + " WHERE relation_name = 'BV_TO_Input_DR' AND source_rztid = '" +
         idOf(*tstep) + "'");
    reads(*tstep, *page);
    ASSERT_EQ(db.connection().commit(), 0);
    ZQPromoteBVJob job(ZQAddress(), u"TSTEP", nullptr);
    ASSERT_EQ(job.Validate(), 0);
    // The job's stages are called one by one, in the order the job needs them, so that the sides
    // can be looked at before the list is chosen from them. No list is run here.
    ASSERT_EQ(job.GatherIRData(), 0);
    EXPECT_EQ(job.getSides().sourceSubType, IR_SDBTYPE_KYLAR);
    EXPECT_EQ(job.getSides().sourceName, scratch.dataSource());
    EXPECT_EQ(job.getSides().targetSubType, IR_SDBTYPE_KYLAR);
    ZQRC rc;
    const auto list = job.GetCommandListType(rc);
    ASSERT_EQ(rc, 0);
    ASSERT_NE(list, nullptr);
    // This is the same list that the plain promotion above records, so a web source on the
    // target's database is promoted just like an ordinary one.
    EXPECT_EQ(list->GetShortName().toAscii(), "PromSamIRCmdLst");
}

TEST_F(PromoteBVJob, AFailedListLeavesTheStepInDevelopmentWithoutStatistics) {
    // The agent refuses the connect to the target.
    server->script("4 error 15001\n");
    const ZQRC rc = promote();
    // Any failure will do here; what matters is that nothing after the refused connect left a
    // trace: no table, no created flag, no statistics row and no change of status.
    EXPECT_NE(rc, 0);
    EXPECT_EQ(status(), BusinessView::Development);
    EXPECT_EQ(tableCreated(), 0);
    EXPECT_EQ(statisticsRows(), 0);
    EXPECT_FALSE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_THAT(errorCodes(), testing::Contains(srvcode::kJobRunFailed));
}

TEST_F(PromoteBVJob, AStepThatCannotBeStoredKeepsItsCreatedTableAndStaysInDevelopment) {
    // Only updates of the step's own row are refused. The target table and its created flag are
    // kept elsewhere, so they can still be stored before the job fails on the step.
    ASSERT_EQ(db.refuseUpdates("businessview", "TSTEP"), 0);
    const ZQRC rc = promote();
    // The refusal must be lifted before the second promotion below, which has to store the same
    // step.
    ASSERT_EQ(db.stopRefusing("businessview"), 0);
    EXPECT_EQ(rc.GetCode(), srvcode::kStepNotStored);
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(tableCreated(), 1) << "so that a second promotion does not create it again";
    EXPECT_EQ(status(), BusinessView::Development);
    EXPECT_EQ(statisticsRows(), 0);

    // The second promotion: the table exists, the list creates nothing.
    ASSERT_EQ(promote(), 0);
    EXPECT_EQ(status(), BusinessView::Test);
    // The count covers both promotions: the first sent the one create request, and the second
    // found the created flag set to 1 and sent none.
    EXPECT_EQ(requests(AGENT_CREATE_BUSINESS_VIEW).size(), 1u);
}

TEST_F(PromoteBVJob, AProgramThatCannotBeReadLeavesTheStepInDevelopment) {
    // The step is related to an id for which no program was made, so the relation is found but the
    // program behind it is not.
    relate("BV_TO_AggregFunc", idOf(*tstep), "0000099999");
    ASSERT_EQ(db.connection().commit(), 0);
    const ZQRC rc = promote();
    // An unreadable program must stop the job. Were it treated as no program at all, the step
    // would be given a list by its two databases and its table would be created.
    EXPECT_EQ(rc.GetCode(), srvcode::kProgramNotRead);
    EXPECT_EQ(status(), BusinessView::Development);
    EXPECT_FALSE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(statisticsRows(), 0);
}

TEST_F(PromoteBVJob, AReplicationProgramGetsTheReplicationListWithTheIndexOfItsKindOfTargetTable) {
    // Agent codes: control connect, source connect, delete and create the
    // subscription, commit, rollback, both disconnects, then on the target.
    const std::vector<int> subscription = {4, 3, 41, 40, 2, 24, 14, 13, 4};
    // The expected list depends on two separate answers: whether the table is still to be created,
    // and whether an index belongs to it. The column text starts with a blank because it is
    // appended directly to the table name.
    struct Case {
        const char* label;
        const char* programName;
        bool replicationStepType;
        bool tableCreated;
        const char* indexed;  // the index's column, nullptr for no index command
        bool creates;
    };
    // An index needs three things together: a step of the replication type, a kind of table that
    // has one, and a table not yet created. Each of the last three cases lacks just one of them;
    // the first two show that the indexed column differs by kind.
    const std::vector<Case> cases = {
        {"staging table", "RZT.STAGING_TABLE", true, false, " (JQZSNAP_COMMITSEQ)", true},
        {"change aggregate", "RZT.CHANGE_AGGREGATE", true, false, " (JQZSNAP_LLOGMARKER DESC)", true},
        {"point in time: no index", "RZT.POINT_IN_TIME", true, false, nullptr, true},
        {"a step of another type: no index", "RZT.STAGING_TABLE", false, false, nullptr, true},
        {"a table created already", "RZT.STAGING_TABLE", true, true, nullptr, false},
    };
    int made = 0;
    // The running number keeps the cases apart: the first uses step REPL1, target R1 and source
    // S1, and so on.
    for (const Case& c : cases) {
        const std::string n = std::to_string(++made);
        const std::string stepName = "REPL" + n, tableName = "R" + n;
        auto target = table(*targetIR, tableName, {{.name = "A"}});
        // The flag is stored before the job gathers its data, so that the job finds the table
        // recorded as created.
        if (c.tableCreated) {
            ASSERT_EQ(target->setTableCreated(1), 0);
            ASSERT_EQ(target->update(0), 0);
        }
        auto s = step(stepName.c_str());
        writes(*s, *target);
        reads(*s, *table(*sourceIR, "S" + n, {{.name = "A"}}));
        replicates(*s, c.programName, c.replicationStepType);

        // The list is only built and inspected, never run, so this test needs no answers from an
        // agent for the subscription.
        ZQPromoteBVJob job(ZQAddress(), ZQSTRING(stepName), nullptr);
        ASSERT_EQ(job.Validate(), 0) << c.label;
        ASSERT_EQ(job.GatherIRData(), 0) << c.label;
        ZQRC rc;
        const auto list = job.GetCommandListType(rc);
        ASSERT_EQ(rc, 0) << c.label;
        ASSERT_NE(list, nullptr) << c.label;
        EXPECT_EQ(list->GetShortName().toAscii(), "PromReplBusView") << c.label;
        // The staging table gives 14 commands: the 9 of the subscription, the create, the index,
        // then 2, 24 and 14. Point in time lacks the index and gives 13. For a table created
        // already only the closing 14 follows the subscription, 10 in all, so the subscription is
        // renewed even when there is nothing to create.
        std::vector<int> expected = subscription;
        if (c.creates) expected.push_back(AGENT_CREATE_BUSINESS_VIEW);
        if (c.indexed) expected.push_back(AGENT_EXEC_DDL);
        if (c.creates) expected.insert(expected.end(), {2, 24});
        expected.push_back(14);
        EXPECT_EQ(codesOf(*list), expected) << c.label;
        for (std::size_t i = 0; i < list->size(); ++i) {
            // The cast picks out the index command among the others. Cases without an index skip
            // it, since the comparison of codes above has already shown that they hold none.
            const auto* ddl = dynamic_cast<const ZQExecDDLCommand*>(&list->command(i));
            if (!ddl || !c.indexed) continue;
            const std::string text = ddl->GetDDLText().toAscii();
            // The index's name is generated, so only the text around it is compared: for the first
            // case the statement must end with " ON R1 (JQZSNAP_COMMITSEQ)".
            EXPECT_THAT(text, testing::StartsWith("CREATE INDEX IX")) << c.label;
            EXPECT_THAT(text, testing::EndsWith(" ON " + tableName + c.indexed)) << c.label;
        }
    }
}

// Our agent answers the subscription's two commands, which need a
// replication control server; everything else runs on the scratch databases.
TEST_F(PromoteBVJob, AReplicationStepIsPromotedWithItsTargetTableAndItsIndex) {
    // An aggregate: its control columns are time stamps, which the scratch
    // databases take as they stand.
    replicates(*tstep, "RZT.CHANGE_AGGREGATE");
    // The target table gets the control columns of a change aggregate. The index is made on one of
    // them, so without this step the index statement would name a column that T does not have.
    ASSERT_EQ(targetTable->createJRAttributes(-1, REPL_TARGET_CHANGE_AGGREGATE, 0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // Each line gives a command code and what the agent does with it; only 40 and 41, the
    // subscription's create and delete, are answered this way.
    server->script("40 reply\n41 reply\n");
    ASSERT_EQ(promote(), 0) << "codes reported: " << testing::PrintToString(errorCodes());
    // The list's commands, then whatever the pool sends the agent it got back.
    std::vector<std::string> codes = receivedCodes();
    // The full list has 14 commands, but its two rollbacks (24) are not sent when all goes well,
    // which leaves 12. The minimum keeps resize from filling a shorter list with empty strings, so
    // a missing command shows up as such in the comparison.
    codes.resize(std::min<std::size_t>(codes.size(), 12));
    EXPECT_THAT(codes, testing::ElementsAre("4", "3", "41", "40", "2", "14", "13", "4", "7", "37", "2", "14"));
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    const auto ddl = requests(AGENT_EXEC_DDL);
    // The single statement has to be there before its text is taken from ddl[0].
    ASSERT_EQ(ddl.size(), 1u);
    const std::string statement = ddl[0].at("stmt1");
    // The name starts at position 13 and ends before the next blank. From "CREATE INDEX IX1 ON T"
    // the search finds the blank at 16, so 3 characters are taken: "IX1".
    const std::string index = statement.substr(13, statement.find(' ', 13) - 13);  // after "CREATE INDEX "
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Index, index)) << statement;
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_EQ(tableCreated(), 1);
    EXPECT_EQ(statisticsRows("TotalGoodPulls = 0 AND TotalFailedPulls = 0"), 1);
    EXPECT_THAT(recordNames(), testing::Contains("PromReplBusView"));
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(PromoteBVJob, TheEditionRowOfAnFtpSourceGoesWithTheJobAndOneThatCannotBeStoredFailsIt) {
    // TSTEP reads a file of a source of flat files copied by FTP instead.
    auto files = resource({.name = "FILES", .dbName = "FILES", .kind = IR_DBTYPE_FLATFILE, .subType = IR_SDBTYPE_FFREMOTE});
    auto file = table(*files, "F", {{.name = "A"}});
    // The database source is taken away, so that the file is the step's only input and the FTP
    // list is chosen.
    exec("DELETE FROM " + ServerDatabase::table("relationship") + " WHERE relation_name = 'BV_TO_Input_DR' AND source_rztid = '" +
         idOf(*tstep) + "'");
    reads(*tstep, *file);
    ASSERT_EQ(db.connection().commit(), 0);
    // The count is taken before the job exists, so it can be compared with the count after the job
    // is gone.
    const long long before = zqtest::queryNumber(db.connection(), ZQSTRING("SELECT COUNT(*) FROM " + ServerDatabase::table("edition")));
    {
        // The inner block sets the job's lifetime: the edition number is read while the job lives,
        // and the rows are counted again only after its destructor has run.
        ZQPromoteBVJob job(ZQAddress(), u"TSTEP", nullptr);
        (void)promote(job);  // the file cannot be reached: the list's result does not matter here
        EXPECT_GT(job.getEditionNumber(), 0) << "the copy's name came from a row of its own";
    }
    EXPECT_EQ(zqtest::queryNumber(db.connection(), ZQSTRING("SELECT COUNT(*) FROM " + ServerDatabase::table("edition"))),
              before)
        << "and the row went with the job";

    // The copy's row is the only one without a step name.
    ASSERT_EQ(db.refuseInserts("edition", "businessview", ""), 0);
    const ZQRC rc = promote();
    ASSERT_EQ(db.stopRefusing("edition"), 0);
    // Without a row for the copy there is no name for it, so the job ends with this code and the
    // step is not moved to test.
    EXPECT_EQ(rc.GetCode(), srvcode::kJobEditionNotStored);
    EXPECT_EQ(status(), BusinessView::Development);
}

// Through the server: the fixture of promotedstep.h.
class PromoteBVJobEndToEnd : public stepjobtest::PromotableStepThroughServer {};

// The requests build on each other: the promotion brings the step to Test, the failed activation
// must leave it there, the second activation takes it to Production, and the suspension brings it
// back. None of them can be moved or left out on its own.
TEST_F(PromoteBVJobEndToEnd, APromotedStepIsActivatedAndSuspendedThroughTheServer) {
    ASSERT_EQ(ask(CREATE_BV_TABLE), 0) << hub->output();
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_EQ(tableCreated(), 1);
    EXPECT_EQ(statisticsRows("TotalGoodPulls = 0 AND TotalFailedPulls = 0 AND TotalExecTime = 0"), 1);
    EXPECT_TRUE(logged("JobCommand", "CrBusViewTbl")) << "the job's records";
    EXPECT_TRUE(logged("CLType", "PromSamIRCmdLst")) << "the list's records";

    // A second schedule, after the first in the step's order, ended before
    // it began: it gives no next run, and the activation leaves nothing.
    auto ended = scheduleFrom(2, "2001-01-01");
    // A step's activation is all or nothing: one schedule without a next run undoes the good one
    // before it. A process's activation differs, since it keeps the editions that succeeded and
    // only returns the failure.
    EXPECT_EQ(ask(ACTIVATE_BV_SCHEDULES), srvcode::kStepEditionsNotScheduled);
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_THAT(scheduledRows(), testing::IsEmpty());
    // Reading the events also uses them up: the checks further down expect just the events that
    // came after the previous call.
    EXPECT_THAT(heard(), testing::ElementsAre(ZQBusinessEdition::kScheduled, ZQBusinessEdition::kDeleted))
        << "the first schedule's edition was scheduled and given up again";
    EXPECT_TRUE(logged("ErrorRC1", std::to_string(srvcode::kNextRunNotCalculated)));
    // Both codes are logged, the cause at the single schedule and the result for the whole
    // activation, while the client is given only the latter.
    EXPECT_TRUE(logged("ErrorRC1", std::to_string(srvcode::kStepEditionsNotScheduled)));
    // A write of this process runs on a transaction begun after the server's.
    ASSERT_EQ(db.connection().commit(), 0);
    // Cutting the relations that point to the ended schedule leaves the step with its first
    // schedule alone, so the same request can now succeed.
    exec("DELETE FROM " + ServerDatabase::table("relationship") + " WHERE target_rztid = '" + idOf(*ended) + "'");
    ASSERT_EQ(db.connection().commit(), 0);

    ASSERT_EQ(ask(ACTIVATE_BV_SCHEDULES), 0) << hub->output();
    EXPECT_EQ(status(), BusinessView::Production);
    const auto scheduled = scheduledRows();
    // Exactly one row is required before going on, because its first column, the edition number,
    // is needed after the suspension.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_THAT(heard(), testing::ElementsAre(ZQBusinessEdition::kScheduled)) << "the scheduler took it";

    ASSERT_EQ(ask(SUSPEND_BV_SCHEDULES), 0) << hub->output();
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_THAT(scheduledRows(), testing::IsEmpty());
    // The edition is looked for by its number as well, since a row that only lost its scheduled
    // status would also be absent from the list above.
    EXPECT_EQ(zqtest::queryNumber(db.connection(), ZQSTRING("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") +
                                                            " WHERE editionnumber = " + scheduled[0][0])),
              0);
    EXPECT_THAT(heard(), testing::ElementsAre(ZQBusinessEdition::kDeleted)) << "and gave it up";
}

}  // namespace
