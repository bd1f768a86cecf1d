// The population lists: each list's composition under each of its
// constructor conditions against tables written from the lists' own
// definitions, the deletion lines of the ODBC list, and ODBC and composite
// population runs on our test agent between scratch databases of the back
// end under test, with the statistics they record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZQCompositeCommandList.h"
#include "ZQLogStatistics.h"
#include "ZQODBCCommandList.h"
#include "ZQPurgeBVCommandList.h"
#include "ZQReplaceCommandList.h"
#include "ZQReplaceCompositeCommandList.h"
#include "ZQRunJRSubscriptionCommandList.h"
#include "commandlisttesting.h"
#include "commandtesting.h"
#include "kerneltrace.h"
#include "loggermessage.h"
#include "loggerstandin.h"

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
         {"40 RunJRSub", "4 (0,1)", "42 (0,1)", "2 (0,1)", "24 (1,1)", "43 (0,1)", "14 (2,0)"}},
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

// The step LOAD of the fixture, promoted: its statistics row, its agent
// site, the agent from the pool.
class PopulationCommandListsOnAgent : public commandtest::EditionStepDatabase {
protected:
    void SetUp() override {
        EditionStepDatabase::SetUp();
        popSite = AgentPoolDatabase::site("population", "");
        ASSERT_EQ(load->setAgentSite(popSite.get()), 0);
        load = reload("LOAD");
        ASSERT_EQ(ZQLogStatistics().AddBVInfo(u"LOAD", u"KVT UDB", u"SOURCE", u"KVT UDB", u"TARGET", 5, u"P1"), 0);
    }
    long long statistic(const std::string& column) {
        return db.number("SELECT " + column + " FROM " + db.table("statistics").toAscii() + " WHERE BVName = 'LOAD'");
    }
    ZQRC runList(ZQabsBVCommandList& list) {
        const ZQRC built = list.Build(load.get(), &loadEdition);
        if (built != 0) return built;
        return list.Execute(&server->queue, agent);
    }
    std::vector<std::string> receivedCodes() {
        std::vector<std::string> codes;
        for (const auto& line : server->journal("received")) codes.push_back(line.at("code"));
        return codes;
    }
    // The list and command records in the order they reached the logger.
    std::vector<std::string> records() {
        collect();
        std::vector<std::string> found;
        for (const ZQLogMessage& m : logged) {
            if (m.LogMessageType == kLogCommandListStart) found.push_back("list start");
            if (m.LogMessageType == kLogCommandListEnd) found.push_back("list end");
            if (m.LogMessageType == kLogCommandStart) found.push_back("start " + m.GetCLSubCommand().toAscii());
            if (m.LogMessageType == kLogCommandEnd) found.push_back("end " + m.GetCLSubCommand().toAscii());
        }
        return found;
    }

    std::unique_ptr<AgentSite> popSite;
};

TEST_F(PopulationCommandListsOnAgent, AnODBCListMovesTheRowsRecordsItsRunAndFramesEveryCommand) {
    startAgent();
    ZQODBCCommandList list(editions({6}), 0, 0, 2);
    const ZQRC rc = runList(list);
    ASSERT_EQ(rc, 0) << rc.GetCode() << " " << rc.GetSystemMessage().toAscii();

    EXPECT_EQ(targetRows("EDNO = 7 AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(targetRows("EDNO = 6"), 0) << "the edition to delete went";
    EXPECT_EQ(statistic("TotalGoodPulls"), 1);
    EXPECT_EQ(statistic("TotalFailedPulls"), 0);
    EXPECT_EQ(statistic("TotalRowCountB"), 1000);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "9", "28", "15", "2", "13", "14"))
        << "the rollback does not run";
    const std::vector<std::string> names = {"connectToTarget",   "connectToSource", "deleteEdition",
                                            "selectEdition",     "fetchAndInsertX", "commitWork",
                                            "disconnectFromSource", "disconnectFromTarget"};
    std::vector<std::string> expected{"list start"};
    for (const std::string& n : names) {
        expected.push_back("start " + n);
        expected.push_back("end " + n);
    }
    expected.push_back("list end");
    EXPECT_EQ(records(), expected);
    const auto ends = ofKind(kLogCommandListEnd);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].GetBVName().toAscii(), "LOAD");
    EXPECT_EQ(ends[0].GetBENumber(), 7u);
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(PopulationCommandListsOnAgent, WithACommitRowCountTheListInsertsFirstThenDeletesTheOldEditions) {
    startAgent();
    ZQODBCCommandList list(editions({3, 6}), 0, 500, 2);
    ASSERT_EQ(runList(list), 0);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "28", "15", "9", "9", "2", "13", "14"));
    EXPECT_EQ(targetRows("EDNO = 6"), 0);
    EXPECT_EQ(targetRows("EDNO = 7 AND NAME = 'item ' || ID"), 1000);
}

TEST_F(PopulationCommandListsOnAgent, AFailedSelectSkipsTheDataPartRollsBackDisconnectsAndRecordsAFailedPull) {
    startAgent("28 error 15001\n");
    ZQODBCCommandList list(editions({6}), 0, 500, 2);
    const ZQRC rc = runList(list);
    EXPECT_EQ(rc.GetCode(), 15001);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "28", "24", "13", "14"));
    EXPECT_EQ(targetRows("EDNO = 6"), 1) << "nothing was deleted";
    EXPECT_EQ(statistic("TotalGoodPulls"), 0);
    EXPECT_EQ(statistic("TotalFailedPulls"), 1);
    EXPECT_EQ(statistic("TotalRowCountB"), 0);
}

TEST_F(PopulationCommandListsOnAgent, TheCompositeListMovesTheRowsWithOneSelectAndInsert) {
    startAgent();
    // Source and target in one database and no commit row count: the step
    // is composite, its INSERT selects inside the target database.
    ASSERT_EQ(load->setCommitRowCount(0), 0);
    ZQCompositeCommandList list(editions({6}));
    const ZQRC rc = runList(list);
    ASSERT_EQ(rc, 0) << rc.GetCode() << " " << rc.GetSystemMessage().toAscii();
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "9", "27", "2", "14"));
    EXPECT_EQ(targetRows("EDNO = 6"), 0);
    EXPECT_EQ(targetRows("EDNO = 7 AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(statistic("TotalGoodPulls"), 1);
}

}  // namespace
