// The resource lists: each list's composition against a table written from
// the lists' definitions, a DDL statement on our test agent committed and
// tried (rolled back however it went), and the database release read back
// through the list's accessors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZQExecDDLCommandList.h"
#include "ZQGetDatabaseReleaseCommandList.h"
#include "commandlisttesting.h"
#include "commandtesting.h"

namespace {

using commandlisttest::describe;
using Rows = std::vector<std::string>;

// The flag changes two things in the DDL list: with 0 the commit (2) is gone and the rollback
// reads "24 (2,1)" instead of "24 (1,1)", so it runs after a success too. The release list only
// connects to the source and disconnects, and its connect is also its data command.
TEST(ResourceCommandLists, EveryListsCompositionUnderEachConditionIsItsDefinitions) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<ZQabsCommandList>()> make;
        Rows expected;
    } cases[] = {
        {"DDL committed", [] { return std::make_unique<ZQExecDDLCommandList>(u"DROP TABLE X", 1); },
         {"34 ExecDDL", "4 (0,1)", "37 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"DDL tried", [] { return std::make_unique<ZQExecDDLCommandList>(u"DROP TABLE X", 0); },
         {"34 ExecDDL", "4 (0,1)", "37 (0,1)", "24 (2,1)", "14 (2,0)"}},
        {"database release", [] { return std::make_unique<ZQGetDatabaseReleaseCommandList>(); },
         {"33 GetDbInf", "3 (0,1) data", "13 (2,0)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(*c.make()), c.expected) << c.name;
}

class ResourceCommandListsOnAgent : public commandtest::EditionStepDatabase {
protected:
    // Both resources get the site because the tests run lists on each: the DDL on TARGET, the
    // release on SOURCE.
    void SetUp() override {
        EditionStepDatabase::SetUp();
        // Qualified because the member site hides the inherited function.
        site = AgentPoolDatabase::site("resources", "");
        ASSERT_EQ(sourceIR->addAgentSite(site.get()), 0);
        ASSERT_EQ(targetIR->addAgentSite(site.get()), 0);
        startAgent();
    }
    // The resource is read again so that it carries the site added in SetUp. Build gets a bare
    // pointer to it, and read keeps the object alive until Execute has returned.
    ZQRC runOn(const char* resource, ZQabsIRCommandList& list) {
        auto read = reread(resource);
        const ZQRC built = list.Build(read.get());
        return built != 0 ? built : list.Execute(&server->queue, agent);
    }
    // The commands the agent received, in order; skipped ones are absent.
    std::vector<std::string> receivedCodes() {
        std::vector<std::string> codes;
        for (const auto& line : server->journal("received")) codes.push_back(line.at("code"));
        return codes;
    }
    std::unique_ptr<AgentSite> site;
};

TEST_F(ResourceCommandListsOnAgent, ADDLStatementWithoutTheCommitFlagIsRolledBackEvenWhenItSucceeds) {
    const std::string table = scratch.target("DDLT");
    // The flag 0 makes this a trial: the statement really runs on the database and is then undone.
    ZQExecDDLCommandList tried(ZQSTRING("CREATE TABLE " + table + " (A INTEGER)"), 0);
    ASSERT_EQ(runOn("TARGET", tried), 0);
    // 24 arrives although nothing failed, and 2 never does.
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "37", "24", "14"));
    // The -1 means the query gave no number, as opposed to the 0 that an existing empty table
    // gives below.
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + table), -1) << "no table after the trial run";

    // The same statement again: it can succeed only because the trial left no table of that name
    // behind.
    ZQExecDDLCommandList committed(ZQSTRING("CREATE TABLE " + table + " (A INTEGER)"), 1);
    ASSERT_EQ(runOn("TARGET", committed), 0);
    // Read as the agent, which owns what it made.
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + table), 0) << "the committed table, empty";
}

TEST_F(ResourceCommandListsOnAgent, TheDatabaseReleaseIsWhatTheConnectsReplyHeld) {
    ZQGetDatabaseReleaseCommandList list;
    // The accessor can be called before Build and Execute and then gives an empty text.
    EXPECT_TRUE(list.GetDatabaseRelease().empty()) << "nothing before the run";
    ASSERT_EQ(runOn("SOURCE", list), 0);
    // Nothing is changed in the database, so there is neither a commit nor a rollback.
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("3", "13"));
    EXPECT_FALSE(list.GetDatabaseRelease().empty());
    // Both accessors must agree with the reply kept in the data command, here the connect to the
    // source (3). The values stay readable after the disconnect.
    EXPECT_EQ(list.GetDatabaseRelease(), list.GetDataCommand()->GetAgentMessage().GetSourceDBVersion());
    EXPECT_EQ(list.GetDefaultDelimiter(), list.GetDataCommand()->GetAgentMessage().GetDefaultDelimiter());
}

}  // namespace
