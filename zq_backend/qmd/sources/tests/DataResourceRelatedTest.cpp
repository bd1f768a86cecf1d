// The related objects of a table: refused while not stored, read afresh,
// owned by the table; and the writers of a listed table.
#include <gtest/gtest.h>

#include "BusinessView.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

class DataResourceRelated : public DRDatabase {};

TEST_F(DataResourceRelated, AllSixRefuseAnUnstoredTable) {
    DataResource dr;
    ASSERT_EQ(dr.setName("S.T"), 0);
    ZQRC rc;
    EXPECT_EQ(dr.getInformationResource(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::getInformationResource");
    EXPECT_EQ(text(rc.token(1)), "T");
    EXPECT_EQ(dr.getBusinessViewOutput(rc), nullptr);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::getBusinessViewOutput");
    EXPECT_EQ(dr.getBusinessViewInputList(rc), nullptr);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::getBusinessViewInputList");
    EXPECT_EQ(dr.getBusinessViewOutputList(rc), nullptr);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::getBusinessViewOutputList");
    EXPECT_EQ(dr.getStarSchemaList(rc), nullptr);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::getStarSchemaList");
    EXPECT_EQ(dr.getAttributeList(rc), nullptr);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::getAttributeList");
}

TEST_F(DataResourceRelated, TheOwnerAndTheStepsOfAStoredTable) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    ZQRC rc = qmd::kNotFound;  // a stale failure is cleared
    InformationResource* ir = dr.getInformationResource(rc);
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(ir->getName()), "SRC");
    EXPECT_EQ(dr.getInformationResource(rc), ir) << "the same object while the relation stands";

    EXPECT_EQ(dr.getBusinessViewOutput(rc), nullptr);
    EXPECT_EQ(rc, 0);
    RelationCollection<BusinessView>* readers = dr.getBusinessViewInputList(rc);
    ASSERT_NE(readers, nullptr);
    EXPECT_EQ(readers->entries(rc), 0);
    EXPECT_NE(dr.getStarSchemaList(rc), nullptr);
    EXPECT_NE(dr.getAttributeList(rc), nullptr);

    writeStep("B000000001", "Production");
    relate("BV_TO_Output_DR", "B000000001", text(dr.getDIRId().toString()));
    BusinessView* writer = dr.getBusinessViewOutput(rc);
    ASSERT_NE(writer, nullptr) << rc.GetCode();
    EXPECT_EQ(writer->getStatus(), BusinessView::Production);
    EXPECT_EQ(text(writer->getName()), "step B000000001");
    EXPECT_EQ(dr.getBusinessViewOutputList(rc)->entries(rc), 1);
}

// A listed table's writing steps stay a collection of many: adding a second
// writer keeps the first writer's link.
TEST_F(DataResourceRelated, AListedTableKeepsEveryWriter) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    writeStep("B000000001", "Development");
    writeStep("B000000002", "Test");
    relate("BV_TO_Output_DR", "B000000001", text(dr.getDIRId().toString()));
    dr.resetForNextRow();
    BusinessView second;
    DIRId id(ZQSTRING("B000000002"));
    ASSERT_EQ(second.retrieveId(id), 0);
    ZQRC rc;
    ASSERT_EQ(dr.getBusinessViewOutputList(rc)->addDB(&second, 0), 0);
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("relationship") +
                        " WHERE relation_name = 'BV_TO_Output_DR'"),
              2);
}

}  // namespace
