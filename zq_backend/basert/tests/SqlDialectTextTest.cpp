// The dialects' SQL text, without a database.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SqlDialect.h"

namespace {

// Asks three dialects for the same names, clauses and definitions and compares the SQL text they
// return with the exact text expected. SqlDialect::forDbms picks the dialect from the name of the
// database system, and each test builds its own set, so no state passes between tests. Calls that
// can refuse a name return a ZQRC and write their SQL to an output argument; the others return the
// text directly.
struct Dialects {
    std::unique_ptr<SqlDialect> standard = SqlDialect::forDbms("KVT");
    std::unique_ptr<SqlDialect> sqlite = SqlDialect::forDbms("SQLite");
    std::unique_ptr<SqlDialect> postgres = SqlDialect::forDbms("PostgreSQL");
};

// Converts to std::string so that results can be compared with plain literals and are readable
// when a test fails.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

TEST(SqlDialectChoice, FollowsTheDbmsName) {
    Dialects d;
    EXPECT_EQ(d.standard->kind(), SqlDialect::Standard);
    EXPECT_EQ(d.sqlite->kind(), SqlDialect::SQLite);
    EXPECT_EQ(d.postgres->kind(), SqlDialect::PostgreSQL);
    EXPECT_EQ(SqlDialect::forDbms("sqlite")->kind(), SqlDialect::Standard);  // exact names only
}

// Only SQLite's driver hands over stored texts as UTF-8 unchanged.
TEST(SqlDialectChoice, OnlySQLiteFetchesTextAsUtf8) {
    Dialects d;
    EXPECT_TRUE(d.sqlite->fetchesUtf8Text());
    EXPECT_FALSE(d.postgres->fetchesUtf8Text());
    EXPECT_FALSE(d.standard->fetchesUtf8Text());
}

TEST(SqlDialectNames, OnlyPlainIdentifiersPass) {
    Dialects d;
    // The lengths sit around the limits: 63 passes everywhere, 64 fails for PostgreSQL only and
    // 129 fails everywhere. PostgreSQL cuts longer names to 63 bytes with no error, so two long
    // names could otherwise end up as the same one.
    const std::u16string longest(63, u'a'), tooLongForPostgres(64, u'a'), tooLong(129, u'a');
    struct Case { ZQSTRING name; bool standard, sqlite, postgres; };
    // A dot is refused as well, so a name cannot bring its own schema: the prefix is always a
    // separate argument.
    const Case cases[] = {
        {"RZT", true, true, true},           {"_x1", true, true, true},
        {longest, true, true, true},         {tooLongForPostgres, true, true, false},
        {tooLong, false, false, false},      {"", false, false, false},
        {"1abc", false, false, false},       {"a b", false, false, false},
        {"a;DROP TABLE t", false, false, false}, {"\"x\"", false, false, false},
        {"a.b", false, false, false},        {"a-b", false, false, false},
        {"\xc3\xa4", false, false, false},   {"x'", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.standard->isIdentifier(c.name), c.standard) << text(c.name);
        EXPECT_EQ(d.sqlite->isIdentifier(c.name), c.sqlite) << text(c.name);
        EXPECT_EQ(d.postgres->isIdentifier(c.name), c.postgres) << text(c.name);
    }
}

TEST(SqlDialectNames, RefusalIsAFailureRecordNamingTheName) {
    Dialects d;
    // The starting value shows at the end that a refused call leaves the output argument as it
    // was.
    ZQSTRING sql = "unchanged";
    const ZQRC rc = d.postgres->qualify("RZT", "t; DROP TABLE x", sql);
    EXPECT_EQ(rc, 2012);
    EXPECT_EQ(rc.GetDomain(), ZQRC::ODBC);
    EXPECT_EQ(rc.GetSecondaryCode(), -113);
    EXPECT_EQ(rc.GetSQLState(), ZQSTRING("42602"));
    // The refused name is recorded whole, so the message can show what was passed in.
    EXPECT_EQ(rc.token(0), ZQSTRING("t; DROP TABLE x"));
    EXPECT_EQ(sql, ZQSTRING("unchanged"));
}

TEST(SqlDialectNames, ReservedWordsAreQuotedAsTheBackEndFoldsThem) {
    Dialects d;
    struct Case { const char* name; const char* standard; const char* sqlite; const char* postgres; };
    // Quoting stops a back end from folding case, so the dialect folds first: User becomes "USER"
    // in the standard dialect and "user" in PostgreSQL. SQLite ignores case even in quoted names,
    // so the spelling is kept. Names that are not reserved stay bare and unchanged.
    const Case cases[] = {
        {"order", "\"ORDER\"", "\"order\"", "\"order\""},
        {"User", "\"USER\"", "\"User\"", "\"user\""},
        {"name", "name", "name", "name"},
        {"value_char", "value_char", "value_char", "value_char"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(d.standard->column(c.name)), c.standard);
        EXPECT_EQ(text(d.sqlite->column(c.name)), c.sqlite);
        EXPECT_EQ(text(d.postgres->column(c.name)), c.postgres);
        ZQSTRING sql;
        ASSERT_EQ(d.postgres->qualify("RZT", c.name, sql), 0);
        // Only the object name is quoted; the prefix RZT stays bare in front of it.
        EXPECT_EQ(text(sql), std::string("RZT.") + c.postgres);
    }
}

TEST(SqlDialectDefinitions, IndexFormsDiffer) {
    Dialects d;
    ZQSTRING sql;
    // The standard dialect qualifies both the index and the table.
    ASSERT_EQ(d.standard->createIndex("RZT", "X1", "T", {"a", "order"}, true, sql), 0);
    EXPECT_EQ(text(sql), "CREATE UNIQUE INDEX RZT.X1 ON RZT.T (a, \"ORDER\")");
    // SQLite takes the schema on the index only and looks for the table in that same database; a
    // qualified table name after ON would be a syntax error.
    ASSERT_EQ(d.sqlite->createIndex("RZT", "X1", "T", {"a"}, false, sql), 0);
    EXPECT_EQ(text(sql), "CREATE INDEX RZT.X1 ON T (a)");
    // PostgreSQL is the other way round: the index goes into the schema of its table and must not
    // be given one itself. To drop it, however, the schema is named, as the loop below checks.
    ASSERT_EQ(d.postgres->createIndex("RZT", "X1", "T", {"a"}, true, sql), 0);
    EXPECT_EQ(text(sql), "CREATE UNIQUE INDEX X1 ON RZT.T (a)");
    for (const SqlDialect* dialect : {d.standard.get(), d.sqlite.get(), d.postgres.get()}) {
        ASSERT_EQ(dialect->dropIndex("RZT", "X1", sql), 0);
        EXPECT_EQ(text(sql), "DROP INDEX RZT.X1");
    }
    // A foreign key in SQLite cannot reach into another attached database, so the parent is named
    // without a prefix.
    ASSERT_EQ(d.sqlite->references("RZT", "edition", "editionnumber", sql), 0);
    EXPECT_EQ(text(sql), "REFERENCES edition (editionnumber)");
    ASSERT_EQ(d.postgres->references("RZT", "edition", "editionnumber", sql), 0);
    EXPECT_EQ(text(sql), "REFERENCES RZT.edition (editionnumber)");
}

TEST(SqlDialectDefinitions, ColumnsAndClauses) {
    Dialects d;
    const SqlColumn name{.name = "name", .type = SqlType::Varchar, .length = 20, .notNull = true};
    const SqlColumn count{
        .name = "bvtype", .type = SqlType::Integer, .notNull = true, .defaultZero = true};
    const SqlColumn text1{.name = "msg", .type = SqlType::LongVarchar};
    EXPECT_EQ(text(d.postgres->columnDefinition(name)), "name VARCHAR(20) NOT NULL");
    // SQLite does not enforce the 20 in VARCHAR(20), so a CHECK does. Its constraint name is built
    // from the column's name, here zq_len_ and name.
    EXPECT_EQ(text(d.sqlite->columnDefinition(name)),
              "name VARCHAR(20) NOT NULL CONSTRAINT zq_len_name CHECK (length(name) <= 20)");
    EXPECT_EQ(text(d.standard->columnDefinition(count)), "bvtype INTEGER NOT NULL DEFAULT 0");
    EXPECT_EQ(text(d.standard->columnDefinition(text1)), "msg LONG VARCHAR");
    EXPECT_EQ(text(d.postgres->columnDefinition(text1)), "msg TEXT");
    // The clause brings its own leading space so that it can be appended directly to a statement;
    // where a back end has no such clause, the empty text leaves the statement unchanged.
    EXPECT_EQ(text(d.standard->tableSpaceClause("BXW32K")), " IN BXW32K");
    EXPECT_EQ(text(d.standard->readOnlyClause()), " FOR READ ONLY");
    for (const SqlDialect* dialect : {d.sqlite.get(), d.postgres.get()}) {
        EXPECT_TRUE(dialect->tableSpaceClause("BXW32K").empty());
        EXPECT_TRUE(dialect->readOnlyClause().empty());
    }
    ZQSTRING sql;
    ASSERT_EQ(d.postgres->createTable("RZT", "configuration", {name, count}, sql), 0);
    EXPECT_EQ(text(sql),
              "CREATE TABLE RZT.configuration (name VARCHAR(20) NOT NULL, bvtype INTEGER NOT NULL "
              "DEFAULT 0)");
}

TEST(SqlDialectDefinitions, KeysAndReferencesFollowTheColumns) {
    Dialects d;
    ZQSTRING sql;
    // createTable adds ON DELETE CASCADE to a column with a reference, whereas references() alone
    // returns the clause without it.
    const SqlColumn parent{.name = "parent",
                           .type = SqlType::Integer,
                           .notNull = true,
                           .references = "edition",
                           .referencedColumn = "editionnumber"};
    ASSERT_EQ(d.postgres->createTable(
                  "RZT", "rel",
                  {{.name = "id", .type = SqlType::Integer, .notNull = true, .primaryKey = true},
                   parent,
                   {.name = "name", .type = SqlType::Varchar, .length = 8}},
                  sql),
              0);
    // The key is marked on the column but written as a clause of its own after the last column.
    EXPECT_EQ(text(sql),
              "CREATE TABLE RZT.rel (id INTEGER NOT NULL, parent INTEGER NOT NULL REFERENCES "
              "RZT.edition (editionnumber) ON DELETE CASCADE, name VARCHAR(8), PRIMARY KEY (id))");
    // The table itself keeps its prefix in SQLite; only the parent in the REFERENCES clause loses
    // it.
    ASSERT_EQ(d.sqlite->createTable("RZT", "rel", {parent}, sql), 0);
    EXPECT_EQ(text(sql),
              "CREATE TABLE RZT.rel (parent INTEGER NOT NULL REFERENCES edition (editionnumber) "
              "ON DELETE CASCADE)");
    // The referenced name passes the same check as every other name.
    EXPECT_EQ(d.postgres->createTable(
                  "RZT", "rel",
                  {{.name = "p",
                    .type = SqlType::Integer,
                    .references = "x;y",
                    .referencedColumn = "k"}},
                  sql),
              2012);
}

TEST(SqlDialectDefinitions, LargeObjectTypes) {
    Dialects d;
    // The length of 128000 shows up in the standard dialect only; the other two use types that are
    // declared without one.
    const SqlColumn text1{.name = "text", .type = SqlType::Clob, .length = 128000};
    const SqlColumn data{.name = "data", .type = SqlType::Blob, .length = 128000};
    EXPECT_EQ(text(d.standard->columnDefinition(text1)), "text CLOB(128000)");
    EXPECT_EQ(text(d.standard->columnDefinition(data)), "data BLOB(128000)");
    EXPECT_EQ(text(d.sqlite->columnDefinition(text1)), "text TEXT");  // no length check
    EXPECT_EQ(text(d.sqlite->columnDefinition(data)), "data BLOB");
    EXPECT_EQ(text(d.postgres->columnDefinition(text1)), "text TEXT");
    EXPECT_EQ(text(d.postgres->columnDefinition(data)), "data BYTEA");
}

}  // namespace

namespace {

TEST(SqlDialectFunctions, TextFormsTouchOnlyIntegersAndTimeStamps) {
    Dialects d;
    // The explicit pattern makes the text independent of the session's date settings; US gives the
    // microseconds as six digits.
    EXPECT_EQ(text(d.postgres->textForm("c", SqlType::Timestamp)), "TO_CHAR(c, 'YYYY-MM-DD-HH24.MI.SS.US')");
    EXPECT_EQ(text(d.postgres->textForm("c", SqlType::Integer)), "CAST(c AS VARCHAR(20))");
    // A small integer is converted in the same way as an integer.
    EXPECT_EQ(text(d.sqlite->textForm("c", SqlType::Smallint)), "CAST(c AS TEXT)");
    EXPECT_EQ(text(d.standard->textForm("c", SqlType::Timestamp)), "CHAR(c)");
    // Character columns are already text, so their name comes back with no conversion around it.
    for (const SqlDialect* one : {d.standard.get(), d.sqlite.get(), d.postgres.get()})
        for (SqlType t : {SqlType::Char, SqlType::Varchar, SqlType::LongVarchar})
            EXPECT_EQ(text(one->textForm("c", t)), "c");
}

}  // namespace
