// Smaller mends of the step: the tables that no join touches come into the
// FROM part in id order on every back end, whatever order their storage
// holds them in; the column names of a subscription go to the trace only.
#include <gtest/gtest.h>

#include "qmdtrace.h"
#include "sqltesting.h"

using namespace steptest;

namespace {

class MetadataMendsCodes : public StepSqlDatabase {};

TEST_F(MetadataMendsCodes, TablesWithoutAJoinComeInIdOrder) {
    auto wh = warehouse("WH", "DWH", "host");
    auto bv = step("three");
    std::vector<std::unique_ptr<DataResource>> tables;
    for (const char* name : {"S.A", "S.B", "S.C", "S.D"}) {
        tables.push_back(table(*wh, name));
        columns(*tables.back(), {{.name = "K"}});
    }
    for (int i : {2, 0, 3, 1}) source(*bv, *tables[i]);
    for (int i : {0, 2}) ASSERT_EQ(db.moveToEnd("dataresource", tables[i]->getDIRId().toString()), 0);
    ZQRC rc;
    EXPECT_EQ(text(bv->generateFromPartOfSelect(rc)), " FROM  S.A,S.B,S.C,S.D");
    EXPECT_EQ(rc, 0);
}

TEST_F(MetadataMendsCodes, RemovingDelimitersWritesNothingBelowTheTraceLevel) {
    BusinessView bv;
    setDebugQMD(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(text(bv.removeDelimiters("\"A'B\"")), "A''B");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
