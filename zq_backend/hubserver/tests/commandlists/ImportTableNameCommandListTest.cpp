// The table-name import list: its composition, its accessors before a run,
// and on our test agent against a scratch source with two tables and a
// view: the tables it returns, and with the connect or the disconnect
// scripted to fail, what runs, the list's result and what the accessors
// hand out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZQImportTableNameCommandList.h"
#include "commandlisttesting.h"
#include "commandtesting.h"

namespace {

using commandlisttest::describe;

RWTValSlist<ZQTableNameData> filters(const std::string& schema, const std::string& pattern) {
    ZQTableNameData t;
    t.SetQualifier(ZQSTRING(schema));
    t.SetTableName(ZQSTRING(pattern));
    RWTValSlist<ZQTableNameData> list;
    list.append(t);
    return list;
}

RWTValSlist<ZQJRTableNameData> replicationFilter() {
    ZQJRTableNameData r;
    r.SetSourceTableName("T");
    RWTValSlist<ZQJRTableNameData> list;
    list.append(r);
    return list;
}

TEST(ImportTableNameCommandList, ItsCompositionAndEmptyAccessorsBeforeARun) {
    const ZQImportTableNameCommandList list(filters("S", "T%"), replicationFilter(), 5);
    EXPECT_THAT(describe(list), testing::ElementsAre("20 ImpTblNamCmdLst", "3 (0,1)", "18 (0,1) data", "13 (2,0)"));
    EXPECT_TRUE(list.GetTableNameList().isEmpty());
    EXPECT_TRUE(list.GetJRTableNameList().isEmpty());
}

class ImportTableNameCommandListOnAgent : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        const std::string orders = scratch.catalogued("zqorders");
        ASSERT_EQ(scratch.run({"CREATE TABLE " + orders + " (id INTEGER NOT NULL PRIMARY KEY, item VARCHAR(20))",
                               "CREATE TABLE " + scratch.catalogued("zqlines") + " (lid INTEGER, qty INTEGER)",
                               "CREATE VIEW " + scratch.catalogued("zqbig") + " AS SELECT id FROM " + orders}),
                  "");
        sourceIR = resource({.name = "SOURCE",
                             .dbName = scratch.dataSource(),
                             .userId = scratch.userId(),
                             .password = scratch.password()});
        site = AgentPoolDatabase::site("imports", "");
        ASSERT_EQ(sourceIR->addAgentSite(site.get()), 0);
    }
    // The import of the tables named zq% (flag 1: tables only), built and run.
    ZQRC import(ZQImportTableNameCommandList& list) {
        auto read = reread("SOURCE");
        const ZQRC built = list.Build(read.get());
        return built != 0 ? built : list.Execute(&server->queue, agent);
    }
    static std::set<std::string> names(const RWTValSlist<ZQTableNameData>& tables) {
        std::set<std::string> got;
        for (std::size_t i = 0; i < tables.entries(); ++i) got.insert(tables[i].GetTableName().toAscii());
        return got;
    }

    void importWith(const struct ImportCase& c);

    ScratchAgentDatabases scratch;
    std::unique_ptr<InformationResource> sourceIR;
    std::unique_ptr<AgentSite> site;
};

// One import on the agent started with the script.
struct ImportCase {
    const char* script;
    int code;
    std::vector<std::string> codes;
    std::set<std::string> tables;
};

void ImportTableNameCommandListOnAgent::importWith(const ImportCase& c) {
    startAgent(c.script);
    ZQImportTableNameCommandList list(filters(scratch.catalogueSchema(), "zq%"), {}, 1);
    EXPECT_EQ(import(list).GetCode(), c.code);
    EXPECT_EQ(receivedCodes(), c.codes);
    EXPECT_EQ(names(list.GetTableNameList()), c.tables);
    EXPECT_TRUE(list.GetJRTableNameList().isEmpty());
}

TEST_F(ImportTableNameCommandListOnAgent, TheImportReturnsTheSourcesTables) {
    importWith({"", 0, {"3", "18", "13"}, {"zqlines", "zqorders"}});
}

TEST_F(ImportTableNameCommandListOnAgent, AfterAFailedConnectNothingIsImportedAndTheDisconnectRuns) {
    importWith({"3 error 15001\n", 15001, {"3", "13"}, {}});
}

TEST_F(ImportTableNameCommandListOnAgent, AFailedDisconnectLeavesTheResultAsItWas) {
    importWith({"13 error 15002\n", 0, {"3", "18", "13"}, {"zqlines", "zqorders"}});
}

}  // namespace
