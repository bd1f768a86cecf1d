/*
 * Runs the creation, indexing and dropping of five control tables against a database and checks
 * the outcome by SQL over the same connection. Each fixture test connects in SetUp and builds the
 * tables itself, because creation is one of the things under test, and the indexes come after the
 * tables they belong to. Failures are told apart by their secondary code or SQL state, since
 * duplicates, existing objects and refused prefixes share the code 2012. The last test needs no
 * database: it checks the width lookup for the log table's columns.
 */
#include <gtest/gtest.h>
#include <sqlext.h>

#include "ControlDatabase.h"
#include "ControlTables.h"
#include "ZQOdbc.h"
#include "queries.h"
#include "sqlerrors.h"

namespace {

// The helpers that change data return the code instead of asserting, so a test can expect a
// failure as easily as a success.
class ControlTables : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(db.connect(connection), 0); }

    ZQSTRING table(const char* name = "configuration") const { return db.prefix() + "." + name; }
    ZQRC run(const ZQSTRING& sql) { return connection.executeStmt(sql, 0); }
    // The indexes are tried only after the tables succeeded, so the code returned is that of the
    // first step that failed.
    ZQRC create() {
        ZQRC rc = createCommonTables(connection, db.prefix());
        if (rc == 0) rc = createCommonIndx(connection, db.prefix());
        return rc;
    }
    long long number(const ZQSTRING& sql) { return zqtest::queryNumber(connection, sql); }
    long long count(const char* name) { return number("SELECT COUNT(*) FROM " + table(name)); }
    // Only the number varies, and it is the primary key, so the same number twice is a duplicate.
    // Columns not named here take their defaults.
    ZQRC edition(int number) {
        return run("INSERT INTO " + table("edition") +
                   " (businessview, editionNumber, status, reschedule, retries) VALUES ('bv', " +
                   ZQSTRING::number(number) + ", 1, 0, 0)");
    }
    // Both numbers must belong to existing editions, or the foreign key refuses the row.
    ZQRC relation(int parent, int child) {
        return run("INSERT INTO " + table("editionrel") + " (parentnumber, childnumber) VALUES (" +
                   ZQSTRING::number(parent) + ", " + ZQSTRING::number(child) + ")");
    }
    // The texts are pasted between single quotes as they are, so they must not contain a quote
    // themselves.
    ZQRC insert(const char* component, const char* name) {
        return connection.executeStmt("INSERT INTO " + table() +
                                          " (component, name, short_name, type) VALUES ('" +
                                          component + "', '" + name + "', '', 'N')",
                                      0);
    }

    // Declared before the connection, so that the connection is destroyed first, while the
    // database object still exists.
    zqtest::ControlDatabase db;
    ZQOdbcConnect connection;
};

TEST_F(ControlTables, DropCreateAndIndexOnAnEmptyDatabase) {
    EXPECT_EQ(dropCommonTables(connection, db.prefix()), 0);  // nothing to drop is no failure
    ASSERT_EQ(createCommonTables(connection, db.prefix()), 0);
    ASSERT_EQ(createCommonIndx(connection, db.prefix()), 0);
    EXPECT_EQ(insert("QMD", "TRACELVL"), 0);
    // The same name under another component is accepted: the index covers the pair, not the name
    // alone.
    EXPECT_EQ(insert("RTK", "TRACELVL"), 0);
    const ZQRC duplicate = insert("QMD", "TRACELVL");  // the unique index on component, name
    EXPECT_EQ(duplicate, 2012);
    EXPECT_EQ(duplicate.GetSecondaryCode(), kSqlDuplicateKey);
}

TEST_F(ControlTables, CreatingTwiceFailsWithObjectExists) {
    ASSERT_EQ(createCommonTables(connection, db.prefix()), 0);
    // Creation does not replace or skip tables that exist, so a caller who wants them anew has to
    // drop them first.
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

TEST_F(ControlTables, EveryTableHasItsColumns) {
    ASSERT_EQ(create(), 0);
    const struct { const char* name; SQLSMALLINT columns; } tables[] = {
        {"configuration", 6}, {"edition", 23}, {"editionrel", 2}, {"logmsgs", 42}, {"statistics", 43}};
    for (const auto& t : tables) {
        ZQOdbcCursor cursor;
        cursor.connection = &connection;
        // Preparing is enough, as ODBC can tell the number of result columns before a statement is
        // executed.
        ASSERT_EQ(cursor.prepare("SELECT * FROM " + table(t.name)), 0) << t.name;
        SQLSMALLINT columns = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(cursor.hstmt, &columns)));
        EXPECT_EQ(columns, t.columns) << t.name;
    }
}

TEST_F(ControlTables, KeysDefaultsAndWideCounters) {
    ASSERT_EQ(create(), 0);
    ASSERT_EQ(edition(1), 0);
    EXPECT_EQ(edition(1).GetSecondaryCode(), kSqlDuplicateKey);  // primary key editionNumber
    // One number checks two defaults: a StepGroupType of 1 would give 10 and a bvtype of 1 would
    // give 1.
    EXPECT_EQ(number("SELECT bvtype + 10 * StepGroupType FROM " + table("edition")), 0);

    ASSERT_EQ(run("INSERT INTO " + table("logmsgs") + " (MsgRecNum, MsgBENumber) VALUES (1, 7)"), 0);
    EXPECT_EQ(run("INSERT INTO " + table("logmsgs") + " (MsgRecNum, MsgBENumber) VALUES (1, 7)")
                  .GetSecondaryCode(),
              kSqlDuplicateKey);  // LOGMSGSI1
    // Another MsgRecNum with the same MsgBENumber is accepted, so the unique index does not rest
    // on MsgBENumber alone.
    ASSERT_EQ(run("INSERT INTO " + table("logmsgs") + " (MsgRecNum, MsgBENumber) VALUES (2, 7)"), 0);
    EXPECT_EQ(number("SELECT SUM(StepGroupType) FROM " + table("logmsgs")), 0);

    // 6000000000 is above 2147483647, the largest 32-bit signed value, so the counter reads back
    // whole only from a wider column.
    ASSERT_EQ(run("INSERT INTO " + table("statistics") +
                  " (BVName, TotalRowCountB) VALUES ('bv', 6000000000)"),
              0);
    EXPECT_EQ(number("SELECT TotalRowCountB FROM " + table("statistics")), 6000000000LL);
    EXPECT_EQ(number("SELECT StepGroupType FROM " + table("statistics")), 0);
}

TEST_F(ControlTables, RelationsGoWithEitherEdition) {
    ASSERT_EQ(create(), 0);
    for (int e : {1, 2, 3}) ASSERT_EQ(edition(e), 0);
    // The three relations form a ring, 1-2, 2-3 and 3-1, so each edition is a parent once and a
    // child once.
    ASSERT_EQ(relation(1, 2), 0);
    ASSERT_EQ(relation(2, 3), 0);
    ASSERT_EQ(relation(3, 1), 0);
    EXPECT_EQ(relation(1, 9).GetSecondaryCode(), kSqlForeignKey);
    // Edition 2 is the child of one relation and the parent of another.
    ASSERT_EQ(run("DELETE FROM " + table("edition") + " WHERE editionNumber = 2"), 0);
    EXPECT_EQ(count("editionrel"), 1);
    // Deleting edition 2 takes 1-2 and 2-3 with it. What is left is parent 3 and child 1, read as
    // 3 * 10 + 1 = 31.
    EXPECT_EQ(number("SELECT parentnumber * 10 + childnumber FROM " + table("editionrel")), 31);
}

TEST_F(ControlTables, DropEmptiesEveryTable) {
    ASSERT_EQ(create(), 0);
    ASSERT_EQ(insert("QMD", "TRACELVL"), 0);
    ASSERT_EQ(edition(1), 0);
    // An edition may be its own parent and child, so one edition row is enough to fill the
    // relation table.
    ASSERT_EQ(relation(1, 1), 0);
    ASSERT_EQ(run("INSERT INTO " + table("logmsgs") + " (MsgRecNum) VALUES (1)"), 0);
    ASSERT_EQ(run("INSERT INTO " + table("statistics") + " (BVName) VALUES ('bv')"), 0);
    ASSERT_EQ(dropCommonTables(connection, db.prefix()), 0);
    // The statement that answers "no data" on an empty table answers "not found" here, which shows
    // that the table itself is gone and not just its rows.
    for (const char* t : {"configuration", "edition", "editionrel", "logmsgs", "statistics"})
        EXPECT_EQ(run("DELETE FROM " + table(t)).GetSecondaryCode(), kSqlObjectNotFound) << t;
    ASSERT_EQ(create(), 0);           // the indexes went with their tables
    for (const char* t : {"configuration", "edition", "editionrel", "logmsgs", "statistics"})
        EXPECT_EQ(count(t), 0) << t;
}

TEST_F(ControlTables, PrefixThatIsNoNameIsRefusedBeforeAnySql) {
    // An empty text, a blank, a semicolon and a quoted name: none is a plain identifier.
    for (const char* prefix : {"", "x y", "a;DROP TABLE t", "\"q\""}) {
        const ZQRC rc = createCommonTables(connection, prefix);
        EXPECT_EQ(rc, 2012) << prefix;
        EXPECT_EQ(rc.GetSQLState(), ZQSTRING("42602")) << prefix;
    }
}

// The widths that the logger's writer cuts its texts to come from the log
// table's definition: every column it writes, by the name it spells.
TEST(ControlTablesLogWidths, EveryColumnTheLoggerWritesHasItsDefinedWidth) {
    // A width of 0 stands for a column without a defined width. The 42 entries match the 42
    // columns that the test above counts in logmsgs.
    const struct {
        const char* column;
        int width;
    } kWidths[] = {
        {"MsgRecnum", 0},
        {"MsgType", 32},
        {"MsgTimeStamp", 0},
        {"MsgBVName", 80},
        {"MsgBENumber", 0},
        {"MsgHostName", 32},
        {"ErrorHostName", 32},
        {"ErrorProcessName", 128},
        {"ErrorMethodName", 128},
        {"ErrorDomain", 32},
        {"ErrorRC1", 0},
        {"ErrorRC2", 0},
        {"ErrorSQLState", 5},
        {"ErrorSystemMsg", 0},
        {"ErrorZQMsg", 0},
        {"ErrorComment", 0},
        {"EventID", 0},
        {"EventMsg", 0},
        {"BuildUser", 32},
        {"BuildAction", 32},
        {"BuildSubAction", 32},
        {"BuildObjectName", 32},
        {"BuildObjectType", 32},
        {"BuildMsg", 0},
        {"JobSource", 32},
        {"JobCommand", 32},
        {"TreeLeafCount", 0},
        {"TreeLevelCount", 0},
        {"TreeRetryCount", 0},
        {"TreeRetryDelay", 0},
        {"CLType", 32},
        {"CLSourceType", 32},
        {"CLSourceDBName", 32},
        {"CLTargetType", 32},
        {"CLTargetDBName", 32},
        {"CLCurrentCmd", 32},
        {"CLRowCount", 0},
        {"CLByteCount", 0},
        {"ClStepTime", 0},
        {"CLTotalTime", 0},
        {"StepGroupType", 0},
        {"ProcessName", 80},
    };
    for (const auto& c : kWidths) EXPECT_EQ(logMsgsWidth(c.column), c.width) << c.column;
    // The lookup ignores case, so a writer may spell a column differently from the definition. An
    // unknown name gives -1, which keeps it apart from a known column without a width.
    EXPECT_EQ(logMsgsWidth("msgtype"), 32);
    EXPECT_EQ(logMsgsWidth("NoSuchColumn"), -1);
}

}  // namespace
