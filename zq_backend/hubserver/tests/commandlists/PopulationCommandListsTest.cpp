// The population lists: each list's composition under each of its
// constructor conditions against tables written from the lists' own
// definitions, the deletion lines of the ODBC list, and ODBC and composite
// population runs on our test agent between scratch databases of the back
// end under test, with the statistics they record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LoggerHarness.h"
#include "ZQCompositeCommandList.h"
#include "ZQFTPCommandList.h"
#include "ZQFlatFileCommandList.h"
#include "ZQLogStatistics.h"
#include "ZQMessageQ.h"
#include "ZQODBCCommandList.h"
#include "ZQPromoteJRCommandList.h"
#include "ZQPurgeBVCommandList.h"
#include "ZQPurgeJRCommandList.h"
#include "ZQReplaceCommandList.h"
#include "ZQReplaceCompositeCommandList.h"
#include "ZQReplaceFTPCommandList.h"
#include "ZQReplaceFlatFileCommandList.h"
#include "ZQRunJRSubscriptionCommandList.h"
#include "commandlisttesting.h"
#include "commandtesting.h"
#include "kerneltrace.h"
#include "loggermessage.h"
#include "loggerstandin.h"
#include "servertesting.h"

namespace {

using commandlisttest::describe;
using Rows = std::vector<std::string>;
using EditionList = ZQabsBVCommandList::EditionList;

EditionList editions(std::initializer_list<int> numbers) {
    EditionList list;
    for (int n : numbers) {
        ZQBusinessEdition e;
        e.setEditionNumber(n);
        list.append(e);
    }
    return list;
}

struct CompositionCase {
    const char* name;
    std::function<std::unique_ptr<ZQabsCommandList>()> make;
    Rows expected;
};

TEST(PopulationCommandLists, EveryListsCompositionUnderEachConditionIsItsDefinitions) {
    const EditionList none = editions({}), twoOld = editions({3, 4});
    const CompositionCase cases[] = {
        {"ODBC, delete first (no commit row count)",
         [&] { return std::make_unique<ZQODBCCommandList>(twoOld, 50, 0, 2); },
         {"0 PopCmdLst", "4 (0,1)", "3 (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "28 (0,1)", "15 [50,0] (0,1) data",
          "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)"}},
        {"ODBC, delete first (step type 1)",
         [&] { return std::make_unique<ZQODBCCommandList>(twoOld, 0, 500, 1); },
         {"0 PopCmdLst", "4 (0,1)", "3 (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "28 (0,1)", "15 [0,500] (0,1) data",
          "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)"}},
        {"ODBC, insert first",
         [&] { return std::make_unique<ZQODBCCommandList>(twoOld, 0, 500, 2); },
         {"0 PopCmdLst", "4 (0,1)", "3 (0,1)", "28 (0,1)", "15 [0,500] (0,1) data", "9 #3 (0,1)", "9 #4 (0,1)",
          "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)"}},
        {"composite", [&] { return std::make_unique<ZQCompositeCommandList>(twoOld); },
         {"1 PopSamIRCmdLst", "4 (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "27 (0,1) data", "2 (0,1)", "24 (1,1)",
          "14 (2,0)"}},
        {"replace, nothing else to delete", [&] { return std::make_unique<ZQReplaceCommandList>(none); },
         {"5 RepCmdLst", "4 (0,1)", "3 (0,1)", "9 #0 (0,1)", "28 (0,1)", "15 [0,0] (0,1) data", "2 (0,1)",
          "24 (1,1)", "13 (2,0)", "14 (2,0)"}},
        {"replace", [&] { return std::make_unique<ZQReplaceCommandList>(twoOld); },
         {"5 RepCmdLst", "4 (0,1)", "3 (0,1)", "9 #0 (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "28 (0,1)",
          "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)"}},
        {"replace composite", [&] { return std::make_unique<ZQReplaceCompositeCommandList>(twoOld); },
         {"6 RepSamIRCmdLst", "4 (0,1)", "9 #0 (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "27 (0,1) data", "2 (0,1)",
          "24 (1,1)", "14 (2,0)"}},
        {"purge", [] { return std::make_unique<ZQPurgeBVCommandList>(); },
         {"16 PrgBusView", "4 (0,1)", "11 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"subscription run", [] { return std::make_unique<ZQRunJRSubscriptionCommandList>(); },
         {"40 RunJRSub", "4 jr (0,1)", "42 (0,1)", "2 (0,1)", "24 (1,1)", "43 (0,1)", "14 (2,0)"}},
        {"flat file, delete first (no commit row count)",
         [&] { return std::make_unique<ZQFlatFileCommandList>(twoOld, 50, 0, 2); },
         {"3 PopLocFFCmdList", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #3 (0,1)", "9 #4 (0,1)",
          "28 (0,1)", "15 [50,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"flat file, delete first (step type 1)",
         [&] { return std::make_unique<ZQFlatFileCommandList>(twoOld, 0, 500, 1); },
         {"3 PopLocFFCmdList", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #3 (0,1)", "9 #4 (0,1)",
          "28 (0,1)", "15 [0,500] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"flat file, insert first", [&] { return std::make_unique<ZQFlatFileCommandList>(twoOld, 7, 500, 2); },
         {"3 PopLocFFCmdList", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "28 (0,1)", "15 [7,500] (0,1) data",
          "9 #3 (0,1)", "9 #4 (0,1)", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"FTP, delete first (no commit row count)",
         [&] { return std::make_unique<ZQFTPCommandList>(twoOld, 50, 0, 2); },
         {"4 PopFTPFFCmdLst", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #3 (0,1)", "9 #4 (0,1)",
          "28 (0,1)", "15 [50,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"FTP, delete first (step type 1)", [&] { return std::make_unique<ZQFTPCommandList>(twoOld, 0, 500, 1); },
         {"4 PopFTPFFCmdLst", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #3 (0,1)", "9 #4 (0,1)",
          "28 (0,1)", "15 [0,500] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"FTP, insert first", [&] { return std::make_unique<ZQFTPCommandList>(twoOld, 7, 500, 2); },
         {"4 PopFTPFFCmdLst", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "28 (0,1)", "15 [7,500] (0,1) data",
          "9 #3 (0,1)", "9 #4 (0,1)", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"replace flat file, nothing else to delete",
         [&] { return std::make_unique<ZQReplaceFlatFileCommandList>(none); },
         {"8 RepLocFFCmdLst", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #0 (0,1)", "28 (0,1)",
          "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"replace flat file", [&] { return std::make_unique<ZQReplaceFlatFileCommandList>(twoOld); },
         {"8 RepLocFFCmdLst", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #0 (0,1)", "9 #3 (0,1)",
          "9 #4 (0,1)", "28 (0,1)", "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)",
          "25 post (2,0)"}},
        {"replace FTP, nothing else to delete", [&] { return std::make_unique<ZQReplaceFTPCommandList>(none); },
         {"9 RepFTPFFCmdList", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #0 (0,1)", "28 (0,1)",
          "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"replace FTP", [&] { return std::make_unique<ZQReplaceFTPCommandList>(twoOld); },
         {"9 RepFTPFFCmdList", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #0 (0,1)", "9 #3 (0,1)",
          "9 #4 (0,1)", "28 (0,1)", "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"replication purge, the target table not the warehouse's",
         [] { return std::make_unique<ZQPurgeJRCommandList>(1, 0); },
         {"39 PrgReplBusView", "4 jr (0,1)", "3 (0,1)", "41 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)", "13 (2,0)"}},
        {"replication purge, the target table dropped", [] { return std::make_unique<ZQPurgeJRCommandList>(0, 1); },
         {"39 PrgReplBusView", "4 jr (0,1)", "3 (0,1)", "41 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)", "13 (2,0)",
          "4 (0,1)", "11 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"replication promote, the table created with its index",
         [] { return std::make_unique<ZQPromoteJRCommandList>(0, 1, u"CREATE INDEX I ON T (A)", 0); },
         {"38 PromReplBusView", "4 jr (0,1)", "3 (0,1)", "41 (0,1)", "40 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)",
          "13 (2,0)", "4 (0,1)", "7 (0,1)", "37 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"replication promote, no index statement",
         [] { return std::make_unique<ZQPromoteJRCommandList>(0, 0, u"", 0); },
         {"38 PromReplBusView", "4 jr (0,1)", "3 (0,1)", "41 (0,1)", "40 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)",
          "13 (2,0)", "4 (0,1)", "7 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"replication promote, the target table not the warehouse's",
         [] { return std::make_unique<ZQPromoteJRCommandList>(1, 0, u"CREATE INDEX I ON T (A)", 0); },
         {"38 PromReplBusView", "4 jr (0,1)", "3 (0,1)", "41 (0,1)", "40 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)",
          "13 (2,0)", "4 (0,1)", "14 (2,0)"}},
        {"replication promote, a target with a sub-type",
         [] { return std::make_unique<ZQPromoteJRCommandList>(0, 0, u"CREATE INDEX I ON T (A)", 3); },
         {"38 PromReplBusView", "4 jr (0,1)", "3 (0,1)", "41 (0,1)", "40 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)",
          "13 (2,0)", "4 (0,1)", "14 (2,0)"}},
    };
    for (const CompositionCase& c : cases) EXPECT_EQ(describe(*c.make()), c.expected) << c.name;
}

TEST(PopulationCommandLists, TheODBCListShowsEachDeletionOnlyWhenItInsertsFirst) {
    const struct {
        std::int32_t commitRowCount;
        int stepType;
        std::size_t lines;
    } cases[] = {{500, 2, 2}, {500, 1, 0}, {0, 2, 0}};
    for (const auto& c : cases) {
        setKernelTraceSettings(0, "hostA", "HUBSERVER");
        std::vector<std::string> lines;
        {
            CapturedTrace trace;
            ZQODBCCommandList list(editions({3, 4}), 0, c.commitRowCount, c.stepType);
            lines = trace.lines();
        }
        std::vector<std::string> shown;
        for (const std::string& line : lines)
            if (line.find("   Current edition to be deleted = ") != std::string::npos) shown.push_back(line);
        EXPECT_EQ(shown.size(), c.lines) << c.commitRowCount << "/" << c.stepType;
        if (c.lines == 2) {
            EXPECT_NE(shown[0].find("deleted = 3"), std::string::npos) << shown[0];
            EXPECT_NE(shown[1].find("deleted = 4"), std::string::npos) << shown[1];
        }
        resetKernelTraceSettingsForTests();
    }
}

// A failure in a file population list, with commands answering as
// scripted in the list's own composition: no data command runs after it,
// the work is rolled back, the connections are closed and the file's
// cleanup (the local copy's deletion, the post-access command) still runs.
class PopulationCommandListsScripted : public servertest::ServerState {};

TEST_F(PopulationCommandListsScripted, AFailureSkipsTheDataPartAndStillRollsBackDisconnectsAndCleansUp) {
    using commandlisttest::Answer;
    const EditionList twoOld = editions({3, 4});
    const struct {
        const char* name;
        std::function<std::unique_ptr<ZQabsCommandList>()> make;
        std::size_t failing;
        std::vector<int> ran;
    } cases[] = {
        {"flat file, the select fails", [&] { return std::make_unique<ZQFlatFileCommandList>(twoOld, 0, 0, 2); }, 6,
         {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12}},
        {"flat file inserting first, the insert fails",
         [&] { return std::make_unique<ZQFlatFileCommandList>(twoOld, 0, 500, 2); }, 5,
         {0, 1, 2, 3, 4, 5, 9, 10, 11, 12}},
        {"FTP, the copy fails", [&] { return std::make_unique<ZQFTPCommandList>(twoOld, 0, 0, 2); }, 0,
         {0, 9, 10, 11, 12}},
        {"replace flat file, the describe fails",
         [&] { return std::make_unique<ZQReplaceFlatFileCommandList>(twoOld); }, 1, {0, 1, 10, 11, 12, 13}},
        {"replace FTP, the deletion of the current edition fails",
         [&] { return std::make_unique<ZQReplaceFTPCommandList>(twoOld); }, 4, {0, 1, 2, 3, 4, 10, 11, 12, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commandlisttest::Journal journal;
        commandlisttest::TestBVList list(journal,
                                         commandlisttest::specsOf(*c.make(), {{c.failing, Answer{.code = 15001}}}));
        ZQMessageQ queue;
        commandtest::AddressAgent agent(1);
        EXPECT_EQ(list.Execute(&queue, &agent).GetCode(), 15001);
        EXPECT_EQ(journal.ran, c.ran);
    }
}

// The step LOAD of the fixture, promoted, populated as edition 1: its
// statistics row, its agent site, the agent from the pool, and hublogger
// as a service on the same control database in the logger's place. The
// target holds rows of editions 3 and 4 besides the fixture's.
class PopulationCommandListsOnAgent : public commandtest::EditionStepDatabase {
protected:
    void SetUp() override {
        EditionStepDatabase::SetUp();
        popSite = AgentPoolDatabase::site("population", "");
        ASSERT_EQ(load->setAgentSite(popSite.get()), 0);
        load = reload("LOAD");
        ASSERT_EQ(ZQLogStatistics().AddBVInfo(u"LOAD", u"KVT Family", u"SOURCE", u"KVT Family", u"TARGET", 5, u"P1"), 0);
        ASSERT_EQ(scratch.run({"INSERT INTO " + scratch.target("ITEMS") + " VALUES (3, 'three', 3), (4, 'four', 4)"}),
                  "");
        edition(1, "LOAD", 2, "P1");
        loadEdition = editionOf("LOAD", 1);
        ASSERT_EQ(db.connection().commit(), 0);
        hublogger = std::make_unique<LoggerHarness>(db.database());
        ASSERT_TRUE(hublogger->prepare());
        ASSERT_EQ(hublogger->startService(), 0) << hublogger->logFile("HUBLOGGER.LOG");
        // The pool's services as before, with hublogger's port as the logger's.
        const std::string services = "zqkernel " + std::to_string(kernel->port()) + "/tcp\nzqlogger " +
                                     std::to_string(hublogger->port) + "/tcp\nzqd " + std::to_string(daemonPort) +
                                     "/tcp\n";
        setenv("ZQS_SERVICES", server->folder().write("services.hublogger", services).c_str(), 1);
    }
    long long statistic(const std::string& column) {
        return db.number("SELECT " + column + " FROM " + db.table("statistics").toAscii() + " WHERE BVName = 'LOAD'");
    }
    ZQRC runList(ZQabsBVCommandList& list) {
        const ZQRC built = list.Build(load.get(), &loadEdition);
        if (built != 0) return built;
        return list.Execute(&server->queue, agent);
    }
    // The list's and its commands' rows of hublogger's table, in order, each
    // as "<kind> <command>" for the step and edition.
    std::vector<std::string> loggedRecords() {
        std::vector<std::vector<std::string>> rows;
        EXPECT_TRUE(hublogger->settledRows("MsgType, CLCurrentCmd, MsgBVName, MsgBENumber", rows))
            << "the records did not all reach the log table";
        const std::map<std::string, std::string> kinds = {{"RuntimeCmdListBegin", "list start"},
                                                          {"RuntimeCmdListEnd", "list end"},
                                                          {"RuntimeCmdListStepBegin", "start"},
                                                          {"RuntimeCmdListStepEnd", "end"}};
        std::vector<std::string> found;
        for (const auto& row : rows) {
            const auto kind = kinds.find(row[0]);
            if (kind == kinds.end()) continue;
            EXPECT_EQ(row[2] + "/" + row[3], "LOAD/1") << row[0];
            found.push_back(kind->second.starts_with("list") ? kind->second : kind->second + " " + row[1]);
        }
        return found;
    }
    // The records a run of the commands gives: the list's start and end
    // framing a start and an end per command, in order.
    static std::vector<std::string> framed(const std::vector<std::string>& commands) {
        std::vector<std::string> expected{"list start"};
        for (const std::string& c : commands) {
            expected.push_back("start " + c);
            expected.push_back("end " + c);
        }
        expected.push_back("list end");
        return expected;
    }

    std::unique_ptr<AgentSite> popSite;
    std::unique_ptr<LoggerHarness> hublogger;
};

TEST_F(PopulationCommandListsOnAgent, AnODBCListMovesTheRowsRecordsItsRunAndFramesEveryCommand) {
    startAgent();
    ZQODBCCommandList list(editions({}), 0, 0, 2);
    const ZQRC rc = runList(list);
    ASSERT_EQ(rc, 0) << rc.GetCode() << " " << rc.GetSystemMessage().toAscii();

    EXPECT_EQ(targetRows("EDNO = 1 AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(targetRows("EDNO <> 1"), 4) << "the other editions stay";
    EXPECT_EQ(statistic("TotalGoodPulls"), 1);
    EXPECT_EQ(statistic("TotalFailedPulls"), 0);
    EXPECT_EQ(statistic("TotalRowCountB"), 1000);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "28", "15", "2", "13", "14"))
        << "the rollback does not run";
    EXPECT_EQ(loggedRecords(), framed({"connectToTarget", "connectToSource", "selectEdition", "fetchAndInsertX",
                                       "commitWork", "disconnectFromSource", "disconnectFromTarget"}));
}

TEST_F(PopulationCommandListsOnAgent, WithACommitRowCountTheListInsertsFirstThenDeletesTheOldEditions) {
    startAgent();
    std::vector<std::string> lines;
    std::unique_ptr<ZQODBCCommandList> list;
    {
        CapturedTrace trace;
        list = std::make_unique<ZQODBCCommandList>(editions({3, 4}), 0, 500, 2);
        lines = trace.lines();
    }
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("   Current edition to be deleted = ") != std::string::npos;
                            }),
              2);
    ASSERT_EQ(runList(*list), 0);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "28", "15", "9", "9", "2", "13", "14"));
    std::vector<std::string> deleted;
    for (const auto& line : requests(9)) deleted.push_back(line.at("deleteedition"));
    EXPECT_THAT(deleted, testing::ElementsAre("3", "4"));
    EXPECT_EQ(targetRows("EDNO IN (3, 4)"), 0);
    EXPECT_EQ(targetRows("EDNO = 1 AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(loggedRecords(),
              framed({"connectToTarget", "connectToSource", "selectEdition", "fetchAndInsertX", "deleteEdition",
                      "deleteEdition", "commitWork", "disconnectFromSource", "disconnectFromTarget"}));
}

TEST_F(PopulationCommandListsOnAgent, AFailedSelectSkipsTheDataPartRollsBackDisconnectsAndRecordsAFailedPull) {
    startAgent("28 error 15001\n");
    ZQODBCCommandList list(editions({3, 4}), 0, 500, 2);
    const ZQRC rc = runList(list);
    EXPECT_EQ(rc.GetCode(), 15001);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "28", "24", "13", "14"));
    EXPECT_EQ(targetRows("EDNO IN (3, 4)"), 2) << "nothing was deleted";
    EXPECT_EQ(targetRows("EDNO = 1"), 0);
    EXPECT_EQ(statistic("TotalGoodPulls"), 0);
    EXPECT_EQ(statistic("TotalFailedPulls"), 1);
    EXPECT_EQ(statistic("TotalRowCountB"), 0);
    EXPECT_EQ(loggedRecords(), framed({"connectToTarget", "connectToSource", "selectEdition", "rollbackWork",
                                       "disconnectFromSource", "disconnectFromTarget"}));
}

TEST_F(PopulationCommandListsOnAgent, TheCompositeListMovesTheRowsWithOneSelectAndInsert) {
    startAgent();
    // Source and target in one database and no commit row count: the step
    // is composite, its INSERT selects inside the target database.
    ASSERT_EQ(load->setCommitRowCount(0), 0);
    ZQCompositeCommandList list(editions({3}));
    const ZQRC rc = runList(list);
    ASSERT_EQ(rc, 0) << rc.GetCode() << " " << rc.GetSystemMessage().toAscii();
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "9", "27", "2", "14"));
    EXPECT_EQ(targetRows("EDNO = 3"), 0);
    EXPECT_EQ(targetRows("EDNO = 1 AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(statistic("TotalGoodPulls"), 1);
    EXPECT_EQ(statistic("TotalRowCountB"), 1000);
}

}  // namespace
