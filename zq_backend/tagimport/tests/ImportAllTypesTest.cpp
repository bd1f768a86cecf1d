// The fixture tag file of every object type and relation pair that the
// export writes (data/all-types.tag with its side files all-types.1 to 3),
// imported whole into an empty control database, and again over what the
// first run stored.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "BusinessView.h"
#include "DataResource.h"
#include "Process.h"
#include "importtesting.h"
#include "targetpaths.h"

namespace {

using namespace importtest;

const std::string kData = TAGIMPORT_TEST_DATA;
const std::string kFixture = kData + "/all-types.tag";

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string bytesOf(const void* data, long length) {
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

// The relation rows of the file, by relation name: one line per pair of the
// export's relations (a column map's, key map's and link's columns through
// their roles; a process's cascades; PRUCONPR writing the two that PRPOSTPR
// and PRFAILPR wrote already).
const char kRelations[] =
    "AttLink1_TO_Attr_Rel/2/\nAttLink2_TO_Attr_Rel/2/\nAttr_TO_FKeyMap_Rel/1/\nAttr_TO_MapIn_Rel/1/\n"
    "Attr_TO_MapOut_Rel/2/\nAttr_TO_PKeyMap_Rel/2/\nBV_NOTIFY_GROUPS/1/\nBV_POSTCASCADE_TO_BV/1/\n"
    "BV_POSTCAS_TO_BVFAIL/1/\nBV_TO_AgentSite/1/\nBV_TO_AggregFunc/1/\nBV_TO_AttLink_Rel/1/\nBV_TO_BVAlias/1/\n"
    "BV_TO_Correlation/1/\nBV_TO_Hidden_DR/1/\nBV_TO_Input_DR/1/\nBV_TO_Map/2/\nBV_TO_OLAPCube/1/\n"
    "BV_TO_Output_DR/1/\nBV_TO_Schedule/1/\nBV_TO_SourceIR/1/\nBV_TO_TargetIR/1/\nBV_TO_UDPManagedDR/1/\n"
    "COLL_TO_Process/2/\nCOLL_TO_SG/1/\nDR_TO_Attr_Rel/10/\nDR_TO_Correlation/1/\nDR_TO_ForeignKey_Rel/1/\n"
    "DR_TO_PrimaryKey_Rel/1/\nIR_TO_AgentSite/2/\nIR_TO_DR_Rel/6/\nIR_TO_SecGR_Rel/1/\nIR_TO_SecGrTar_Rel/1/\n"
    "KeyMap_TO_ForeignKey/1/\nKeyMap_TO_PrimaryKey/1/\nMAP_TO_Correlation/2/\nPrimK_TO_ForeignK/1/\n"
    "Process_TO_BV/2/\nProcess_TO_BVPOSTCAF/1/\nProcess_TO_BVPOSTCAS/1/\nProcess_TO_BVSchedul/1/\n"
    "Process_TO_DR/4/\nProcess_TO_PRPOSTCAF/1/\nProcess_TO_PRPOSTCAS/1/\nProcess_TO_SG/1/\n"
    "ProgParm_TOAggreFunc/1/\nProgParm_TO_ProgFunc/1/\nStarSchema_TO_AttLnk/1/\nStarSchema_TO_DR/2/\n"
    "UDP_TO_AgentSite/1/\nUDP_TO_AggreFuncs/1/\nUDP_TO_Grouping/1/\nUDP_TO_IR/1/\nUDP_TO_ProgType/1/\n"
    "UserFun_TO_SecGr_Rel/1/\nUser_TO_SecGr_Rel/1/\n";

class ImportStepRulesFixture : public ImportTest {
protected:
    // What a new control database holds that the file's objects use.
    void SetUp() override {
        userFunction("UFOperations");
        programType(4);
    }
    std::string relationRows() {
        return rows("SELECT relation_name, count(*) FROM " + table("relationship") +
                    " GROUP BY relation_name ORDER BY relation_name");
    }
    long long count(const char* table) { return number("SELECT count(*) FROM " + this->table(table)); }
    std::string log() const { return importLog("all-types"); }
};

TEST_F(ImportStepRulesFixture, EveryTypeAndRelationPairImportsWhole) {
    ASSERT_EQ(importFile(kFixture), 0) << log();
    EXPECT_NE(feedback().find(":RC.0/0\n"), std::string::npos) << feedback();
    EXPECT_NE(log().find(" Tag sets skipped = 0"), std::string::npos);
    EXPECT_EQ(log().find(" ***** "), std::string::npos) << "no warning";
    EXPECT_EQ(relationRows(), kRelations);
    const struct {
        const char* table;
        long long rows;
    } objects[] = {{"businessview", 2}, {"bvalias", 1},     {"bvschedule", 2}, {"inforesource", 2},
                   {"dataresource", 6}, {"attribute", 10},  {"map", 2},        {"attributelink", 2},
                   {"progparm", 2},     {"process", 2},     {"subject", 1},    {"key", 2},
                   {"keymap", 2},      {"correlation", 1}, {"starschema", 1},
                   {"olapcube", 1},     {"securitygroup", 1}};
    for (const auto& o : objects) EXPECT_EQ(count(o.table), o.rows) << o.table;

    BusinessView step;
    ASSERT_EQ(step.retrieve("Sum orders"), 0);
    ZQRC rc;
    const unsigned char* statement = step.getBLOBDATA(rc);
    EXPECT_EQ(bytesOf(statement, step.getBLOBDATALength(rc)), fileBytes(kData + "/all-types.1"));
    Process load;
    ASSERT_EQ(load.retrieve("Load sales"), 0);
    const void* graphics = load.getGraphicsData(rc);
    EXPECT_EQ(bytesOf(graphics, load.getGraphicsDataLength(rc)), fileBytes(kData + "/all-types.2"));
    DataResource rates, fact;
    ASSERT_EQ(rates.retrieve("SRC", "dbo.RATES"), 0);
    const void* block = rates.getSAPParam(rc);
    EXPECT_EQ(bytesOf(block, rates.getSAPParamLength(rc)), fileBytes(kData + "/all-types.3"));

    // The positions name the step, the table and a step the file lacks.
    ASSERT_EQ(fact.retrieve("WH", "dbo.FACT"), 0);
    EXPECT_EQ(load.getGUIPositions(rc).toAscii(), "S:" + step.getDIRId().toString().toAscii() + "10,20 D:" +
                                                      fact.getDIRId().toString().toAscii() + "30,40 S:8888888888:8 ");
    Process report;
    ASSERT_EQ(report.retrieve("Report sales"), 0);
    EXPECT_EQ(report.getGUIPositions(rc).toAscii(), "");
}

// The second run merges the steps: their parts come once more, in place of
// those of the first (the file carries the schedules).
TEST_F(ImportStepRulesFixture, ImportedAgainTheStepsKeepOneSetOfParts) {
    ASSERT_EQ(importFile(kFixture), 0) << log();
    ASSERT_EQ(importFile(kFixture), 0) << log();
    for (const char* relation : {"BV_TO_Map", "BV_TO_BVAlias", "BV_TO_Schedule", "BV_TO_AttLink_Rel", "BV_TO_AggregFunc",
                                 "BV_TO_Correlation", "BV_TO_Output_DR", "BV_TO_Input_DR", "BV_TO_Hidden_DR",
                                 "Process_TO_BVSchedul", "Process_TO_PRPOSTCAS"})
        EXPECT_EQ(relations(relation), relation == std::string("BV_TO_Map") ? 2 : 1) << relation;
    EXPECT_EQ(count("businessview"), 2);
    EXPECT_EQ(count("bvalias"), 1);
    EXPECT_EQ(count("map"), 2);
}

}  // namespace
