// The connection's cache of prepared statements: the cache on its own, then
// cursors that take and give back statements on both back ends.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ControlDatabase.h"
#include "StatementBindings.h"
#include "StatementCache.h"
#include "ZQOdbc.h"

namespace {

// Stand-ins for handles: the cache only keeps them.
SQLHSTMT handle(std::uintptr_t n) { return reinterpret_cast<SQLHSTMT>(n); }
const SQLHSTMT kNone = SQL_NULL_HSTMT;

TEST(StatementCache, ATakeGetsTheStatementOfItsTextGivenBackLastAndOnlyOnce) {
    StatementCache cache;
    EXPECT_EQ(cache.give(handle(1), "SELECT a"), kNone);
    EXPECT_EQ(cache.give(handle(2), "SELECT b"), kNone);
    EXPECT_EQ(cache.give(handle(3), "SELECT a"), kNone);
    EXPECT_EQ(cache.take("SELECT a"), handle(3));
    EXPECT_EQ(cache.take("SELECT a"), handle(1));
    EXPECT_EQ(cache.take("SELECT a"), kNone);  // both are held now
    EXPECT_EQ(cache.take("SELECT A"), kNone);  // texts compare exactly
    EXPECT_EQ(cache.take("SELECT "), kNone);
    EXPECT_EQ(cache.size(), 1u);
    const StatementCache::Counts counts = cache.counts();
    EXPECT_EQ(counts.reused, 2u);
    EXPECT_EQ(counts.missed, 3u);
}

TEST(StatementCache, AFullCachePushesOutTheStatementIdleLongest) {
    StatementCache cache(2);
    EXPECT_EQ(cache.give(handle(1), "one"), kNone);
    EXPECT_EQ(cache.give(handle(2), "two"), kNone);
    EXPECT_EQ(cache.give(handle(3), "three"), handle(1));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.take("one"), kNone);
    EXPECT_EQ(cache.counts().pushedOut, 1u);
    StatementCache none(0);
    EXPECT_EQ(none.give(handle(4), "four"), handle(4));
    EXPECT_EQ(none.size(), 0u);
}

TEST(StatementCache, ClearHandsBackEveryHandleItHeld) {
    StatementCache cache;
    EXPECT_EQ(cache.give(handle(1), "one"), kNone);
    EXPECT_EQ(cache.give(handle(2), "one"), kNone);
    const std::vector<SQLHSTMT> handed = cache.clear();
    EXPECT_EQ(handed, (std::vector<SQLHSTMT>{handle(1), handle(2)}));
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_TRUE(cache.clear().empty());
}

TEST(StatementCache, AStatementComesBackWithTheKindItWasKeptAs) {
    const StatementKind kinds[] = {{}, {.changesRows = true}, {.plainQuery = true}};
    StatementCache cache;
    for (std::uintptr_t n = 0; n < std::size(kinds); ++n)
        ASSERT_EQ(cache.give(handle(n + 1), ZQSTRING::number(static_cast<long>(n)), {}, kinds[n]), kNone);
    for (std::uintptr_t n = std::size(kinds); n-- > 0;) {
        StatementKind kind{.changesRows = !kinds[n].changesRows, .plainQuery = !kinds[n].plainQuery};
        ASSERT_EQ(cache.take(ZQSTRING::number(static_cast<long>(n)), nullptr, nullptr, &kind), handle(n + 1));
        EXPECT_EQ(kind, kinds[n]) << "statement " << n;
    }
}

// Two statements of one text, one prepared in its text: each is taken only
// by a take that asks for how it was prepared, whichever was given back last.
TEST(StatementCache, AStatementIsTakenOnlyAsItWasPrepared) {
    for (bool inTextLast : {false, true}) {
        SCOPED_TRACE(inTextLast ? "in its text last" : "on the server last");
        StatementCache cache;
        const SQLHSTMT inText = handle(1), onServer = handle(2);
        for (bool first : {true, false}) {
            const bool asText = first != inTextLast;
            ASSERT_EQ(cache.give(asText ? inText : onServer, "UPDATE t SET k = ?", {},
                                 {.changesRows = true, .inText = asText}),
                      kNone);
        }
        StatementKind kind;
        EXPECT_EQ(cache.take("UPDATE t SET k = ?", nullptr, nullptr, &kind, true), inText);
        EXPECT_TRUE(kind.inText);
        EXPECT_EQ(cache.take("UPDATE t SET k = ?", nullptr, nullptr, nullptr, true), kNone);
        EXPECT_EQ(cache.take("UPDATE t SET k = ?", nullptr, nullptr, &kind), onServer);
        EXPECT_FALSE(kind.inText);
        EXPECT_EQ(cache.size(), 0u);
    }
}

// Cursors on a connection with the table prefix.t (k, v) holding 1 "one",
// 2 "two" and 3 "three".
class StatementCacheReuse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.connect(c), 0);
        ASSERT_EQ(c.executeStmt("CREATE TABLE " + table() + " (k INTEGER PRIMARY KEY, v VARCHAR(20))", 0), 0);
        for (const char* row : {"1, 'one'", "2, 'two'", "3, 'three'"})
            ASSERT_EQ(c.executeStmt("INSERT INTO " + table() + " (k, v) VALUES (" + row + ")", 0), 0);
    }
    void TearDown() override {
        EXPECT_EQ(c.disconnect(), 0);
        ZQOdbc::free();
    }

    ZQSTRING table() const { return db.prefix() + ".t"; }
    ZQSTRING selectByKey() const { return "SELECT v FROM " + table() + " WHERE k = ?"; }

    // A cursor of the connection with its key parameter and value column
    // bound to buffers of its own.
    struct Lookup {
        explicit Lookup(StatementCacheReuse& test) { cursor.connection = &test.c; }
        ZQRC prepare(const ZQSTRING& text) {
            sql = text;
            ZQRC rc = cursor.prepare(sql);
            if (rc == 0)
                rc = cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key,
                                          0, nullptr);
            if (rc == 0) rc = cursor.bindCol(1, SQL_C_CHAR, value, sizeof value, &length);
            return rc;
        }
        // The first row for the key; the same text prepared again reopens it.
        std::string valueOf(int k) {
            key = k;
            ZQRC rc = cursor.prepare(sql);
            if (rc != 0 || cursor.fetch(rc) != 1) return "<no row: " + std::to_string(rc) + ">";
            return value;
        }
        ZQSTRING sql;
        ZQOdbcCursor cursor;
        SQLINTEGER key = 0;
        char value[32] = {};
        SQLLEN length = 0;
    };

    zqtest::ControlDatabase db;
    ZQOdbcConnect c;
};

TEST_F(StatementCacheReuse, ATextIsPreparedOncePerConnectionAndRunsWithTheNewCursorsBuffers) {
    SQLHSTMT first = SQL_NULL_HSTMT;
    {
        Lookup a(*this);
        ASSERT_EQ(a.prepare(selectByKey()), 0);
        EXPECT_EQ(a.valueOf(1), "one");
        first = a.cursor.hstmt;
    }  // given back, open
    const StatementCache::Counts before = c.statementCache().counts();
    const std::size_t idle = c.statementCache().size();
    Lookup b(*this);
    ASSERT_EQ(b.prepare(selectByKey()), 0);
    EXPECT_EQ(b.cursor.hstmt, first);
    EXPECT_EQ(b.cursor.stateChar(), ZQSTRING("prepared"));
    EXPECT_EQ(c.statementCache().counts().reused, before.reused + 1);
    EXPECT_EQ(b.valueOf(3), "three");
    EXPECT_EQ(b.valueOf(2), "two");  // reopened with the current value, as always
    EXPECT_EQ(c.statementCache().size(), idle - 1);
}

TEST_F(StatementCacheReuse, TwoCursorsOfOneTextAtOnceHoldTwoStatements) {
    const std::size_t idle = c.statementCache().size();
    Lookup outer(*this), inner(*this);
    ASSERT_EQ(outer.prepare("SELECT v FROM " + table() + " WHERE k >= ? ORDER BY k"), 0);
    EXPECT_EQ(outer.valueOf(1), "one");  // open, a row read
    ASSERT_EQ(inner.prepare("SELECT v FROM " + table() + " WHERE k >= ? ORDER BY k"), 0);
    EXPECT_NE(inner.cursor.hstmt, outer.cursor.hstmt);
    EXPECT_EQ(inner.valueOf(3), "three");
    ZQRC rc;
    ASSERT_EQ(outer.cursor.fetch(rc), 1);  // the outer result went on undisturbed
    EXPECT_STREQ(outer.value, "two");
    EXPECT_EQ(inner.cursor.free(), 0);
    EXPECT_EQ(outer.cursor.free(), 0);
    EXPECT_EQ(c.statementCache().size(), idle + 2);
}

// The former cursor's buffers stay bound only as long as it holds the
// statement: a later cursor that binds less neither fills nor reads them.
TEST_F(StatementCacheReuse, AStatementGivenBackKeepsNoBindingOfItsFormerCursor) {
    SQLINTEGER formerKey = 2, formerColumn = -1;
    SQLLEN formerLength = 0;
    const ZQSTRING byKey = "SELECT v, k FROM " + table() + " WHERE k >= ? ORDER BY k";
    {
        ZQOdbcCursor a;
        a.connection = &c;
        ASSERT_EQ(a.prepare(byKey), 0);
        ASSERT_EQ(a.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &formerKey,
                                  0, nullptr),
                  0);
        ASSERT_EQ(a.bindCol(2, SQL_C_SLONG, &formerColumn, 0, &formerLength), 0);
    }
    ZQOdbcCursor b;
    b.connection = &c;
    ASSERT_EQ(b.prepare(byKey), 0);
    char value[32] = {};
    SQLLEN length = 0;
    ASSERT_EQ(b.bindCol(1, SQL_C_CHAR, value, sizeof value, &length), 0);
    ZQRC rc;
    EXPECT_EQ(b.fetch(rc), 0);  // its marker has no value: nothing runs
    EXPECT_NE(rc, 0);
    SQLINTEGER key = 3;
    ASSERT_EQ(b.prepare(byKey), 0);
    ASSERT_EQ(b.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr),
              0);
    rc = ZQRC();
    ASSERT_EQ(b.fetch(rc), 1);
    EXPECT_STREQ(value, "three");
    EXPECT_EQ(formerColumn, -1);
}

// A statement goes back bound: the next cursor that binds the same buffers
// (here the same lookup, freed and prepared again) runs with them, and one
// that binds another buffer at the same number gets its rows there.
TEST_F(StatementCacheReuse, ABindingTheStatementHoldsAlreadyServesItsNextCursor) {
    Lookup a(*this);
    ASSERT_EQ(a.prepare(selectByKey()), 0);
    EXPECT_EQ(a.valueOf(1), "one");
    ASSERT_EQ(a.cursor.free(), 0);
    ASSERT_EQ(a.prepare(selectByKey()), 0);
    EXPECT_EQ(a.valueOf(2), "two");
    ASSERT_EQ(a.cursor.free(), 0);
    char other[32] = {};
    SQLLEN length = 0;
    ASSERT_EQ(a.prepare(selectByKey()), 0);
    ASSERT_EQ(a.cursor.bindCol(1, SQL_C_CHAR, other, sizeof other, &length), 0);
    a.value[0] = '\0';
    EXPECT_EQ(a.valueOf(3), "");
    EXPECT_STREQ(other, "three");
}

// A copied text parameter lives with its statement: the text need not
// outlive the bind, and each next cursor of the statement's text copies its
// own value into the buffer the statement holds bound.
TEST_F(StatementCacheReuse, ACopiedTextParameterTravelsWithItsStatement) {
    const ZQSTRING byValue = "SELECT k FROM " + table() + " WHERE v = ?";
    SQLHSTMT first = SQL_NULL_HSTMT;
    for (const char* wanted : {"two", "three", "two"}) {
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        ASSERT_EQ(cursor.prepare(byValue), 0);
        if (first == SQL_NULL_HSTMT) first = cursor.hstmt;
        EXPECT_EQ(cursor.hstmt, first);
        std::string value = wanted;
        ASSERT_EQ(cursor.bindCharsCopy(1, value.c_str(), 20), 0);
        value.assign(value.size(), 'x');  // the copy counts, not the caller's text
        SQLINTEGER k = 0;
        SQLLEN length = 0;
        ASSERT_EQ(cursor.bindCol(1, SQL_C_SLONG, &k, 0, &length), 0);
        ZQRC rc;
        ASSERT_EQ(cursor.fetch(rc), 1) << wanted;
        EXPECT_EQ(k, std::string(wanted) == "two" ? 2 : 3) << wanted;
    }
}

TEST(StatementBindings, ABindingIsHeldOnlyAsRecordedAndNotOnceLost) {
    const SQLLEN one = 1, two = 2;
    const StatementBindings::Column c{SQL_C_CHAR, nullptr, 10, const_cast<SQLLEN*>(&one)};
    const StatementBindings::Column moved{SQL_C_CHAR, nullptr, 10, const_cast<SQLLEN*>(&two)};
    StatementBindings b;
    EXPECT_FALSE(b.holds(1, c));
    b.record(1, c);
    EXPECT_TRUE(b.holds(1, c));
    EXPECT_FALSE(b.holds(1, moved));
    EXPECT_FALSE(b.holds(2, c));
    b.handOver();
    EXPECT_TRUE(b.holds(1, c));
    EXPECT_FALSE(b.unknown());
    b.record(0, c);  // a bookmark column is never kept for the next cursor
    EXPECT_TRUE(b.unknown());
    EXPECT_FALSE(b.holds(1, c));
}

// A column that the statement's next user binds to another buffer is bound
// to a buffer of the record, which the driver fills (simulated here) and
// the record copies to whichever user holds the column after each fetch:
// the length, and the value as far as it and its terminator reach.
TEST(StatementBindings, AColumnBoundElsewhereByTheNextUserIsFilledFromTheRecordsBuffer) {
    struct Case {
        SQLSMALLINT cType;
        SQLLEN bufferLength;
        std::string written;  // what the driver writes, terminator included
        SQLLEN length;        // and its indicator
        std::string copied;   // what reaches the user's buffer (of '#' before)
    };
    const std::string eight = {'\x2a', 0, 0, 0, '\x01', 0, 0, 0};
    const Case cases[] = {
        {SQL_C_CHAR, 8, std::string("abc\0", 4), 3, std::string("abc\0####", 8)},
        {SQL_C_CHAR, 8, std::string("abcdefg\0", 8), 12, std::string("abcdefg\0", 8)},  // truncated
        {SQL_C_CHAR, 8, "", SQL_NULL_DATA, "########"},                                     // NULL: left as it was
        {SQL_C_WCHAR, 8, std::string("a\0b\0\0\0", 6), 4, std::string("a\0b\0\0\0##", 8)},
        {SQL_C_BINARY, 8, std::string("\x01\x02\x03", 3), 3, std::string("\x01\x02\x03#####", 8)},
        {SQL_C_SLONG, 0, eight.substr(0, 4), 4, eight.substr(0, 4) + "####"},
        {SQL_C_SBIGINT, 0, eight, 8, eight},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::to_string(one.cType) + " " + std::to_string(one.length));
        char first[8] = {}, second[8], third[8];
        SQLLEN firstLength = 0, secondLength = -7, thirdLength = -7;
        StatementBindings b;
        const StatementBindings::Column a{one.cType, first, one.bufferLength, &firstLength};
        EXPECT_EQ(b.driverSide(1, a), a);  // the first user's buffer itself
        b.record(1, a, a);
        b.handOver();
        const StatementBindings::Column next{one.cType, second, one.bufferLength, &secondLength};
        EXPECT_FALSE(b.holds(1, next));
        const StatementBindings::Column d = b.driverSide(1, next);
        ASSERT_NE(d.buffer, next.buffer);
        ASSERT_NE(d.lengthOrIndicator, nullptr);
        b.record(1, next, d);
        for (char* user : {second, third}) {
            std::memset(user, '#', 8);
            std::memcpy(d.buffer, one.written.data(), one.written.size());
            *d.lengthOrIndicator = one.length;
            b.fill();
            EXPECT_EQ(std::string(user, 8), one.copied);
            EXPECT_EQ(user == second ? secondLength : thirdLength, one.length);
            b.handOver();  // the next user binds alike and finds the column held
            EXPECT_TRUE(b.holds(1, {one.cType, third, one.bufferLength, &thirdLength}));
        }
        EXPECT_EQ(firstLength, 0);  // the first user's buffer is never touched again
        // Another shape is no longer held: it is bound anew, to a buffer of the record.
        b.handOver();
        const StatementBindings::Column other{one.cType, third, one.bufferLength + 8, &thirdLength};
        EXPECT_FALSE(b.holds(1, other));
        EXPECT_NE(b.driverSide(1, other).buffer, other.buffer);
    }
}

// Cursor after cursor of one text, each with buffers of its own, gets its
// rows there: values, a NULL, a value too long for a smaller buffer.
TEST_F(StatementCacheReuse, EachNextCursorOfAStatementGetsItsRowsInItsOwnBuffers) {
    ASSERT_EQ(c.executeStmt("INSERT INTO " + table() + " (k, v) VALUES (4, NULL)", 0), 0);
    struct Read {
        int key;
        SQLLEN room;
        std::string value;  // "<null>" for NULL
    };
    const Read reads[] = {{1, 32, "one"}, {2, 32, "two"}, {4, 32, "<null>"}, {3, 32, "three"},
                          {3, 4, "thr"},  {2, 32, "two"}, {4, 4, "<null>"},  {1, 4, "one"}};
    for (const Read& r : reads) {
        SCOPED_TRACE(std::to_string(r.key) + " into " + std::to_string(r.room));
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        SQLINTEGER key = r.key;
        std::vector<char> value(static_cast<std::size_t>(r.room), '#');
        SQLLEN length = -7;
        ASSERT_EQ(cursor.prepare(selectByKey()), 0);
        ASSERT_EQ(cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr), 0);
        ASSERT_EQ(cursor.bindCol(1, SQL_C_CHAR, value.data(), r.room, &length), 0);
        ZQRC rc;
        ASSERT_NE(cursor.fetch(rc), 0) << rc.GetCode();
        EXPECT_EQ(length == SQL_NULL_DATA ? std::string("<null>") : std::string(value.data()), r.value);
    }
}

TEST_F(StatementCacheReuse, TheCacheStaysWithinItsCapacity) {
    const std::size_t texts = StatementCache::kCapacity + 5;
    for (std::size_t i = 0; i < texts; ++i) {
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        ASSERT_EQ(cursor.prepare("SELECT v FROM " + table() + " WHERE k = " +
                                 ZQSTRING::number(static_cast<long>(i))),
                  0);
    }
    EXPECT_EQ(c.statementCache().size(), StatementCache::kCapacity);
    EXPECT_GE(c.statementCache().counts().pushedOut, 5u);
}

TEST_F(StatementCacheReuse, RowSetStatementsAreNeverShared) {
    const std::size_t idle = c.statementCache().size();
    {
        ZQOdbcCursor rows;
        rows.connection = &c;
        ASSERT_EQ(rows.prepareArray("SELECT v FROM " + table(), 10, 0), 0);
    }
    EXPECT_EQ(c.statementCache().size(), idle);
}

// Each run takes the kept statement with a cursor of its own, as the
// system's callers do, for another key; the server plans it once, at the
// first run, and never again for a run's values.
TEST_F(StatementCacheReuse, AKeptStatementIsPlannedOnceForAllItsRuns) {
    if (db.backend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "the server's plans exist on PostgreSQL only";
    constexpr int kRuns = 8;  // beyond the five runs the server would plan for their values
    const char* const values[] = {"one", "two", "three"};
    for (int run = 0; run < kRuns; ++run) {
        Lookup lookup(*this);
        ASSERT_EQ(lookup.prepare(selectByKey()), 0);
        EXPECT_EQ(lookup.valueOf(run % 3 + 1), values[run % 3]) << "run " << run;
    }
    ZQOdbcCursor plans;
    plans.connection = &c;
    SQLBIGINT generic = -1, custom = -1;
    SQLLEN genericLength = 0, customLength = 0;
    // The pattern is built in the query, so that the query's own text does not hold it.
    ASSERT_EQ(plans.prepare("SELECT generic_plans, custom_plans FROM pg_prepared_statements "
                            "WHERE strpos(statement, 'WHERE k = ' || '$1') > 0"),
              0);
    ASSERT_EQ(plans.bindCol(1, SQL_C_SBIGINT, &generic, 0, &genericLength), 0);
    ASSERT_EQ(plans.bindCol(2, SQL_C_SBIGINT, &custom, 0, &customLength), 0);
    ZQRC rc;
    ASSERT_EQ(plans.fetch(rc), 1) << "no prepared statement of the lookup: " << rc.GetCode();
    EXPECT_EQ(custom, 0);
    EXPECT_EQ(generic, kRuns);
    EXPECT_EQ(plans.fetch(rc), 0) << "one statement of the text, kept: " << rc.GetCode();
}

// A statement taken from the cache is what its text is, as when it was
// first prepared: a change of no row is no data, a plain query opens no
// transaction where transactions begin at the first write, a change does.
TEST_F(StatementCacheReuse, AStatementFromTheCacheIsWhatItsTextIs) {
    struct Case {
        ZQSTRING text;
        SQLINTEGER key;
        bool noData;
        bool opens;
    };
    const Case cases[] = {
        {"UPDATE " + table() + " SET v = 'none' WHERE k = ?", 99, true, true},
        {"DELETE FROM " + table() + " WHERE k = ?", 98, true, true},
        {"UPDATE " + table() + " SET v = 'two' WHERE k = ?", 2, false, true},
        {selectByKey(), 1, false, false},
    };
    ASSERT_EQ(c.beginTransactionsAtFirstWrite(), 0);
    // Each run then starts with no transaction open, so that both runs of a
    // change ask for a statement prepared alike (StatementKind::inText).
    ASSERT_EQ(c.rollback(), 0);
    for (const Case& one : cases) {
        for (int run = 0; run < 2; ++run) {  // prepared, then taken from the cache
            SCOPED_TRACE(one.text.toAscii() + (run ? " (from the cache)" : ""));
            const std::uint64_t reused = c.statementCache().counts().reused;
            ZQOdbcCursor cursor;
            cursor.connection = &c;
            SQLINTEGER key = one.key;
            ASSERT_EQ(cursor.prepare(one.text), 0);
            EXPECT_EQ(c.statementCache().counts().reused, reused + (run ? 1 : 0));
            ASSERT_EQ(cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr), 0);
            const ZQRC rc = cursor.execute();
            EXPECT_EQ(rc.GetSecondaryCode(), one.noData ? 100 : 0) << rc.GetCode();
            EXPECT_EQ(rc == 0, !one.noData);
            EXPECT_EQ(c.transactionOpen(), one.opens);
            ASSERT_EQ(cursor.free(), 0);
            ASSERT_EQ(c.rollback(), 0);
        }
    }
}

TEST_F(StatementCacheReuse, DisconnectEmptiesTheCacheAndTakesTheStatementsOfItsCursors) {
    Lookup holder(*this);
    ASSERT_EQ(holder.prepare(selectByKey()), 0);
    {
        Lookup idle(*this);
        ASSERT_EQ(idle.prepare(selectByKey()), 0);
    }
    ASSERT_GE(c.statementCache().size(), 1u);
    ASSERT_EQ(c.disconnect(), 0);
    EXPECT_EQ(c.statementCache().size(), 0u);
    EXPECT_EQ(holder.cursor.stateChar(), ZQSTRING("None"));
    EXPECT_EQ(holder.cursor.hstmt, kNone);
    // Connected again, the cursor prepares a statement of the new session.
    ASSERT_EQ(db.connect(c), 0);
    ASSERT_EQ(holder.prepare(selectByKey()), 0);
    EXPECT_EQ(holder.valueOf(2), "two");
}

}  // namespace
