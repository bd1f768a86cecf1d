// A connection whose transactions begin at the first write
// (ZQOdbcConnect::beginTransactionsAtFirstWrite), on both back ends: what
// it writes stays its unit's until commit or rollback, as in manual commit,
// and on PostgreSQL, where the mode serves, a plain query made while no
// transaction is open opens none (the server's view of the session says so).
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ControlDatabase.h"
#include "Savepoint.h"
#include "ZQOdbc.h"
#include "nodata.h"
#include "queries.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(RowChange, OnlyAnInsertUpdateOrDeleteIsOne) {
    const struct {
        const char* statement;
        bool change;
    } cases[] = {
        {"INSERT INTO t (k) VALUES (1)", true},
        {"  \n\tupdate t SET k = 2", true},
        {"Delete FROM t", true},
        {"INSERTED", false},
        {"SELECT k FROM t FOR UPDATE", false},
        {"WITH x AS (DELETE FROM t RETURNING k) SELECT k FROM x", false},
        {"CREATE TABLE t (k INTEGER)", false},
        {"SAVEPOINT ZQSP1", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRowChange(c.statement), c.change) << c.statement;
}

TEST(PlainQuery, OnlyASelectThatNeitherLocksNorMakesATableIsOne) {
    const struct {
        const char* statement;
        bool plain;
    } cases[] = {
        {"SELECT k FROM t", true},
        {"  \n\tselect k FROM t WHERE k = 1", true},
        {"SELECT update_ts, updated_by, shared_flag, into_count FROM t", true},
        {"SELECT k FROM t FOR UPDATE", false},
        {"SELECT k FROM t for no key update", false},
        {"SELECT k FROM t FOR SHARE", false},
        {"SELECT k FROM t FOR KEY SHARE", false},
        {"SELECT k INTO t2 FROM t", false},
        {"WITH x AS (DELETE FROM t RETURNING k) SELECT k FROM x", false},
        {"INSERT INTO t (k) SELECT k FROM u", false},
        {"UPDATE t SET k = 1", false},
        {"SAVEPOINT ZQSP1", false},
        {"CREATE TABLE t (k INTEGER)", false},
        {"SELECT x_update, update9, t_into, share_ FROM t", true},
        {"SELECT(k)FROM t\nFOR\tUPDATE NOWAIT", false},
        {"select k from t for share;", false},
        {"SELECT k FROM t,into", false},
        {"SELECTED", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlainQuery(c.statement), c.plain) << c.statement;
}

// The connection under test in the mode, a second one that watches from
// outside, and the table prefix.t (k INTEGER PRIMARY KEY).
class TransactionsAtFirstWrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.connect(c), 0);
        ASSERT_EQ(db.connect(watcher), 0);
        ASSERT_EQ(c.executeStmt("CREATE TABLE " + table() + " (k INTEGER PRIMARY KEY)", 0), 0);
        if (db.backend() == zqtest::Backend::PostgreSQL) {
            backend = zqtest::queryNumber(c, "SELECT pg_backend_pid()");
            ASSERT_GT(backend, 0);
        }
        ASSERT_EQ(c.connectOptionManual(), 0);
        ASSERT_EQ(c.beginTransactionsAtFirstWrite(), 0);
        ASSERT_TRUE(c.isManualCommit());
    }
    void TearDown() override {
        EXPECT_EQ(c.rollback(), 0);
        EXPECT_EQ(c.disconnect(), 0);
        EXPECT_EQ(watcher.disconnect(), 0);
        ZQOdbc::free();
    }

    ZQSTRING table() const { return db.prefix() + ".t"; }
    ZQRC insert(int k) {
        return c.executeStmt("INSERT INTO " + table() + " (k) VALUES (" + ZQSTRING::number(k) + ")", 0);
    }
    // A prepared change of prefix.t run through a cursor of c, k bound as a parameter.
    ZQRC preparedChange(const ZQSTRING& statement, int k) {
        ZQOdbcCursor run;
        run.connection = &c;
        SQLINTEGER value = k;
        ZQRC rc = run.prepare(statement);
        if (rc == 0) rc = run.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, nullptr);
        if (rc == 0) rc = run.execute();
        EXPECT_EQ(run.free(), 0);
        return rc;
    }
    ZQRC preparedInsert(int k) { return preparedChange("INSERT INTO " + table() + " (k) VALUES (?)", k); }
    // The text of the last message the server took from c (PostgreSQL).
    std::string lastMessage() {
        const Rows rows = zqtest::queryRows(
            watcher, "SELECT query FROM pg_stat_activity WHERE pid = " + ZQSTRING::number(backend));
        return rows.size() == 1 ? rows[0][0] : "<no session>";
    }
    Rows keys(ZQOdbcConnect& on) { return zqtest::queryRows(on, "SELECT k FROM " + table() + " ORDER BY k"); }
    // Whether the server holds a transaction open for the connection under
    // test; nothing on a back end without a server.
    std::optional<bool> openOnServer() {
        if (backend <= 0) return std::nullopt;
        const long long open = zqtest::queryNumber(
            watcher, "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + ZQSTRING::number(backend) +
                         " AND state LIKE 'idle in transaction%'");
        EXPECT_GE(open, 0) << "the watcher could not read the sessions";
        return open == 1;
    }

    zqtest::ControlDatabase db;
    ZQOdbcConnect c, watcher;
    long long backend = 0;  // PostgreSQL: the server process of c
};

// Each statement run directly and through a cursor: only a plain query
// leaves no transaction open; after a rollback none is open and what the
// statement wrote is gone.
TEST_F(TransactionsAtFirstWrite, OnlyAStatementThatMayWriteOpensTheTransaction) {
    ASSERT_EQ(insert(1), 0);
    ASSERT_EQ(c.commit(), 0);
    const ZQSTRING t = table();
    const bool postgres = db.backend() == zqtest::Backend::PostgreSQL;
    const struct {
        ZQSTRING statement;
        bool opens;
        bool runs;  // SQLite has no row locks
    } cases[] = {
        {"SELECT k FROM " + t, false, true},
        {"SELECT k AS update_ts FROM " + t + " WHERE k = 1", false, true},
        {"SELECT k FROM " + t + " FOR UPDATE", true, postgres},
        {"INSERT INTO " + t + " (k) VALUES (2)", true, true},
        {"UPDATE " + t + " SET k = 3 WHERE k = 1", true, true},
        {"DELETE FROM " + t, true, true},
    };
    for (const auto& [statement, opens, runs] : cases) {
        if (!runs) continue;
        for (bool cursor : {false, true}) {
            SCOPED_TRACE(statement.toAscii() + (cursor ? " (cursor)" : " (direct)"));
            if (cursor) {
                ZQOdbcCursor run;
                run.connection = &c;
                ASSERT_EQ(run.prepare(statement), 0);
                ASSERT_EQ(run.executeIgnoreNDF(), 0);
                ASSERT_EQ(run.free(), 0);
            } else {
                ASSERT_EQ(c.executeStmt(statement, 1), 0);
            }
            EXPECT_EQ(c.transactionOpen(), opens);
            if (const auto open = openOnServer()) {
                EXPECT_EQ(*open, opens);
            }
            ASSERT_EQ(c.rollback(), 0);
            EXPECT_FALSE(c.transactionOpen());
            if (const auto open = openOnServer()) {
                EXPECT_FALSE(*open);
            }
            EXPECT_EQ(keys(watcher), Rows{{"1"}});
            EXPECT_EQ(keys(c), Rows{{"1"}});
        }
    }
}

// The unit sees its own writes, the watcher only what was committed; a
// query after the commit opens nothing again. What was pending when the
// mode began is still the next rollback's.
TEST_F(TransactionsAtFirstWrite, WritesAreTheUnitsUntilItsCommitOrRollback) {
    ASSERT_EQ(insert(1), 0);
    EXPECT_EQ(keys(c), Rows{{"1"}});
    EXPECT_EQ(keys(watcher), Rows{});
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(watcher), Rows{{"1"}});
    EXPECT_EQ(keys(c), Rows{{"1"}});
    if (const auto open = openOnServer()) {
        EXPECT_FALSE(*open);
    }

    ASSERT_EQ(insert(2), 0);
    ASSERT_EQ(insert(3), 0);
    ASSERT_EQ(c.rollback(), 0);
    EXPECT_EQ(keys(c), Rows{{"1"}});

    // Back to plain manual commit, a write pending, then the mode again.
    ASSERT_EQ(c.connectOptionManual(), 0);
    EXPECT_FALSE(c.beginsTransactionsAtFirstWrite());
    ASSERT_EQ(insert(4), 0);
    ASSERT_EQ(c.beginTransactionsAtFirstWrite(), 0);
    EXPECT_EQ(keys(c), (Rows{{"1"}, {"4"}}));
    EXPECT_EQ(keys(watcher), Rows{{"1"}});
    ASSERT_EQ(c.rollback(), 0);
    EXPECT_EQ(keys(watcher), Rows{{"1"}});
    EXPECT_EQ(keys(c), Rows{{"1"}});
}

// A savepoint opens the transaction; a failed statement undoes only itself,
// also when it is the first write of the transaction, and the unit goes on.
TEST_F(TransactionsAtFirstWrite, AFailedStatementUndoesOnlyItselfWhereverItComes) {
    ASSERT_EQ(insert(1), 0);
    ASSERT_EQ(c.commit(), 0);
    {
        Savepoint unit(c);
        ASSERT_EQ(unit.start(), 0);
        EXPECT_TRUE(c.transactionOpen());
        if (const auto open = openOnServer()) {
            EXPECT_TRUE(*open);
        }
        ASSERT_EQ(insert(2), 0);
        EXPECT_NE(insert(1), 0);  // a key taken
        ASSERT_EQ(insert(3), 0);
        ASSERT_EQ(unit.release(), 0);
    }
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(watcher), (Rows{{"1"}, {"2"}, {"3"}}));

    // The first write of a transaction fails.
    EXPECT_NE(insert(2), 0);
    ASSERT_EQ(insert(4), 0);
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(watcher), (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
}

// Prepared changes after reads, in units that began with reads: a failed
// change undoes only itself, also when it is the unit's first, and the unit
// goes on to its commit.
TEST_F(TransactionsAtFirstWrite, APreparedChangeAfterReadsThatFailsUndoesOnlyItself) {
    ASSERT_EQ(preparedInsert(1), 0);
    ASSERT_EQ(c.commit(), 0);

    EXPECT_EQ(keys(c), Rows{{"1"}});
    ASSERT_EQ(preparedInsert(2), 0);
    EXPECT_NE(preparedInsert(1), 0);  // a key taken
    ASSERT_EQ(preparedInsert(3), 0);
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(watcher), (Rows{{"1"}, {"2"}, {"3"}}));

    // The unit's first change fails; the next one is the unit's.
    EXPECT_EQ(keys(c), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_NE(preparedInsert(2), 0);
    EXPECT_EQ(keys(c), (Rows{{"1"}, {"2"}, {"3"}}));
    ASSERT_EQ(preparedChange("UPDATE " + table() + " SET k = 4 WHERE k = ?", 3), 0);
    EXPECT_EQ(keys(watcher), (Rows{{"1"}, {"2"}, {"3"}}));
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(watcher), (Rows{{"1"}, {"2"}, {"4"}}));

    // A unit whose every change fails leaves nothing to commit.
    EXPECT_NE(preparedInsert(1), 0);
    EXPECT_NE(preparedInsert(2), 0);
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(watcher), (Rows{{"1"}, {"2"}, {"4"}}));
}

// Texts and a NULL written by prepared changes read back as they were bound,
// whatever the back end does with the values on the way.
TEST_F(TransactionsAtFirstWrite, APreparedChangeWritesItsValuesAsBound) {
    const ZQSTRING v = db.prefix() + ".v";
    ASSERT_EQ(c.executeStmt("CREATE TABLE " + v + " (k INTEGER PRIMARY KEY, s VARCHAR(60))", 0), 0);
    ASSERT_EQ(c.commit(), 0);
    const char* texts[] = {"it's", "two '' quotes", "back\\slash \\' and \\\\", "$1 ? :x @p",
                           "semi; colon -- dash /* c */", "tab\tand\nnewline", "E'\\x41'", ""};
    int k = 0;
    Rows expected;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ++k;
        for (const char* statement : {"INSERT INTO {} (s, k) VALUES (?, ?)", "UPDATE {} SET s = ? WHERE k = ?"}) {
            std::string sql = statement;
            sql.replace(sql.find("{}"), 2, v.toAscii());
            ZQOdbcCursor run;
            run.connection = &c;
            SQLINTEGER key = k;
            ASSERT_EQ(run.prepare(ZQSTRING(sql.c_str())), 0);
            ASSERT_EQ(run.bindCharsCopy(1, text, std::strlen(text) + 1), 0);
            ASSERT_EQ(run.bindParameter(2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr), 0);
            ASSERT_EQ(run.execute(), 0);
            ASSERT_EQ(run.free(), 0);
        }
        expected.push_back({std::to_string(k), text});
    }
    {
        ZQOdbcCursor run;
        run.connection = &c;
        SQLINTEGER key = ++k;
        SQLLEN null = SQL_NULL_DATA;
        char none[4] = {};
        ASSERT_EQ(run.prepare("INSERT INTO " + v + " (k, s) VALUES (?, ?)"), 0);
        ASSERT_EQ(run.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr), 0);
        ASSERT_EQ(run.bindParameter(2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 60, 0, none, 4, &null), 0);
        ASSERT_EQ(run.execute(), 0);
        ASSERT_EQ(run.free(), 0);
        expected.push_back({std::to_string(k), "<null>"});
    }
    ASSERT_EQ(c.commit(), 0);
    const Rows rows = zqtest::queryRows(watcher, "SELECT k, s FROM " + v + " ORDER BY k");
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], expected[i][0]);
        // The reading trims trailing blanks: the empty text reads back empty.
        EXPECT_EQ(rows[i][1], expected[i][1]) << "row " << expected[i][0];
    }
}

// On PostgreSQL a unit's first prepared change after reads goes to the
// server in one message with the BEGIN of its transaction (no savepoint of
// the driver's between): one round trip, not three. A later change of the
// unit runs prepared on the server, also when its text is that of the
// first.
TEST_F(TransactionsAtFirstWrite, AUnitsFirstPreparedChangeGoesInOneMessageWithItsBegin) {
    if (db.backend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "messages of a server";
    ASSERT_EQ(preparedInsert(1), 0);
    ASSERT_EQ(c.commit(), 0);
    const std::string insert = "INSERT INTO " + table().toAscii() + " (k) VALUES (";
    EXPECT_EQ(keys(c), Rows{{"1"}});
    ASSERT_EQ(preparedInsert(2), 0);
    std::string message = lastMessage();
    EXPECT_EQ(message.rfind("BEGIN;", 0), 0u) << message;
    EXPECT_NE(message.find(insert + "2)"), std::string::npos) << message;
    EXPECT_EQ(message.find("SAVEPOINT"), std::string::npos) << message;

    EXPECT_EQ(keys(c), (Rows{{"1"}, {"2"}}));
    ASSERT_EQ(preparedInsert(3), 0);
    EXPECT_EQ(lastMessage(), insert + "$1)");
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(watcher), (Rows{{"1"}, {"2"}, {"3"}}));

    // The next unit's first change takes the statement prepared in its text again.
    ASSERT_EQ(preparedInsert(4), 0);
    message = lastMessage();
    EXPECT_EQ(message.rfind("BEGIN;", 0), 0u) << message;
    EXPECT_NE(message.find(insert + "4)"), std::string::npos) << message;
    ASSERT_EQ(c.commit(), 0);
}

}  // namespace
