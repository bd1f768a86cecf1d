/*
 * Tests one cursor through its states None, allocated, prepared and open on a three-row table in a
 * real control database. A cursor needs a connection before prepare and a prepared statement
 * before binding; fetch then executes it if that has not been done. Bindings hold addresses, so
 * the fixture's key and value buffers are shared between the test and the driver, and a new key
 * takes effect at the next execution. Preparing the same text again is the way back from open to
 * prepared. Fetch reports through both its return value and the ZQRC passed to it, and the two
 * have to be read together.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>
#include <string>

#include "ControlDatabase.h"
#include "ZQOdbc.h"
#include "queries.h"
#include "sqlerrors.h"
#include "trace.h"

namespace {

using zqtest::Backend;

// A connected connection with the table prefix.t (k, v) holding rows 1 "one",
// 2 "two", 3 "three", and a cursor on it with a key parameter and a text
// column bound.
class OdbcCursor : public ::testing::Test {
protected:
    // Connect, table, rows and only then the cursor: a failed step returns at once and the later
    // ones are not tried.
    void SetUp() override {
        ASSERT_EQ(db.connect(connection), 0);
        ASSERT_EQ(connection.executeStmt(
                      "CREATE TABLE " + table() + " (k INTEGER PRIMARY KEY, v VARCHAR(20))", 0),
                  0);
        for (const char* row : {"1, 'one'", "2, 'two'", "3, 'three'"})
            ASSERT_EQ(connection.executeStmt(
                          "INSERT INTO " + table() + " (k, v) VALUES (" + row + ")", 0),
                      0);
        cursor.connection = &connection;
    }
    // The cursor's statement belongs to the connection and the connection to the environment, so
    // they are released from the inside out.
    void TearDown() override {
        EXPECT_EQ(cursor.free(), 0);
        EXPECT_EQ(connection.disconnect(), 0);
        ZQOdbc::free();
    }

    ZQSTRING table() const { return db.prefix() + ".t"; }
    ZQSTRING selectByKey() const { return "SELECT v FROM " + table() + " WHERE k = ?"; }
    ZQSTRING insert() const { return "INSERT INTO " + table() + " (k, v) VALUES (?, 'x')"; }

    // Binds the address of key, not its present value: a test can set key after binding, and the
    // next execution reads it then.
    ZQRC bindKey() {
        return cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0,
                                    nullptr);
    }
    // The size is what the driver is told, not what the buffer has; a smaller one makes it cut the
    // text.
    ZQRC bindValue(SQLLEN size = sizeof value) {
        return cursor.bindCol(1, SQL_C_CHAR, value, size, &valueLength);
    }
    // The value of the row with key k, read through a prepared select.
    std::string valueOf(int k) {
        // Set before the fetch, because the fetch executes the statement and reads key then. The
        // caller must have bound both key and value beforehand.
        key = k;
        EXPECT_EQ(cursor.prepare(selectByKey()), 0);
        ZQRC rc;
        return cursor.fetch(rc) == 1 ? std::string(value) : "<no row: " + std::to_string(rc) + ">";
    }
    // Counts over the connection and not over the cursor under test, whose state stays as it was.
    long long rowCount() {
        return zqtest::queryNumber(connection, "SELECT COUNT(*) FROM " + table());
    }

    // Members are destroyed in reverse order: the cursor before its connection, and both before
    // the database.
    zqtest::ControlDatabase db;
    ZQOdbcConnect connection;
    ZQOdbcCursor cursor;
    SQLINTEGER key = 0;
    char value[32] = {};
    SQLLEN valueLength = 0;
};

TEST_F(OdbcCursor, FetchReadsRowsThenKeepsAnsweringTheEnd) {
    ASSERT_EQ(cursor.prepare("SELECT v FROM " + table() + " WHERE k >= ? ORDER BY k"), 0);
    key = 2;
    ASSERT_EQ(bindKey(), 0);
    ASSERT_EQ(bindValue(), 0);
    ZQRC rc;
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_STREQ(value, "two");
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_STREQ(value, "three");
    EXPECT_EQ(cursor.fetch(rc), 0);
    EXPECT_EQ(rc, 0);
    // At the end nothing more is asked of the CLI: the code held comes back.
    ZQRC held(77);
    // The caller's own code is returned, so a loop that goes on past the end neither sees a new
    // row nor loses an earlier error.
    EXPECT_EQ(cursor.fetch(held), 77);
    EXPECT_EQ(cursor.stateChar(), ZQSTRING("open"));
}

TEST_F(OdbcCursor, FetchOnAPreparedCursorExecutesItOnce) {
    ASSERT_EQ(cursor.prepare("SELECT v FROM " + table() + " ORDER BY k"), 0);
    ASSERT_EQ(bindValue(), 0);
    // The counter is static and earlier tests have moved it, so the difference is compared and not
    // the value.
    const std::uint32_t before = ZQOdbcCursor::executeCount;
    ZQRC rc;
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_STREQ(value, "one");
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_EQ(ZQOdbcCursor::executeCount - before, 1u);
}

TEST_F(OdbcCursor, PreparingTheSameTextReopensWithTheCurrentValues) {
    ASSERT_EQ(cursor.prepare(selectByKey()), 0);
    ASSERT_EQ(bindKey(), 0);
    ASSERT_EQ(bindValue(), 0);
    EXPECT_EQ(valueOf(1), "one");  // leaves the cursor open
    // The cursor is still open from key 1. The prepare inside valueOf closes that result, and the
    // fetch runs the statement again with key 3.
    EXPECT_EQ(valueOf(3), "three");
    EXPECT_EQ(cursor.stateChar(), ZQSTRING("open"));
    ASSERT_EQ(cursor.prepare(selectByKey()), 0);
    EXPECT_EQ(cursor.stateChar(), ZQSTRING("prepared"));
}

TEST_F(OdbcCursor, PreparingAnotherTextPreparesThatText) {
    ASSERT_EQ(cursor.prepare(selectByKey()), 0);
    ASSERT_EQ(bindKey(), 0);
    ASSERT_EQ(bindValue(), 0);
    ASSERT_EQ(valueOf(1), "one");
    // Another statement, without markers: the old binding does not disturb it.
    ASSERT_EQ(cursor.prepare("SELECT k FROM " + table() + " WHERE v = 'three'"), 0);
    SQLINTEGER k = 0;
    SQLLEN ind = 0;
    // Replaces the text buffer bound to column 1 with an integer; the length 0 does no harm, as a
    // fixed-size type does not use it.
    ASSERT_EQ(cursor.bindCol(1, SQL_C_SLONG, &k, 0, &ind), 0);
    ZQRC rc;
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_EQ(k, 3);
}

TEST_F(OdbcCursor, FailedExecutionLeavesItOpenAndPrepareMakesItRunnableAgain) {
    ASSERT_EQ(cursor.prepare(insert()), 0);
    key = 2;  // exists
    ASSERT_EQ(bindKey(), 0);
    const ZQRC failed = cursor.execute();
    EXPECT_EQ(failed, 2011);
    EXPECT_EQ(failed.GetMethodName(), ZQSTRING("ZQOdbcCursor::execute"));
    EXPECT_EQ(failed.GetSecondaryCode(), kSqlDuplicateKey);
    // Open even though the execution failed, so prepare has to come before the next execute.
    EXPECT_EQ(cursor.stateChar(), ZQSTRING("open"));
    key = 4;
    ASSERT_EQ(cursor.prepare(insert()), 0);
    EXPECT_EQ(cursor.execute(), 0);
    // Three rows from the fixture and key 4; the refused duplicate added nothing.
    EXPECT_EQ(rowCount(), 4);
}

TEST_F(OdbcCursor, ChangeOfNoRowIsNoDataUnlessIgnored) {
    for (const char* change : {"UPDATE %s SET v = 'y' WHERE k = ?", "DELETE FROM %s WHERE k = ?"}) {
        ZQSTRING sql(change);
        sql.replace(sql.find(u"%s"), 2, table());
        // A fresh cursor for each change keeps the binding and state of the last round out of this
        // one.
        ZQOdbcCursor c;
        c.connection = &connection;
        key = 99;
        ASSERT_EQ(c.prepare(sql), 0);
        ASSERT_EQ(c.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0,
                                  nullptr),
                  0);
        const ZQRC rc = c.execute();
        EXPECT_EQ(rc, 2011) << change;
        EXPECT_EQ(rc.GetSecondaryCode(), kSqlNoData);
        EXPECT_EQ(rc.GetSQLState(), ZQSTRING("02000"));
        ASSERT_EQ(c.prepare(sql), 0);
        EXPECT_EQ(c.executeIgnoreNDF(), 0) << change;
        // The update comes first in the list and leaves row 1 in place, so the delete still finds
        // it.
        key = 1;  // a row that exists: a change of one row is success for both
        ASSERT_EQ(c.prepare(sql), 0);
        EXPECT_EQ(c.execute(), 0) << change;
    }
}

TEST_F(OdbcCursor, ColumnCutToItsBufferGives2015WithTheRow) {
    ASSERT_EQ(cursor.prepare("SELECT v FROM " + table() + " WHERE k = 3"), 0);
    // Room for 4 bytes holds "thr" and the terminating zero.
    ASSERT_EQ(bindValue(4), 0);  // "three" needs 6 bytes
    ZQRC rc;
    // A cut column returns the code instead of 1, although the row has been delivered; a caller
    // that tests for 1 alone would miss it.
    EXPECT_EQ(cursor.fetch(rc), 2015);
    EXPECT_EQ(rc, 2015);
    EXPECT_EQ(rc.GetSQLState(), ZQSTRING("01004"));
    EXPECT_STREQ(value, "thr");
    ZQRC end;
    // The select has one row, so this call finds the end, and it still answers 2015 with a fresh
    // result passed in.
    EXPECT_EQ(cursor.fetch(end), 2015);  // the warning is still the last answer
}

TEST_F(OdbcCursor, BindingBeforePrepareIs2001) {
    ZQOdbcCursor fresh;
    // A connection alone is not enough: no statement exists until prepare has run.
    fresh.connection = &connection;
    const ZQRC p = fresh.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0,
                                       nullptr);
    EXPECT_EQ(p, 2001);
    EXPECT_EQ(p.GetMethodName(), ZQSTRING("ZQOdbcCursor::bindParameter"));
    const ZQRC c = fresh.bindCol(1, SQL_C_CHAR, value, sizeof value, &valueLength);
    EXPECT_EQ(c, 2001);
    EXPECT_EQ(c.GetMethodName(), ZQSTRING("ZQOdbcCursor::bindCol"));
}

TEST_F(OdbcCursor, WithoutConnectionPrepareIs2002AndFreeIsQuiet) {
    ZQOdbcCursor lonely;
    EXPECT_EQ(lonely.free(), 0);  // state None: no lock, no CLI
    const ZQRC rc = lonely.prepare("SELECT 1");
    EXPECT_EQ(rc, 2002);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQOdbcCursor::testConnect"));
    // The record names the failing check as its method, so the comment carries the caller and the
    // statement.
    EXPECT_EQ(rc.GetComment(), ZQSTRING("From ZQOdbcCursor::prepare - stmt=SELECT 1"));
    EXPECT_EQ(lonely.stateChar(), ZQSTRING("None"));
}

TEST_F(OdbcCursor, SyntaxErrorIsReportedAndTheCursorStaysUsable) {
    const ZQSTRING bad = "SELECT FROM WHERE " + table();
    // Drivers differ in when they look at the text: one refuses it here with 2014, another accepts
    // it and fails at execution with 2011. Both ways must leave the cursor usable.
    const ZQRC prepared = cursor.prepare(bad);
    if (prepared != 0) {
        EXPECT_EQ(prepared, 2014);
        EXPECT_EQ(prepared.token(0), bad);
        EXPECT_EQ(prepared.GetSecondaryCode(), kSqlSyntax);
        EXPECT_EQ(cursor.stateChar(), ZQSTRING("allocated"));
        ZQRC fetched;  // nothing prepared: a failure, not a row and not the end
        // The return value 0 is also what the end of the rows gives, so it takes the code in the
        // result to tell this failure from the end.
        EXPECT_EQ(cursor.fetch(fetched), 0);
        EXPECT_EQ(fetched, 2015);
        EXPECT_EQ(cursor.stateChar(), ZQSTRING("allocated"));
    } else {
        // A driver that prepares on the server at the first execution.
        EXPECT_EQ(db.backend(), Backend::PostgreSQL);
        EXPECT_EQ(cursor.execute(), 2011);
    }
    ASSERT_EQ(cursor.prepare(selectByKey()), 0);
    ASSERT_EQ(bindKey(), 0);
    ASSERT_EQ(bindValue(), 0);
    EXPECT_EQ(valueOf(2), "two");
}

TEST_F(OdbcCursor, FetchArrayReadsRowSets) {
    constexpr unsigned long kRows = 2;
    SQLINTEGER keys[kRows] = {};
    SQLLEN keyInd[kRows] = {};
    // Binding by column means one array per column and one for its lengths, both with room for a
    // full row set of 2.
    ASSERT_EQ(cursor.prepareArray("SELECT k FROM " + table() + " ORDER BY k", kRows,
                                  SQL_BIND_BY_COLUMN),
              0);
    ASSERT_EQ(cursor.bindCol(1, SQL_C_SLONG, keys, sizeof keys[0], keyInd), 0);
    ZQRC rc;
    unsigned long fetched = 0;
    ASSERT_EQ(cursor.fetchArray(rc, kRows, fetched), 1);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(keys[1], 2);
    // Three rows in sets of two come as 2, then 1, then the end. The return value 1 says that a
    // set came; fetched says how many elements of the arrays belong to it.
    ASSERT_EQ(cursor.fetchArray(rc, kRows, fetched), 1);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(keys[0], 3);
    EXPECT_EQ(cursor.fetchArray(rc, kRows, fetched), 0);
    EXPECT_EQ(rc, 0);
}

TEST_F(OdbcCursor, NumberedCursorIsFreedWithTheConnection) {
    ZQRC rc;
    ZQOdbcCursor* numbered = connection.getCursor(0, rc);
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->connection, &connection);
    ASSERT_EQ(numbered->prepare("SELECT v FROM " + table()), 0);
    // Keeping the statement lets the next holder of number 0 prepare the same text without
    // starting over.
    ASSERT_EQ(connection.dropCursor(0), 0);
    EXPECT_EQ(numbered->stateChar(), ZQSTRING("prepared"));  // prepared until the connection ends
    // The fixture disconnects again in TearDown, which succeeds on a connection already closed.
    // The pointer stays valid because the cursor is part of the connection object.
    ASSERT_EQ(connection.disconnect(), 0);
    EXPECT_EQ(numbered->stateChar(), ZQSTRING("None"));
}

TEST_F(OdbcCursor, PrepareTracesTheStatementAboveLevel3) {
    setDebugBasert(4);
    testing::internal::CaptureStdout();
    ASSERT_EQ(cursor.prepare(selectByKey()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Tracing is switched off before the expectations, so a failing one does not leave it on for
    // later tests.
    setDebugBasert(0);
    const std::string sql = selectByKey().toAscii();
    EXPECT_NE(out.find("ZQOdbcCursor::prepare - input string after toAscii; tid= ; Value : " + sql),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ZQOdbcCursor::prepare - input string after PREPARE; tid= ; Value : " + sql),
              std::string::npos);
    EXPECT_NE(out.find("ZQOdbcCursor::prepare - sqlhstmt= ; Value : "), std::string::npos);
}

}  // namespace
