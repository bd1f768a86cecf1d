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

// Keeps the order of the numbers, which the lists follow in their deletions: {3, 4} shows up as "9
// #3" and then "9 #4". No numbers give an empty list, the case of nothing old to delete.
EditionList editions(std::initializer_list<int> numbers) {
    EditionList list;
    for (int n : numbers) {
        ZQBusinessEdition e;
        e.setEditionNumber(n);
        list.append(e);
    }
    return list;
}

// One constructor call and the composition it must give. The list is made only when its case is
// checked, through the base type, so lists of different classes share one table.
struct CompositionCase {
    const char* name;
    std::function<std::unique_ptr<ZQabsCommandList>()> make;
    Rows expected;
};

// Besides the header row and the command codes, the rows show arguments: "9 #3" deletes edition 3,
// "9 #0" is the deletion of the current edition that the replace lists put before the old ones,
// and "15 [50,0]" holds the two numbers passed to the constructor, the second being the commit row
// count. The word "data" marks the data command.
TEST(PopulationCommandLists, EveryListsCompositionUnderEachConditionIsItsDefinitions) {
    // The makers below refer to these two by reference, so they must live until the loop at the
    // end has run.
    const EditionList none = editions({}), twoOld = editions({3, 4});
    // For the ODBC, flat file and FTP lists the order turns on two arguments together. (0, 500, 2)
    // puts 28 and 15 before the deletions; (50, 0, 2) has no commit row count and (0, 500, 1) has
    // another step type, and both delete first. The replace and composite lists take neither
    // argument and delete first. The file lists add their own steps around the same core: 25
    // before and after for a flat file, 5 at the start and 10 at the end for FTP.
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
         {"3 PopLocFFCmdList", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "28 (0,1)",
          "15 [50,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"flat file, delete first (step type 1)",
         [&] { return std::make_unique<ZQFlatFileCommandList>(twoOld, 0, 500, 1); },
         {"3 PopLocFFCmdList", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "28 (0,1)",
          "15 [0,500] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"flat file, insert first", [&] { return std::make_unique<ZQFlatFileCommandList>(twoOld, 7, 500, 2); },
         {"3 PopLocFFCmdList", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "28 (0,1)", "15 [7,500] (0,1) data",
          "9 #3 (0,1)", "9 #4 (0,1)", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"FTP, delete first (no commit row count)",
         [&] { return std::make_unique<ZQFTPCommandList>(twoOld, 50, 0, 2); },
         {"4 PopFTPFFCmdLst", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "28 (0,1)",
          "15 [50,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"FTP, delete first (step type 1)", [&] { return std::make_unique<ZQFTPCommandList>(twoOld, 0, 500, 1); },
         {"4 PopFTPFFCmdLst", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #3 (0,1)", "9 #4 (0,1)", "28 (0,1)",
          "15 [0,500] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"FTP, insert first", [&] { return std::make_unique<ZQFTPCommandList>(twoOld, 7, 500, 2); },
         {"4 PopFTPFFCmdLst", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "28 (0,1)", "15 [7,500] (0,1) data",
          "9 #3 (0,1)", "9 #4 (0,1)", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"replace flat file, nothing else to delete",
         [&] { return std::make_unique<ZQReplaceFlatFileCommandList>(none); },
         {"8 RepLocFFCmdLst", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #0 (0,1)", "28 (0,1)",
          "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"replace flat file", [&] { return std::make_unique<ZQReplaceFlatFileCommandList>(twoOld); },
         {"8 RepLocFFCmdLst", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #0 (0,1)", "9 #3 (0,1)", "9 #4 (0,1)",
          "28 (0,1)", "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (2,0)"}},
        {"replace FTP, nothing else to delete", [&] { return std::make_unique<ZQReplaceFTPCommandList>(none); },
         {"9 RepFTPFFCmdList", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #0 (0,1)", "28 (0,1)",
          "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
        {"replace FTP", [&] { return std::make_unique<ZQReplaceFTPCommandList>(twoOld); },
         {"9 RepFTPFFCmdList", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1)", "9 #0 (0,1)", "9 #3 (0,1)", "9 #4 (0,1)",
          "28 (0,1)", "15 [0,0] (0,1) data", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "10 (2,0)"}},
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
    // The replication cases at the end show a second unit of work that starts with another 4 once
    // the first has disconnected. A promote runs 4, 7, 37, 2, 24, 14 there, drops 37 when the
    // index statement is empty, and shrinks to 4 and 14 when the first argument is 1 or the
    // sub-type is 3. A purge has the second unit only with the arguments (0, 1).
    for (const CompositionCase& c : cases) EXPECT_EQ(describe(*c.make()), c.expected) << c.name;
}

// The deletion lines are traced by the constructor itself, so the list is neither built nor
// executed here.
TEST(PopulationCommandLists, TheODBCListShowsEachDeletionOnlyWhenItInsertsFirst) {
    const struct {
        std::int32_t commitRowCount;
        int stepType;
        // How many deletion lines must appear: two, one for each old edition, or none.
        std::size_t lines;
    } cases[] = {{500, 2, 2}, {500, 1, 0}, {0, 2, 0}};
    // Only 500 with step type 2 inserts first. The other two cases change one value each, so
    // neither the count nor the step type is enough alone.
    for (const auto& c : cases) {
        // Level 0 is set on purpose: the deletion lines have to appear even then.
        setKernelTraceSettings(0, "hostA", "HUBSERVER");
        std::vector<std::string> lines;
        {
            // The capture covers the constructor and no more, and its lines are copied out before
            // the block ends.
            CapturedTrace trace;
            ZQODBCCommandList list(editions({3, 4}), 0, c.commitRowCount, c.stepType);
            lines = trace.lines();
        }
        std::vector<std::string> shown;
        // Other trace lines may come along with the constructor's; only the deletion lines count.
        for (const std::string& line : lines)
            if (line.find("   Current edition to be deleted = ") != std::string::npos) shown.push_back(line);
        EXPECT_EQ(shown.size(), c.lines) << c.commitRowCount << "/" << c.stepType;
        // The order matters as well as the number: the lines must follow the edition list, 3
        // before 4.
        if (c.lines == 2) {
            EXPECT_NE(shown[0].find("deleted = 3"), std::string::npos) << shown[0];
            EXPECT_NE(shown[1].find("deleted = 4"), std::string::npos) << shown[1];
        }
        // Done for each case, so that the settings do not reach the tests that follow.
        resetKernelTraceSettingsForTests();
    }
}

// A failure in a file population list, with commands answering as
// scripted in the list's own composition: no data command runs after it,
// the work is rolled back, the connections are closed and the file's
// cleanup (the local copy's deletion, the post-access command) still runs.
class PopulationCommandListsScripted : public servertest::ServerState {};

// Each case takes the conditions of a real list but scripted commands in place of its own, which
// checks the control flow without an agent process or a database.
TEST_F(PopulationCommandListsScripted, AFailureSkipsTheDataPartAndStillRollsBackDisconnectsAndCleansUp) {
    using commandlisttest::Answer;
    const EditionList twoOld = editions({3, 4});
    const struct {
        const char* name;
        std::function<std::unique_ptr<ZQabsCommandList>()> make;
        // The place of the failing command, counted from 0 and without the header row. In the
        // first case the commands are 25, 12, 4, 3, 9, 9, 28, 15, 2, 24, 13, 14, 25, so 6 is the
        // select (28).
        std::size_t failing;
        // The places that must have run. For a failure at 6 these are 0 to 6, then 9 to 12: the
        // insert (7) and the commit (8) are passed over, and the rollback, both disconnects and
        // the post-access command follow.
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
    // The FTP case fails at its very first command, before there is any connection, and the
    // closing commands from 9 on still run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new journal for each case, since ran is compared as a whole.
        commandlisttest::Journal journal;
        // specsOf turns the real list's composition into scripted commands; the map replaces the
        // answer of one place with 15001.
        commandlisttest::TestBVList list(journal,
                                         commandlisttest::specsOf(*c.make(), {{c.failing, Answer{.code = 15001}}}));
        ZQMessageQ queue;
        commandtest::AddressAgent agent(1);
        // The first failure's code has to come through, although the clean-up commands after it
        // succeed.
        EXPECT_EQ(list.Execute(&queue, &agent).GetCode(), 15001);
        EXPECT_EQ(journal.ran, c.ran);
    }
}

// The step LOAD of the fixture, promoted: its statistics row, its agent
// site, the agent from the pool.
class PopulationCommandListsOnAgent : public commandtest::EditionStepDatabase {
protected:
    // The site is stored on the step before the step is read again, and the reread one is what
    // runList gives to Build.
    void SetUp() override {
        EditionStepDatabase::SetUp();
        popSite = AgentPoolDatabase::site("population", "");
        ASSERT_EQ(load->setAgentSite(popSite.get()), 0);
        load = reload("LOAD");
        // The totals are read from this step's row, so it must be there before a list runs. They
        // start at zero: a failed run leaves the good pulls at 0.
        ASSERT_EQ(ZQLogStatistics().AddBVInfo(u"LOAD", u"KVT UDB", u"SOURCE", u"KVT UDB", u"TARGET", 5, u"P1"), 0);
    }
    // column goes into the statement as it stands, so it has to be a plain column name of the
    // statistics table.
    long long statistic(const std::string& column) {
        return db.number("SELECT " + column + " FROM " + db.table("statistics").toAscii() + " WHERE BVName = 'LOAD'");
    }
    // A failed Build is returned as it is and nothing is executed, so no command reaches the
    // agent. The edition filled is the fixture's loadEdition, number 7.
    ZQRC runList(ZQabsBVCommandList& list) {
        const ZQRC built = list.Build(load.get(), &loadEdition);
        if (built != 0) return built;
        return list.Execute(&server->queue, agent);
    }
    // The agent's own record of what arrived, which shows the commands a list really sent rather
    // than those it is composed of.
    std::vector<std::string> receivedCodes() {
        std::vector<std::string> codes;
        for (const auto& line : server->journal("received")) codes.push_back(line.at("code"));
        return codes;
    }
    // The list and command records in the order they reached the logger.
    std::vector<std::string> records() {
        // Has to come first, because the loop reads what has been gathered in logged.
        collect();
        std::vector<std::string> found;
        // List and command records go into one sequence, so a comparison shows the nesting: a
        // command's end must come before the next one's start, and all of them lie between the
        // list's two records. Records of other kinds are passed over.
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
    // No commit row count, so edition 6 is deleted before the rows of edition 7 are inserted.
    ZQODBCCommandList list(editions({6}), 0, 0, 2);
    const ZQRC rc = runList(list);
    ASSERT_EQ(rc, 0) << rc.GetCode() << " " << rc.GetSystemMessage().toAscii();

    // The name is compared with the row's own ID, so a count of 1000 also shows that the columns
    // of a row stayed together.
    EXPECT_EQ(targetRows("EDNO = 7 AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(targetRows("EDNO = 6"), 0) << "the edition to delete went";
    EXPECT_EQ(statistic("TotalGoodPulls"), 1);
    EXPECT_EQ(statistic("TotalFailedPulls"), 0);
    EXPECT_EQ(statistic("TotalRowCountB"), 1000);
    // The list's composition with 24 left out; that one runs only after a failure.
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "9", "28", "15", "2", "13", "14"))
        << "the rollback does not run";
    // The names stand in the order of the codes above, from 4 (connectToTarget) and 3
    // (connectToSource) to 13 and 14. The target is connected first and disconnected last.
    const std::vector<std::string> names = {"connectToTarget",   "connectToSource", "deleteEdition",
                                            "selectEdition",     "fetchAndInsertX", "commitWork",
                                            "disconnectFromSource", "disconnectFromTarget"};
    std::vector<std::string> expected{"list start"};
    // Eight commands give sixteen records, eighteen with the list's start and end.
    for (const std::string& n : names) {
        expected.push_back("start " + n);
        expected.push_back("end " + n);
    }
    expected.push_back("list end");
    EXPECT_EQ(records(), expected);
    // The end record must also name the step and the edition that was filled, 7, not the edition
    // that was deleted.
    const auto ends = ofKind(kLogCommandListEnd);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].GetBVName().toAscii(), "LOAD");
    EXPECT_EQ(ends[0].GetBENumber(), 7u);
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(PopulationCommandListsOnAgent, WithACommitRowCountTheListInsertsFirstThenDeletesTheOldEditions) {
    startAgent();
    // The count of 500 together with step type 2 selects the insert-first order.
    ZQODBCCommandList list(editions({3, 6}), 0, 500, 2);
    ASSERT_EQ(runList(list), 0);
    // The 1000 rows exceed the commit row count of 500, yet 15 arrives once: the whole move is a
    // single command to the agent. Two old editions give two 9s, and they come after it.
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "28", "15", "9", "9", "2", "13", "14"));
    EXPECT_EQ(targetRows("EDNO = 6"), 0);
    EXPECT_EQ(targetRows("EDNO = 7 AND NAME = 'item ' || ID"), 1000);
}

TEST_F(PopulationCommandListsOnAgent, AFailedSelectSkipsTheDataPartRollsBackDisconnectsAndRecordsAFailedPull) {
    // The agent answers the select (28) with 15001; the commands before it succeed.
    startAgent("28 error 15001\n");
    // The insert-first order places the select ahead of the deletion, so edition 6 has not been
    // touched when the failure comes.
    ZQODBCCommandList list(editions({6}), 0, 500, 2);
    const ZQRC rc = runList(list);
    EXPECT_EQ(rc.GetCode(), 15001);
    // After the 28 there is no 15, 9 or 2. The rollback (24) runs in their place, and both
    // connections are still closed.
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "28", "24", "13", "14"));
    EXPECT_EQ(targetRows("EDNO = 6"), 1) << "nothing was deleted";
    // The run is recorded even though it failed: it counts as one failed pull and adds no rows.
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
    // There is no 3 and no 13, since no separate source connection is used; 27 takes the place of
    // the pair 28 and 15.
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "9", "27", "2", "14"));
    EXPECT_EQ(targetRows("EDNO = 6"), 0);
    // The same result in the target as from the ODBC list, so the two ways of filling an edition
    // can be compared directly.
    EXPECT_EQ(targetRows("EDNO = 7 AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(statistic("TotalGoodPulls"), 1);
}

}  // namespace
