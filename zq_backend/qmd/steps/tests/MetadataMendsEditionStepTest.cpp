// The step that fills a named table: the name splits at its first ".", as
// a table's name does, so a table whose name holds a dot is found and a
// namesake whose schema holds one is not.
#include <gtest/gtest.h>

#include <string>

#include "steptesting.h"

using namespace steptest;

namespace {

class MetadataMendsEditionStep : public StepDatabase {};

TEST_F(MetadataMendsEditionStep, ATwoDotNameIsTheSchemaBeforeTheFirstDot) {
    auto dwh = warehouse("DWH", "DWHDB", "h1");
    auto dotted = table(*dwh, "A.B.C");  // schema A, table B.C
    DataResource dottedSchema;           // schema A.B, table C
    ASSERT_EQ(dottedSchema.setSchemaName("A.B"), 0);
    ASSERT_EQ(dottedSchema.setTableName("C"), 0);
    ASSERT_EQ(dwh->createDataResource(&dottedSchema), 0);
    auto filler = step("FILLER");
    auto other = step("OTHER");
    target(*filler, *dotted);
    target(*other, dottedSchema);
    ZQRC rc;
    const DIRId found = filler->getBVId(ZQSTRING("DWHDB"), ZQSTRING("A.B.C"), rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(std::string(found.getValue()), idOf(*filler));
}

}  // namespace
