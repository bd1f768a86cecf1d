#include <gtest/gtest.h>

#include "ControlDatabase.h"
#include "ControlTables.h"
#include "ZQOdbc.h"
#include "sqlerrors.h"

namespace {

class ControlTables : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(db.connect(connection), 0); }

    ZQSTRING table() const { return db.prefix() + ".configuration"; }
    ZQRC insert(const char* component, const char* name) {
        return connection.executeStmt("INSERT INTO " + table() +
                                          " (component, name, short_name, type) VALUES ('" +
                                          component + "', '" + name + "', '', 'N')",
                                      0);
    }

    zqtest::ControlDatabase db;
    ZQOdbcConnect connection;
};

TEST_F(ControlTables, DropCreateAndIndexOnAnEmptyDatabase) {
    EXPECT_EQ(dropCommonTables(connection, db.prefix()), 0);  // nothing to drop is no failure
    ASSERT_EQ(createCommonTables(connection, db.prefix()), 0);
    ASSERT_EQ(createCommonIndx(connection, db.prefix()), 0);
    EXPECT_EQ(insert("QMD", "TRACELVL"), 0);
    EXPECT_EQ(insert("RTK", "TRACELVL"), 0);
    const ZQRC duplicate = insert("QMD", "TRACELVL");  // the unique index on component, name
    EXPECT_EQ(duplicate, 2012);
    EXPECT_EQ(duplicate.GetSecondaryCode(), kSqlDuplicateKey);
}

TEST_F(ControlTables, CreatingTwiceFailsWithObjectExists) {
    ASSERT_EQ(createCommonTables(connection, db.prefix()), 0);
    const ZQRC again = createCommonTables(connection, db.prefix());
    EXPECT_EQ(again, 2012);
    EXPECT_EQ(again.GetSecondaryCode(), kSqlObjectExists);
    ASSERT_EQ(createCommonIndx(connection, db.prefix()), 0);
    EXPECT_EQ(createCommonIndx(connection, db.prefix()).GetSecondaryCode(), kSqlObjectExists);
}

TEST_F(ControlTables, DropThenCreateLeavesTheTableEmpty) {
    ASSERT_EQ(createCommonTables(connection, db.prefix()), 0);
    ASSERT_EQ(insert("QMD", "TRACELVL"), 0);
    ASSERT_EQ(dropCommonTables(connection, db.prefix()), 0);
    ASSERT_EQ(createCommonTables(connection, db.prefix()), 0);
    // A delete of no row is "no data".
    EXPECT_EQ(connection.executeStmt("DELETE FROM " + table(), 0).GetSecondaryCode(), kSqlNoData);
}

TEST_F(ControlTables, PrefixThatIsNoNameIsRefusedBeforeAnySql) {
    for (const char* prefix : {"", "x y", "a;DROP TABLE t", "\"q\""}) {
        const ZQRC rc = createCommonTables(connection, prefix);
        EXPECT_EQ(rc, 2012) << prefix;
        EXPECT_EQ(rc.GetSQLState(), ZQSTRING("42602")) << prefix;
    }
}

}  // namespace
