// The alteration and promotion lists by kind of source: each list's
// composition under every pair of the promote lists' flags against a table
// written from the lists' definitions; on our test agent, the promotion of
// a step whose target table does not exist yet (the table made on the
// scratch target, the insert and select prepared there), and an FTP list
// whose copy fails still deleting the agent's local copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataResource.h"
#include "ZQAlterCommandList.h"
#include "ZQAlterCompositeCommandList.h"
#include "ZQAlterFTPCommandList.h"
#include "ZQPromoteCommandList.h"
#include "ZQPromoteCompositeCommandList.h"
#include "ZQPromoteFTPCommandList.h"
#include "ZQPromoteFlatFileCommandList.h"
#include "commandcodes.h"
#include "commandlisttesting.h"
#include "commandtesting.h"

namespace {

using commandlisttest::describeConnects;
using Rows = std::vector<std::string>;

Rows join(std::initializer_list<Rows> parts) {
    Rows all;
    for (const Rows& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(AlterPromoteCommandLists, TheAlterListsCompositions) {
    const Rows prepared = {"21 (0,1)", "22 (0,1)", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)"};
    const struct {
        const char* name;
        std::function<std::unique_ptr<ZQabsCommandList>()> make;
        Rows expected;
    } cases[] = {
        {"another database", [] { return std::make_unique<ZQAlterCommandList>(); },
         join({{"23 AltBusView", "4 (0,1)", "3 (0,1)", "32 bv (0,1)"}, prepared})},
        {"the target's database: one connection, the insert only",
         [] { return std::make_unique<ZQAlterCompositeCommandList>(); },
         {"24 AltSamIRCmdLst", "4 (0,1)", "32 bv (0,1)", "21 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"a file by FTP: its copy deleted last, whatever happened",
         [] { return std::make_unique<ZQAlterFTPCommandList>(); },
         join({{"27 AltFTPFFBusView", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1) file", "32 bv (0,1)"}, prepared,
               {"10 (2,0)"}})},
    };
    for (const auto& c : cases) EXPECT_EQ(describeConnects(*c.make()), c.expected) << c.name;
}

TEST(AlterPromoteCommandLists, ThePromoteListsCreateAndGrantOnlyWhenBothFlagsAreZero) {
    const Rows prepared = {"21 (0,1)", "22 (0,1)", "2 (0,1)", "24 (1,1)", "13 (2,0)", "14 (2,0)"};
    const struct {
        const char* name;
        std::function<std::unique_ptr<ZQabsCommandList>(int, int)> make;
        Rows before, after;
    } lists[] = {
        {"another database", [](int n, int c) { return std::make_unique<ZQPromoteCommandList>(n, c); },
         {"11 PromBusView", "4 (0,1)", "3 (0,1)"}, prepared},
        {"the target's database",
         [](int n, int c) { return std::make_unique<ZQPromoteCompositeCommandList>(n, c); },
         {"12 PromSamIRCmdLst", "4 (0,1)"}, {"21 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"a file on the LAN", [](int n, int c) { return std::make_unique<ZQPromoteFlatFileCommandList>(n, c); },
         {"14 PromLocFFBusView", "12 (0,1)", "4 (0,1)", "3 ff (0,1) file"}, prepared},
        {"a file by FTP", [](int n, int c) { return std::make_unique<ZQPromoteFTPCommandList>(n, c); },
         {"15 PromFTPFFBusView", "5 (0,1)", "12 ftp (0,1)", "4 (0,1)", "3 ff (0,1) file"}, join({prepared, {"10 (2,0)"}})},
    };
    const struct {
        int noCreate, tableCreated;
    } flags[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 7}};
    for (const auto& l : lists) {
        for (const auto& f : flags) {
            const bool creates = f.noCreate == 0 && f.tableCreated == 0;
            const Rows expected = join({l.before, creates ? Rows{"7 (0,1)", "16 (0,1)"} : Rows{}, l.after});
            EXPECT_EQ(describeConnects(*l.make(f.noCreate, f.tableCreated)), expected)
                << l.name << ", flags " << f.noCreate << "," << f.tableCreated;
        }
    }
}

// With a step PROM that reads PSRC (ID, NAME) of the scratch source and
// writes PITEMS (ID, NAME, EDNO) of the scratch target, a table that does
// not exist yet and whose CREATE TABLE the metadata library generates.
class AlterPromoteCommandListsOnAgent : public commandtest::EditionStepDatabase {
protected:
    void SetUp() override {
        EditionStepDatabase::SetUp();
        ASSERT_EQ(scratch.run({"CREATE TABLE " + scratch.source("PSRC") + " (ID INTEGER, NAME VARCHAR(40))"}), "");
        const std::string from = scratch.source("PSRC"), to = scratch.target("PITEMS");
        auto input = table(*sourceIR, from, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40}});
        output = table(*targetIR, to,
                       {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40},
                        {.name = "EDNO", .isEditionCol = 1}});
        ASSERT_EQ(output->setAutoGenCreateStmt(1), 0);
        ASSERT_EQ(output->update(0), 0);
        auto stored = step("PROM");
        reads(*stored, *input);
        writes(*stored, *output);
        map(*stored, Map::AttributeMap, 1, "", ids[from + ".ID"], ids[to + ".ID"]);
        map(*stored, Map::AttributeMap, 2, "", ids[from + ".NAME"], ids[to + ".NAME"]);
        site = AgentPoolDatabase::site("promotion", "");
        prom = reload("PROM");
        ASSERT_EQ(prom->setAgentSite(site.get()), 0);
        prom->setFromPartOfSelect(ZQSTRING(" FROM " + from));
        ZQRC rc;
        const ZQSTRING select = prom->genAutoSelectStmt(rc);
        ASSERT_EQ(rc, 0) << rc.GetComment().toAscii();
        prom->setSelectStmt(select);
        ASSERT_EQ(prom->update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        prom = reload("PROM");
        edition(2, "PROM", 2, "P1");
        promEdition = editionOf("PROM", 2);
    }
    // The promote list of PROM with the flags of its target table, built and run.
    ZQRC promote(ZQPromoteCommandList& list) {
        const ZQRC built = list.Build(prom.get(), &promEdition);
        return built != 0 ? built : list.Execute(&server->queue, agent);
    }
    int tableCreated() {
        ZQRC rc;
        DataResource* target = prom->sync_getTargetResource(rc);
        EXPECT_EQ(rc, 0);
        return target ? target->getTableCreated() : -1;
    }

    std::unique_ptr<DataResource> output;
    std::unique_ptr<AgentSite> site;
    std::unique_ptr<BusinessView> prom;
    ZQBusinessEdition promEdition;
};

// The grant of the new table to the public goes to the agent as generated;
// SQLite has no GRANT, so there the agent answers it without running it.
TEST_F(AlterPromoteCommandListsOnAgent, APromotionCreatesTheMissingTargetTableAndPreparesBothStatements) {
    startAgent(scratch.backend() == zqtest::Backend::SQLite ? "16 reply\n" : "");
    ASSERT_EQ(tableCreated(), 0);
    ZQPromoteCommandList list(0, tableCreated());
    ASSERT_EQ(promote(list), 0);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "7", "16", "21", "22", "2", "13", "14"));
    const auto create = requests(AGENT_CREATE_BUSINESS_VIEW);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_THAT(create[0].at("stmt1"), testing::StartsWith("CREATE TABLE " + scratch.target("PITEMS")));
    const auto grant = requests(AGENT_GRANT_BV_PRIVILEGE);
    ASSERT_EQ(grant.size(), 1u);
    EXPECT_EQ(grant[0].at("stmt1"), "GRANT SELECT ON TABLE " + scratch.target("PITEMS") + " TO PUBLIC");
    const auto insert = requests(AGENT_PREPARE_INSERT_STATEMENT), select = requests(AGENT_PREPARE_SELECT_STATEMENT);
    ASSERT_EQ(insert.size(), 1u);
    EXPECT_THAT(insert[0].at("stmt1"), testing::HasSubstr("INSERT INTO " + scratch.target("PITEMS")));
    ASSERT_EQ(select.size(), 1u);
    EXPECT_THAT(select[0].at("stmt1"), testing::HasSubstr(scratch.source("PSRC")));
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + scratch.target("PITEMS")), 0)
        << "the committed table, empty";
}

TEST_F(AlterPromoteCommandListsOnAgent, WithTheTableCreatedThePromotionOnlyPreparesTheStatements) {
    ASSERT_EQ(scratch.run({"CREATE TABLE " + scratch.target("PITEMS") + " (ID INTEGER, NAME VARCHAR(40), EDNO INTEGER)"}),
              "");
    ASSERT_EQ(output->setTableCreated(1), 0);
    ASSERT_EQ(output->update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    prom = reload("PROM");
    ASSERT_EQ(tableCreated(), 1);
    startAgent();
    ZQPromoteCommandList list(0, tableCreated());
    EXPECT_EQ(list.size(), 8u) << "neither the create nor the grant";
    ASSERT_EQ(promote(list), 0);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "3", "21", "22", "2", "13", "14"));
}

// The FTP list's copy fails: the later main-path commands are skipped, the
// rollback and the disconnects run, and the agent's copy is deleted all the
// same. The list is run unbuilt: only the commands' modes matter here.
TEST_F(AlterPromoteCommandListsOnAgent, AFailedCopyOfAnFTPListStillDeletesTheAgentsLocalCopy) {
    startAgent("5 error 15001\n10 reply\n24 reply\n13 reply\n14 reply\n");
    ZQAlterFTPCommandList alter;
    EXPECT_EQ(alter.Execute(&server->queue, agent).GetCode(), 15001);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("5", "24", "13", "14", "10"));
    ZQPromoteFTPCommandList promote(0, 0);
    EXPECT_EQ(promote.Execute(&server->queue, agent).GetCode(), 15001);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("5", "24", "13", "14", "10", "5", "24", "13", "14", "10"));
}

}  // namespace
