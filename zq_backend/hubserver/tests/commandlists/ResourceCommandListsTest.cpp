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

#include "ZQDeleteJRSubscriptionCommandList.h"
#include "ZQExecDDLCommandList.h"
#include "ZQGetDatabaseReleaseCommandList.h"
#include "ZQImportCaptureSchemasCommandList.h"
#include "ZQImportColumnDataCommandList.h"
#include "ZQImportColumnInfoCommandList.h"
#include "ZQImportForeignKeyCommandList.h"
#include "ZQImportJRTableNamesCommandList.h"
#include "ZQImportPrimaryKeyCommandList.h"
#include "ZQImportSAPBODetailsCommandList.h"
#include "ZQImportSAPBONamesCommandList.h"
#include "ZQImportYXNDataCommandList.h"
#include "ZQInstallTransformerCommandList.h"
#include "ZQSampleDataFlatFileCommandList.h"
#include "ZQSampleDataFlatFileFTPCommandList.h"
#include "ZQSampleDataODBCCommandList.h"
#include "ZQViewFileFlatFileCommandList.h"
#include "ZQViewFileFlatFileFTPCommandList.h"
#include "commandlisttesting.h"
#include "commandtesting.h"

namespace {

using commandlisttest::describe;
using Rows = std::vector<std::string>;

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
        {"capture schemas", [] { return std::make_unique<ZQImportCaptureSchemasCommandList>(); },
         {"46 ImpCapSchemasCmdLst", "3 (0,1)", "49 (0,1) data", "13 (2,0)"}},
        {"web-traffic data", [] { return std::make_unique<ZQImportYXNDataCommandList>(); },
         {"45 ImpYXNDataCmdLst", "47 (0,1) data"}},
        {"SAP details", [] { return std::make_unique<ZQImportSAPBODetailsCommandList>(RWTValSlist<ZQBOName>()); },
         {"44 ImpSAPBoNodesCmdLst", "46 (0,1) data"}},
        {"SAP names", [] { return std::make_unique<ZQImportSAPBONamesCommandList>(); },
         {"43 ImpSAPBoNmsCmdLst", "45 (0,1) data"}},
        {"transformers", [] { return std::make_unique<ZQInstallTransformerCommandList>(2); },
         {"42 InstTransfmr", "4 (0,1)", "44 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"view a file fetched by FTP",
         [] { return std::make_unique<ZQViewFileFlatFileFTPCommandList>(10, u"0000000009", nullptr, u"F.TXT", 1); },
         {"36 ViewFilFFFTPCmdLst", "5 (0,1)", "38 (0,1) data", "10 (2,0)"}},
        {"view a file", [] { return std::make_unique<ZQViewFileFlatFileCommandList>(10, u"F.TXT", 1); },
         {"35 ViewFilFFCmdLst", "25 pre (0,1)", "38 (0,1) data", "25 post (2,0)"}},
        {"sample a table",
         [] { return std::make_unique<ZQSampleDataODBCCommandList>(10, u"SELECT * FROM T", u"0000000004", 3); },
         {"30 SampDatODBCCmdLst", "3 (0,1)", "36 (0,1) data", "24 (2,1)", "13 (2,0)"}},
        {"sample a file",
         [] { return std::make_unique<ZQSampleDataFlatFileCommandList>(10, u"SELECT * FROM F", u"0000000009", 1); },
         {"31 SampDatFFCmdLst", "25 pre (0,1)", "12 (0,1)", "3 (0,1)", "36 (0,1) data", "24 (2,1)", "13 (2,0)",
          "25 post (2,0)"}},
        {"sample a file fetched by FTP",
         [] { return std::make_unique<ZQSampleDataFlatFileFTPCommandList>(10, u"SELECT * FROM F", u"0000000009", nullptr); },
         {"31 SampDatFFFTPCmdLst", "5 (0,1)", "12 ftp (0,1)", "3 (0,1)", "36 (0,1) data", "24 (2,1)", "13 (2,0)",
          "10 (2,0)"}},
        {"replication table names",
         [] { return std::make_unique<ZQImportJRTableNamesCommandList>(RWTValSlist<ZQJRTableNameData>(), 1); },
         {"37 ImpJRTblNmsCmdLst", "3 (0,1)", "39 (0,1) data", "13 (2,0)"}},
        {"primary keys",
         [] { return std::make_unique<ZQImportPrimaryKeyCommandList>(RWTValSlist<ZQPrimaryKeyData>()); },
         {"29 ImpPrimKyCmdLst", "3 (0,1)", "33 (0,1) data", "13 (2,0)"}},
        {"foreign keys",
         [] { return std::make_unique<ZQImportForeignKeyCommandList>(RWTValSlist<ZQForeignKeyData>()); },
         {"28 ImpColDatCmdLst", "3 (0,1)", "34 (0,1) data", "13 (2,0)"}},
        {"column information",
         [] { return std::make_unique<ZQImportColumnInfoCommandList>(RWTValSlist<ZQTableNameData>(), 1); },
         {"21 ImpColDatCmdLst", "3 (0,1)", "48 (0,1) data", "13 (2,0)"}},
        {"column data",
         [] { return std::make_unique<ZQImportColumnDataCommandList>(RWTValSlist<ZQTableNameData>()); },
         {"21 ImpColDatCmdLst", "3 (0,1)", "17 (0,1) data", "13 (2,0)"}},
        {"subscription deletion", [] { return std::make_unique<ZQDeleteJRSubscriptionCommandList>(); },
         {"47 DeleteJRSubscriptionCmdList", "4 jr (0,1)", "3 (0,1)", "41 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)",
          "13 (2,0)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(*c.make()), c.expected) << c.name;
}

// Before a run every accessor gives an empty result.
TEST(ResourceCommandLists, TheAccessorsOfAListThatNeverRanAreEmpty) {
    const RWTValSlist<ZQTableNameData> tables;
    EXPECT_TRUE(ZQImportCaptureSchemasCommandList().GetCaptureSchemaList().isEmpty());
    ZQImportYXNDataCommandList yxn;
    EXPECT_TRUE(yxn.GetYXNDataList().isEmpty());
    ZQSTRING userId = u"left over";
    yxn.GetYXNDataList(userId);
    EXPECT_TRUE(userId.empty());
    EXPECT_TRUE(ZQImportSAPBODetailsCommandList(RWTValSlist<ZQBOName>()).GetSAPBODetailsList().isEmpty());
    EXPECT_TRUE(ZQImportSAPBONamesCommandList().GetSAPBONameList().isEmpty());
    EXPECT_TRUE(ZQImportJRTableNamesCommandList(RWTValSlist<ZQJRTableNameData>(), 0).GetJRTableNameList().isEmpty());
    EXPECT_TRUE(ZQImportPrimaryKeyCommandList(RWTValSlist<ZQPrimaryKeyData>()).GetPrimaryKey().isEmpty());
    EXPECT_TRUE(ZQImportForeignKeyCommandList(RWTValSlist<ZQForeignKeyData>()).GetForeignKey().isEmpty());
    ZQImportColumnInfoCommandList info(tables, 0);
    EXPECT_TRUE(info.GetColumnData().isEmpty());
    EXPECT_TRUE(info.GetPrimaryKeyData().isEmpty());
    EXPECT_TRUE(info.GetForeignKeyData().isEmpty());
    EXPECT_TRUE(ZQImportColumnDataCommandList(tables).GetColumnData().isEmpty());
    ZQViewFileFlatFileCommandList view(10, u"F.TXT", 1);
    ZQViewFileFlatFileFTPCommandList ftpView(10, u"0000000009", nullptr, u"F.TXT", 1);
    EXPECT_TRUE(view.GetViewFileData().isEmpty());
    EXPECT_TRUE(view.GetViewFileColsAttrList().isEmpty());
    EXPECT_EQ(view.GetViewFileRowsReceived(), 0);
    EXPECT_TRUE(ftpView.GetViewFileData().isEmpty());
    EXPECT_TRUE(ftpView.GetViewFileColsAttrList().isEmpty());
    EXPECT_EQ(ftpView.GetViewFileRowsReceived(), 0);
    ZQSampleDataODBCCommandList sample(10, u"SELECT 1", u"0000000004", 3);
    ZQSampleDataFlatFileCommandList fileSample(10, u"SELECT 1", u"0000000009", 1);
    ZQSampleDataFlatFileFTPCommandList ftpSample(10, u"SELECT 1", u"0000000009", nullptr);
    EXPECT_TRUE(sample.GetSampleDataData().isEmpty());
    EXPECT_TRUE(sample.GetSampleDataColsAttrList().isEmpty());
    EXPECT_EQ(sample.GetSampleDataRowsReceived(), 0);
    EXPECT_TRUE(fileSample.GetSampleDataData().isEmpty());
    EXPECT_EQ(fileSample.GetSampleDataRowsReceived(), 0);
    EXPECT_TRUE(ftpSample.GetSampleDataColsAttrList().isEmpty());
    EXPECT_EQ(ftpSample.GetSampleDataRowsReceived(), 0);
}

class ResourceCommandListsOnAgent : public commandtest::EditionStepDatabase {
protected:
    void SetUp() override {
        EditionStepDatabase::SetUp();
        site = AgentPoolDatabase::site("resources", "");
        ASSERT_EQ(sourceIR->addAgentSite(site.get()), 0);
        ASSERT_EQ(targetIR->addAgentSite(site.get()), 0);
    }
    ZQRC runOn(const char* resource, ZQabsIRCommandList& list) {
        auto read = reread(resource);
        const ZQRC built = list.Build(read.get());
        return built != 0 ? built : list.Execute(&server->queue, agent);
    }
    std::vector<std::string> receivedCodes() {
        std::vector<std::string> codes;
        for (const auto& line : server->journal("received")) codes.push_back(line.at("code"));
        return codes;
    }
    std::unique_ptr<AgentSite> site;
};

TEST_F(ResourceCommandListsOnAgent, ADDLStatementWithoutTheCommitFlagIsRolledBackEvenWhenItSucceeds) {
    startAgent();
    const std::string table = scratch.target("DDLT");
    ZQExecDDLCommandList tried(ZQSTRING("CREATE TABLE " + table + " (A INTEGER)"), 0);
    ASSERT_EQ(runOn("TARGET", tried), 0);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "37", "24", "14"));
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + table), -1) << "no table after the trial run";

    ZQExecDDLCommandList committed(ZQSTRING("CREATE TABLE " + table + " (A INTEGER)"), 1);
    ASSERT_EQ(runOn("TARGET", committed), 0);
    // Read as the agent, which owns what it made.
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + table), 0) << "the committed table, empty";
}

TEST_F(ResourceCommandListsOnAgent, TheDatabaseReleaseIsWhatTheConnectsReplyHeld) {
    startAgent();
    ZQGetDatabaseReleaseCommandList list;
    EXPECT_TRUE(list.GetDatabaseRelease().empty()) << "nothing before the run";
    ASSERT_EQ(runOn("SOURCE", list), 0);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("3", "13"));
    EXPECT_FALSE(list.GetDatabaseRelease().empty());
    EXPECT_EQ(list.GetDatabaseRelease(), list.GetDataCommand()->GetAgentMessage().GetSourceDBVersion());
    EXPECT_EQ(list.GetDefaultDelimiter(), list.GetDataCommand()->GetAgentMessage().GetDefaultDelimiter());
}

// The catalogue imports through their lists: what the agent read from the
// source comes back through the accessors.
TEST_F(ResourceCommandListsOnAgent, TheImportListsGiveWhatTheAgentReadThroughTheirAccessors) {
    const std::string keyed = scratch.catalogued("zqkeyed");
    ASSERT_EQ(scratch.run({"CREATE TABLE " + keyed + " (id INTEGER NOT NULL PRIMARY KEY, label VARCHAR(20))"}), "");
    ZQTableNameData table;
    table.SetQualifier(ZQSTRING(scratch.catalogueSchema()));
    table.SetTableName(u"zqkeyed");
    RWTValSlist<ZQTableNameData> tables;
    tables.append(table);
    ZQPrimaryKeyData key;
    key.SetTableOwner(ZQSTRING(scratch.catalogueSchema()));
    key.SetTableName(u"zqkeyed");
    RWTValSlist<ZQPrimaryKeyData> keys;
    keys.append(key);

    startAgent();
    ZQImportColumnInfoCommandList info(tables, 0);
    ASSERT_EQ(runOn("SOURCE", info), 0);
    const RWTValSlist<ZQAttributeData> columns = info.GetColumnData();
    ASSERT_EQ(columns.entries(), 2u);
    EXPECT_EQ(columns[0].GetColumnName().toAscii(), "id");
    EXPECT_EQ(columns[1].GetColumnName().toAscii(), "label");
    ASSERT_EQ(info.GetPrimaryKeyData().entries(), 1u);
    EXPECT_EQ(info.GetPrimaryKeyData()[0].GetColumn_Name().toAscii(), "id");
    EXPECT_TRUE(info.GetForeignKeyData().isEmpty());
    ZQImportColumnDataCommandList data(tables);
    ASSERT_EQ(runOn("SOURCE", data), 0);
    EXPECT_EQ(data.GetColumnData().entries(), 2u);
    ZQImportPrimaryKeyCommandList primary(keys);
    ASSERT_EQ(runOn("SOURCE", primary), 0);
    ASSERT_EQ(primary.GetPrimaryKey().entries(), 1u);
    EXPECT_EQ(primary.GetPrimaryKey()[0].GetColumn_Name().toAscii(), "id");
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("3", "48", "13", "3", "17", "13", "3", "33", "13"));
}

// With the connect failing the import is never sent, the disconnect still
// is, and the accessors are empty.
TEST_F(ResourceCommandListsOnAgent, AFailedConnectSkipsTheImportAndLeavesTheAccessorsEmpty) {
    startAgent("3 error 15001\n");
    ZQImportPrimaryKeyCommandList primary{RWTValSlist<ZQPrimaryKeyData>()};
    EXPECT_EQ(runOn("SOURCE", primary).GetCode(), 15001);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("3", "13"));
    EXPECT_TRUE(primary.GetPrimaryKey().isEmpty());
}

}  // namespace
