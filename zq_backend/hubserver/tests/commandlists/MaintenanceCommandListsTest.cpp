// The step maintenance lists: each list's composition against a table
// written from the lists' definitions, and the purge of an edition on our
// test agent, whole and with a failing commit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZQAddAliasCommandList.h"
#include "ZQAlterFlatFileCommandList.h"
#include "ZQAlterTableCommandList.h"
#include "ZQGrantCommandList.h"
#include "ZQMessageQ.h"
#include "ZQPurgeCommandList.h"
#include "ZQRemoveAliasCommandList.h"
#include "commandlisttesting.h"
#include "commandtesting.h"
#include "kerneltrace.h"
#include "servertesting.h"

namespace {

using commandlisttest::describe;
using Rows = std::vector<std::string>;

// Checks the maintenance lists at three depths. The first test compares each list's description
// with a table, without running anything. The scripted tests then run the flat-file alteration's
// real sequence with prepared answers and look at the class names it traces. Last, a purge is
// built, executed on the test agent and judged by the rows left in the target table.
TEST(MaintenanceCommandLists, EveryListsCompositionIsItsDefinitions) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<ZQabsCommandList>()> make;
        Rows expected;
    } cases[] = {
        {"add alias", [] { return std::make_unique<ZQAddAliasCommandList>(u"V1"); },
         {"18 AddBusViewAlias", "4 (0,1)", "6 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"remove alias", [] { return std::make_unique<ZQRemoveAliasCommandList>(u"V1"); },
         {"19 RemBusViewAl", "4 (0,1)", "8 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"grant", [] { return std::make_unique<ZQGrantCommandList>(); },
         {"17 GrntBVPriv", "4 (0,1)", "16 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"alter table", [] { return std::make_unique<ZQAlterTableCommandList>(u"0000000009"); },
         {"41 AltTgtTbl", "4 (0,1)", "32 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"purge an edition", [] { return std::make_unique<ZQPurgeCommandList>(); },
         {"10 PrgCmdLst", "4 (0,1)", "9 #0 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"alter a flat-file step", [] { return std::make_unique<ZQAlterFlatFileCommandList>(); },
         {"26 AltLocFFBusView", "25 pre (0,1)", "12 (0,1)", "4 (0,1)", "3 ff (0,1)", "32 bv (0,1)", "21 (0,1)",
          "22 (0,1)", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)", "25 post (0,1)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(*c.make()), c.expected) << c.name;
}

// The alteration of a flat-file step with commands answering as scripted in
// the list's own composition: its closing post-access command runs only
// when nothing failed, after both disconnects.
class MaintenanceCommandListsScripted : public servertest::ServerState {};

TEST_F(MaintenanceCommandListsScripted, TheAlterFlatFileListRunsItsPostAccessCommandOnlyWhenNothingFailed) {
    using commandlisttest::Answer;
    const struct {
        const char* name;
        // Keyed by position in the list; a position without an entry succeeds, so an empty map is
        // a run without failures.
        std::map<std::size_t, Answer> answers;
        int code;
        // Position 8 is the rollback and 11 the closing post-access command. When position 4
        // fails, 5 to 7 are skipped, 8 to 10 run and 11 is left out. A failed disconnect at 9 is
        // not essential, so 10 and 11 still run and the result stays 0.
        std::vector<int> ran;
    } cases[] = {
        {"every command succeeds", {}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}},
        {"the alteration fails", {{4, Answer{.code = 15001}}}, 15001, {0, 1, 2, 3, 4, 8, 9, 10}},
        {"a disconnect fails", {{9, Answer{.code = 15002}}}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZQAlterFlatFileCommandList alter;
        commandlisttest::Journal journal;
        // Codes, modes and essential flags come from the real list, so a change to its composition
        // shows up here as well; only the answers are scripted.
        commandlisttest::TestBVList list(journal, commandlisttest::specsOf(alter, c.answers));
        ZQMessageQ queue;
        commandtest::AddressAgent agent(1);
        EXPECT_EQ(list.Execute(&queue, &agent).GetCode(), c.code);
        EXPECT_EQ(journal.ran, c.ran);
    }
}

TEST_F(MaintenanceCommandListsScripted, TheAlterFlatFileListTracesUnderItsPromotionName) {
    // Tracing has to be on before the list is constructed, or its constructor line would be
    // missing.
    setKernelTraceSettings(4, "hostA", "HUBSERVER");
    std::string traced;
    {
        // The capture must outlive the list. The inner braces destroy the list while the capture
        // is still open, so the destructor's line is caught too.
        CapturedTrace trace;
        { ZQAlterFlatFileCommandList list; }
        for (const std::string& line : trace.lines()) traced += line + "\n";
    }
    EXPECT_NE(traced.find("enter method ZQPromoteFlatFileCommandList::Constructor"), std::string::npos) << traced;
    EXPECT_NE(traced.find("ZQPromoteFlatFileCommandList::Destructor"), std::string::npos) << traced;
    // The list's own class name must not appear anywhere in the trace, so renaming the traced
    // methods after the class breaks this test.
    EXPECT_EQ(traced.find("ZQAlterFlatFileCommandList"), std::string::npos) << traced;
}

class MaintenanceCommandListsOnAgent : public commandtest::EditionStepDatabase {
protected:
    void SetUp() override {
        EditionStepDatabase::SetUp();
        site = AgentPoolDatabase::site("maintenance", "");
        ASSERT_EQ(load->setAgentSite(site.get()), 0);
        // Reloaded so that Build works on the step as stored, with the site just set.
        load = reload("LOAD");
    }
    // Naming the struct inside the parameter declares it in the enclosing namespace, which is why
    // its definition can follow the class.
    void purge(const struct PurgeCase& c);
    std::unique_ptr<AgentSite> site;
};

// A purge of the build's edition (7) on the agent, started with the script.
struct PurgeCase {
    const char* script;
    int code;
    std::vector<std::string> codes;
    long long left;  // rows of edition 7 afterwards
};

// A failed ASSERT here leaves only this helper, not the calling test, so the tests do nothing
// after the call. Edition 6 is counted as well, because a purge that ignored the edition would
// also leave no rows of edition 7.
void MaintenanceCommandListsOnAgent::purge(const PurgeCase& c) {
    startAgent(c.script);
    ZQPurgeCommandList list;
    ASSERT_EQ(list.Build(load.get(), &loadEdition), 0);
    EXPECT_EQ(list.Execute(&server->queue, agent).GetCode(), c.code);
    EXPECT_EQ(receivedCodes(), c.codes);
    EXPECT_EQ(targetRows("EDNO = 7"), c.left) << "the edition's row";
    EXPECT_EQ(targetRows("EDNO = 6"), 1) << "another edition stays";
}

TEST_F(MaintenanceCommandListsOnAgent, APurgeDeletesTheRowsOfTheEditionItWasBuiltFor) {
    // Nothing fails, so the rollback, command 24, is absent between the commit and the disconnect.
    purge({"", 0, {"4", "9", "2", "14"}, 0});
}

TEST_F(MaintenanceCommandListsOnAgent, AFailedCommitOfAPurgeRollsItBackAndDisconnects) {
    // The agent answers the commit with 15002. The rollback then restores the row that command 9
    // had deleted, so one row of edition 7 is left, and the disconnect still follows.
    purge({"2 error 15002\n", 15002, {"4", "9", "2", "24", "14"}, 1});
}

}  // namespace
