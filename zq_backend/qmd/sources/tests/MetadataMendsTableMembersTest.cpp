// Members of a table definition that nothing offered before: the table
// space of its indexes, set, stored, copied and used by its statements,
// and its primary key read through the table.
#include <gtest/gtest.h>

#include <string>

#include "PrimaryKey.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

class MetadataMendsTableMembers : public DRDatabase {};

TEST_F(MetadataMendsTableMembers, TheIndexTableSpaceIsSetStoredCopiedAndUsed) {
    auto wh = owner("WH", IR_DBTYPE_KVT_FAMILY, 1);
    DataResource dr;
    ASSERT_EQ(dr.setTableSpace("DATA"), 0);
    ASSERT_EQ(dr.setTableIndex(std::string(90, 'I')), 0);
    EXPECT_EQ(dr.setTableIndex(std::string(91, 'X')), qmd::kTooLong);
    ASSERT_EQ(dr.setTableIndex("IDX"), 0);
    makeTable(*wh, dr, "S.T");
    EXPECT_EQ(column(dr, "KVTTableNameIndex"), "IDX");
    DataResource read;
    DIRId id = dr.getDIRId();
    ASSERT_EQ(read.retrieveId(id), 0);
    EXPECT_EQ(text(read.getTableIndex()), "IDX");
    EXPECT_EQ(text(read.getKVTTableNameSpace()), "DATA INDEX IN IDX");
    DataResource copied;
    ASSERT_EQ(copied.copy(&read, "S.COPY"), 0);
    EXPECT_EQ(text(copied.getTableIndex()), "IDX");
}

TEST_F(MetadataMendsTableMembers, ThePrimaryKeyIsTheTablesFirstKeyOrNone) {
    auto wh = owner("WH", IR_DBTYPE_KVT_FAMILY, 1);
    DataResource dr;
    makeTable(*wh, dr, "S.T");
    ZQRC rc;
    EXPECT_EQ(dr.getPrimaryKey(rc), nullptr);
    EXPECT_EQ(rc, 0);
    PrimaryKey key;
    ASSERT_EQ(key.setName("PK"), 0);
    ASSERT_EQ(dr.createPrimaryKey(&key), 0);
    DataResource read;
    DIRId id = dr.getDIRId();
    ASSERT_EQ(read.retrieveId(id), 0);
    const PrimaryKey* found = read.getPrimaryKey(rc);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(found->getName()), "PK");
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("Key")), 0);
    DataResource broken;
    ASSERT_EQ(broken.retrieveId(id), 0);
    EXPECT_EQ(broken.getPrimaryKey(rc), nullptr);
    EXPECT_NE(rc, 0) << "a failed read is no missing key";
}

}  // namespace
