// The step maintenance lists: each list's composition against a table
// written from the lists' definitions, and the purge of an edition on our
// test agent, whole and with a failing commit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZQAddAliasCommandList.h"
#include "ZQAlterTableCommandList.h"
#include "ZQGrantCommandList.h"
#include "ZQPurgeCommandList.h"
#include "ZQRemoveAliasCommandList.h"
#include "commandlisttesting.h"
#include "commandtesting.h"

namespace {

using commandlisttest::describe;
using Rows = std::vector<std::string>;

// In an expected table the first row gives the list's number and name, and the later rows its
// commands in order. The first number in the brackets says when a command runs, as the agent runs
// below show: 0 while nothing has failed, 1 only after a failure, 2 either way. So 24, the
// rollback, is skipped in a good run, and 14, the disconnect, runs in both.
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
    };
    for (const auto& c : cases) EXPECT_EQ(describe(*c.make()), c.expected) << c.name;
}

class MaintenanceCommandListsOnAgent : public commandtest::EditionStepDatabase {
protected:
    void SetUp() override {
        EditionStepDatabase::SetUp();
        // The qualified name is needed because the member site hides the inherited function of
        // that name.
        site = AgentPoolDatabase::site("maintenance", "");
        ASSERT_EQ(load->setAgentSite(site.get()), 0);
        // Read again after the site is set, so that the lists are built from the step as stored
        // with its agent site.
        load = reload("LOAD");
    }
    // The codes of the commands that reached the agent, in order of arrival; a command the list
    // skipped leaves no entry.
    std::vector<std::string> receivedCodes() {
        std::vector<std::string> codes;
        for (const auto& line : server->journal("received")) codes.push_back(line.at("code"));
        return codes;
    }
    // Naming the struct here declares it in the enclosing namespace, so the body can only follow
    // its definition below.
    void purge(const struct PurgeCase& c);
    std::unique_ptr<AgentSite> site;
};

// A purge of the build's edition (7) on the agent, started with the script.
struct PurgeCase {
    // A line such as "2 error 15002" makes the command with code 2 fail with that result; an empty
    // script leaves the agent's answers alone.
    const char* script;
    int code;
    std::vector<std::string> codes;
    long long left;  // rows of edition 7 afterwards
};

void MaintenanceCommandListsOnAgent::purge(const PurgeCase& c) {
    startAgent(c.script);
    ZQPurgeCommandList list;
    ASSERT_EQ(list.Build(load.get(), &loadEdition), 0);
    // The code expected is that of the command that failed, even though the rollback and
    // disconnect after it succeed.
    EXPECT_EQ(list.Execute(&server->queue, agent).GetCode(), c.code);
    EXPECT_EQ(receivedCodes(), c.codes);
    EXPECT_EQ(targetRows("EDNO = 7"), c.left) << "the edition's row";
    // Catches a deletion that is not limited to the edition given to Build.
    EXPECT_EQ(targetRows("EDNO = 6"), 1) << "another edition stays";
}

TEST_F(MaintenanceCommandListsOnAgent, APurgeDeletesTheRowsOfTheEditionItWasBuiltFor) {
    purge({"", 0, {"4", "9", "2", "14"}, 0});
}

TEST_F(MaintenanceCommandListsOnAgent, AFailedCommitOfAPurgeRollsItBackAndDisconnects) {
    // The deletion (9) has already run when the commit (2) fails, so only the rollback (24) can
    // account for the one row left.
    purge({"2 error 15002\n", 15002, {"4", "9", "2", "24", "14"}, 1});
}

}  // namespace
