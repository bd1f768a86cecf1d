// The dialect and the error normaliser against the real back end: the same
// codes, the same data and the same unit of work on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>

#include "ControlDatabase.h"
#include "TimeStamp.h"
#include "ZQOdbc.h"
#include "queries.h"
#include "sqlerrors.h"

namespace {

using zqtest::Backend;

// Runs the SQL that the dialect builds, through a real connection, and checks the code, state and
// data that come back. Each test starts with an empty table t whose column k has a unique index,
// made afresh in SetUp. The connection supplies the dialect, so the statements fit the back end it
// is connected to. Failures arrive as a ZQRC whose secondary code is compared with the kSql
// constants, whichever back end raised them. A failed ASSERT in SetUp skips the test body, but
// TearDown still runs.
class SqlDialectOnDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.connect(c), 0);
        ZQSTRING sql;
        ASSERT_EQ(d().createTable(db.prefix(), "t",
                                  {{.name = "k", .type = SqlType::Integer, .notNull = true},
                                   {.name = "v", .type = SqlType::Varchar, .length = 5},
                                   {.name = "ts", .type = SqlType::Timestamp}},
                                  sql),
                  0);
        ASSERT_EQ(c.executeStmt(sql, 0), 0);
        // The unique index, not the column definition, is what makes a second row with the same k
        // fail; it also lets a foreign key refer to k.
        ASSERT_EQ(d().createIndex(db.prefix(), "ti1", "t", {"k"}, true, sql), 0);
        ASSERT_EQ(c.executeStmt(sql, 0), 0);
    }
    // The rollback comes first because ODBC refuses to disconnect while a transaction is open, as
    // it may be when a test stops halfway in manual commit mode.
    void TearDown() override {
        (void)c.rollback();  // a test may have disconnected it already
        (void)c.disconnect();
        ZQOdbc::free();
    }

    const SqlDialect& d() const { return c.dialect(); }
    ZQSTRING table() const { return db.prefix() + ".t"; }
    // The text goes between the quotes as it is, so v must not contain a single quote. The column
    // ts is not named and stays NULL.
    ZQRC insert(int k, const char* v) {
        return c.executeStmt("INSERT INTO " + table() + " (k, v) VALUES (" + ZQSTRING::number(k) +
                                 ", '" + v + "')",
                             0);
    }
    // Counts over the test's own connection, so rows it has not committed yet are included.
    long long count() { return zqtest::queryNumber(c, "SELECT COUNT(*) FROM " + table()); }

    // Members are destroyed in reverse order, so the connection goes before the database it was
    // opened on.
    zqtest::ControlDatabase db;
    ZQOdbcConnect c;
};

TEST_F(SqlDialectOnDatabase, DuplicateKeyIs803WithTheRealStateAndText) {
    ASSERT_EQ(insert(1, "a"), 0);
    const ZQRC rc = insert(1, "b");
    // The primary code says only that the statement failed; the reason is in the secondary code.
    EXPECT_EQ(rc, 2012);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlDuplicateKey);
    // HY000 is ODBC's general error and does not mention duplicates, so on SQLite the secondary
    // code cannot be derived from the state alone.
    EXPECT_EQ(rc.GetSQLState(), ZQSTRING(db.backend() == Backend::SQLite ? "HY000" : "23505"));
    EXPECT_FALSE(rc.GetSystemMessage().empty());
}

TEST_F(SqlDialectOnDatabase, CreatingAnExistingObjectIs601) {
    ZQSTRING sql;
    ASSERT_EQ(d().createTable(db.prefix(), "t", {{.name = "k", .type = SqlType::Integer}}, sql), 0);
    EXPECT_EQ(c.executeStmt(sql, 0).GetSecondaryCode(), kSqlObjectExists);
    // This index is not unique, unlike the existing ti1: the clash is over the name, whatever the
    // definition.
    ASSERT_EQ(d().createIndex(db.prefix(), "ti1", "t", {"k"}, false, sql), 0);
    EXPECT_EQ(c.executeStmt(sql, 0).GetSecondaryCode(), kSqlObjectExists);
}

TEST_F(SqlDialectOnDatabase, TablesAreCreatedWithoutATableSpace) {
    ZQSTRING sql;
    ASSERT_EQ(d().createTable(db.prefix(), "spaced", {{.name = "k", .type = SqlType::Integer}},
                              sql),
              0);
    // The back end has no table spaces: the statement runs as it stands.
    ASSERT_EQ(c.executeCreateTable(sql), 0);
    // An insert that succeeds shows that the table was really created, not just that no error came
    // back.
    EXPECT_EQ(c.executeStmt("INSERT INTO " + db.prefix() + ".spaced (k) VALUES (1)", 0), 0);
    // What the statement itself fails with comes back.
    EXPECT_EQ(c.executeCreateTable(sql).GetSecondaryCode(), kSqlObjectExists);
}

TEST_F(SqlDialectOnDatabase, MissingObjectsAre204) {
    ZQSTRING sql;
    ASSERT_EQ(d().dropTable(db.prefix(), "nosuch", sql), 0);
    EXPECT_EQ(c.executeStmt(sql, 0).GetSecondaryCode(), kSqlObjectNotFound);
    ASSERT_EQ(d().dropIndex(db.prefix(), "nosuch", sql), 0);
    EXPECT_EQ(c.executeStmt(sql, 0).GetSecondaryCode(), kSqlObjectNotFound);
    EXPECT_EQ(c.executeStmt("DELETE FROM " + db.prefix() + ".nosuch", 0).GetSecondaryCode(),
              kSqlObjectNotFound);
    // The index from SetUp can be dropped with the same form of statement, so the failure above
    // was due to the missing name and not to the syntax.
    ASSERT_EQ(d().dropIndex(db.prefix(), "ti1", sql), 0);
    EXPECT_EQ(c.executeStmt(sql, 0), 0);
}

TEST_F(SqlDialectOnDatabase, UpdateOfNoRowIs100) {
    // Nothing has been inserted, so no row can match. The statement is valid, yet its result is
    // not 0: callers must tell "no row" from a real failure by the secondary code.
    const ZQRC rc = c.executeStmt("UPDATE " + table() + " SET v = 'x' WHERE k = 42", 0);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlNoData);
    EXPECT_EQ(rc.GetSQLState(), ZQSTRING("02000"));
}

TEST_F(SqlDialectOnDatabase, ValueTooLongIs302AndTheSizeCountsCharacters) {
    const ZQRC rc = insert(1, "abcdef");
    EXPECT_EQ(rc, 2012);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlValueTooLong);
    EXPECT_EQ(insert(2, "abcde"), 0);
    // Four characters of two bytes and one of three make 11 bytes, which a limit of 5 counted in
    // bytes would refuse.
    EXPECT_EQ(insert(3, "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xe2\x82\xac"), 0);  // five characters
    // Only rows 2 and 3 are there; the refused value was not stored in a shortened form.
    EXPECT_EQ(count(), 2);
}

TEST_F(SqlDialectOnDatabase, TimeStampBoundAndReadBackComparesEqual) {
    TimeStamp stamp;
    ASSERT_EQ(stamp.set_date(7, 14, 121), 0);
    ASSERT_EQ(stamp.set_time(23, 59, 58), 0);
    TIMESTAMP_STRUCT in{};
    stamp.toOdbc(in);
    in.fraction = 125000000;  // 0.125 s: milliseconds survive on both back ends
    ZQOdbcCursor w;
    w.connection = &c;
    ASSERT_EQ(w.prepare("INSERT INTO " + table() + " (k, ts) VALUES (1, ?)"), 0);
    // 23 is the length of "yyyy-mm-dd hh:mm:ss.fff" and 3 its number of decimals. The address of
    // in is bound, not its value, so it must stay valid until execute.
    ASSERT_EQ(w.bindParameter(1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                              &in, 0, nullptr),
              0);
    ASSERT_EQ(w.execute(), 0);

    TIMESTAMP_STRUCT out{};
    SQLLEN ind = 0;
    ZQOdbcCursor r;
    r.connection = &c;
    // A query goes from prepare through bindCol to fetch with no call of execute, unlike the
    // insert above.
    ASSERT_EQ(r.prepare("SELECT ts FROM " + table() + " WHERE k = 1"), 0);
    ASSERT_EQ(r.bindCol(1, SQL_C_TYPE_TIMESTAMP, &out, sizeof out, &ind), 0);
    ZQRC rc;
    ASSERT_EQ(r.fetch(rc), 1);
    // The struct is six 2-byte fields followed by a 4-byte fraction, 16 bytes without padding, so
    // comparing the raw bytes compares exactly the fields.
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0)
        << out.year << "-" << out.month << "-" << out.day << " " << out.hour << ":" << out.minute
        << ":" << out.second << "." << out.fraction;
    TimeStamp back(0);
    back.fromOdbc(out);
    // The 0.125 s was put into the ODBC struct only, never into stamp, so this equality also
    // requires that the fraction play no part in it.
    EXPECT_TRUE(back == stamp);
}

TEST_F(SqlDialectOnDatabase, ReservedColumnNamesWork) {
    ZQSTRING sql;
    // Names are handed to createTable and createIndex bare, and these quote them where needed. SQL
    // written by hand must pass them through column() itself; in PostgreSQL, for example, a bare
    // user means the current user's name and not the column.
    ASSERT_EQ(d().createTable(db.prefix(), "r",
                              {{.name = "order", .type = SqlType::Integer, .notNull = true},
                               {.name = "user", .type = SqlType::Varchar, .length = 10},
                               {.name = "group", .type = SqlType::Char, .length = 2},
                               {.name = "type", .type = SqlType::Char, .length = 1},
                               {.name = "name", .type = SqlType::Varchar, .length = 10},
                               {.name = "default", .type = SqlType::Smallint}},
                              sql),
              0);
    ASSERT_EQ(c.executeStmt(sql, 0), 0);
    ASSERT_EQ(d().createIndex(db.prefix(), "ri1", "r", {"order", "user"}, true, sql), 0);
    ASSERT_EQ(c.executeStmt(sql, 0), 0);
    const ZQSTRING r = db.prefix() + ".r";
    ASSERT_EQ(c.executeStmt("INSERT INTO " + r + " (" + d().column("order") + ", " +
                                d().column("user") + ", " + d().column("group") + ", " +
                                d().column("type") + ", " + d().column("name") + ", " +
                                d().column("default") + ") VALUES (7, 'u', 'g', 'C', 'n', 3)",
                            0),
              0);
    // Quoted (reserved) and unquoted names mean the same columns.
    ASSERT_EQ(c.executeStmt("UPDATE " + r + " SET " + d().column("user") + " = 'w', type = 'N' " +
                                "WHERE " + d().column("order") + " = 7 AND name = 'n'",
                            0),
              0);
    // A result of 0 rather than "no data" shows that the update above did reach the row and set
    // the quoted column.
    EXPECT_EQ(c.executeStmt("DELETE FROM " + r + " WHERE " + d().column("user") + " = 'w'", 0), 0);
}

// PostgreSQL by itself refuses further statements in a transaction after an error until it is
// rolled back. The second insert and the commit can work only if each failed statement is undone
// on its own.
TEST_F(SqlDialectOnDatabase, FailedStatementLeavesTheUnitOfWorkIntact) {
    ASSERT_EQ(c.connectOptionManual(), 0);
    ASSERT_EQ(insert(1, "a"), 0);
    EXPECT_EQ(insert(1, "dup").GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_EQ(c.executeStmt("SELECT nosuchcolumn FROM " + table(), 0).GetSecondaryCode(),
              kSqlColumnNotFound);
    ASSERT_EQ(insert(2, "b"), 0);
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(count(), 2);
}

TEST_F(SqlDialectOnDatabase, ChildRowsGoWithTheirParent) {
    // "references ... on delete cascade" needs the back end's foreign keys on.
    ZQSTRING parent;
    // Only the REFERENCES clause comes back, so the cascade is added by hand below.
    ASSERT_EQ(d().references(db.prefix(), "t", "k", parent), 0);
    ASSERT_EQ(c.executeStmt("CREATE TABLE " + db.prefix() + ".child (k INTEGER NOT NULL " +
                                parent + " ON DELETE CASCADE)",
                            0),
              0);
    ASSERT_EQ(insert(1, "a"), 0);
    ASSERT_EQ(c.executeStmt("INSERT INTO " + db.prefix() + ".child (k) VALUES (1)", 0), 0);
    // No parent row has k = 9, so the foreign key refuses this child.
    EXPECT_EQ(c.executeStmt("INSERT INTO " + db.prefix() + ".child (k) VALUES (9)", 0)
                  .GetSecondaryCode(),
              kSqlForeignKey);
    ASSERT_EQ(c.executeStmt("DELETE FROM " + table(), 0), 0);
    // "No data" here means that the cascade has already removed the child row.
    EXPECT_EQ(c.executeStmt("DELETE FROM " + db.prefix() + ".child", 0).GetSecondaryCode(),
              kSqlNoData);
}

TEST_F(SqlDialectOnDatabase, ExclusiveClaimHeldUntilDisconnect) {
    ZQOdbcConnect other;
    ASSERT_EQ(db.connect(other), 0);
    bool claimed = false;
    ASSERT_EQ(c.claimExclusive(db.prefix(), "logmsgs", claimed), 0);
    EXPECT_TRUE(claimed);
    // Losing a claim is not an error: the call returns 0 and only the flag tells that another
    // connection holds the resource.
    ASSERT_EQ(other.claimExclusive(db.prefix(), "logmsgs", claimed), 0);
    EXPECT_FALSE(claimed);
    ASSERT_EQ(other.claimExclusive(db.prefix(), "edition", claimed), 0);
    EXPECT_TRUE(claimed);  // another resource
    // Nothing else gives the claim back here; ending the connection is enough to free "logmsgs"
    // for the other one.
    ASSERT_EQ(c.disconnect(), 0);
    ASSERT_EQ(other.claimExclusive(db.prefix(), "logmsgs", claimed), 0);
    EXPECT_TRUE(claimed);
    // The resource name must be a plain identifier, so the semicolon makes this a failure and not
    // just a lost claim.
    EXPECT_EQ(other.claimExclusive(db.prefix(), "x;y", claimed), 2012);
    EXPECT_EQ(other.disconnect(), 0);
}

TEST_F(SqlDialectOnDatabase, FunctionsAnswerAlike) {
    ZQOdbcCursor cursor;
    cursor.connection = &c;
    // The sought text comes first and the searched one second; positions count from 1, so 'c' in
    // 'abcd' is at 3.
    ASSERT_EQ(cursor.prepare("SELECT " + d().locate("'c'", "'abcd'") + ", " +
                             d().lowerCase("'AbC'")),
              0);
    SQLINTEGER position = 0;
    char lower[8] = {};
    SQLLEN ind1 = 0, ind2 = 0;
    ASSERT_EQ(cursor.bindCol(1, SQL_C_SLONG, &position, 0, &ind1), 0);
    ASSERT_EQ(cursor.bindCol(2, SQL_C_CHAR, lower, sizeof lower, &ind2), 0);
    ZQRC rc;
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_EQ(position, 3);
    EXPECT_STREQ(lower, "abc");
}

// An integer and a time stamp read as the same text on every back end.
TEST_F(SqlDialectOnDatabase, TextFormsOfIntegerAndTimeStampAnswerAlike) {
    TIMESTAMP_STRUCT in{.year = 2025, .month = 3, .day = 7, .hour = 9, .minute = 5, .second = 2, .fraction = 0};
    ZQOdbcCursor w;
    w.connection = &c;
    ASSERT_EQ(w.prepare("INSERT INTO " + table() + " (k, ts) VALUES (42, ?)"), 0);
    ASSERT_EQ(w.bindParameter(1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &in, 0, nullptr), 0);
    ASSERT_EQ(w.execute(), 0);
    // This row leaves ts NULL and neither row sets v, which gives both columns a NULL to convert.
    ASSERT_EQ(c.executeStmt("INSERT INTO " + table() + " (k) VALUES (-7)", 0), 0);
    ZQOdbcCursor r;
    r.connection = &c;
    // Descending order fixes which row is fetched first: 42, then -7.
    ASSERT_EQ(r.prepare("SELECT " + d().textForm("k", SqlType::Integer) + ", " + d().textForm("ts", SqlType::Timestamp) +
                        ", " + d().textForm("v", SqlType::Varchar) + " FROM " + table() + " ORDER BY k DESC"),
              0);
    char k[24] = {}, ts[40] = {}, v[8] = {};
    SQLLEN ik = 0, its = 0, iv = 0;
    ASSERT_EQ(r.bindCol(1, SQL_C_CHAR, k, sizeof k, &ik), 0);
    ASSERT_EQ(r.bindCol(2, SQL_C_CHAR, ts, sizeof ts, &its), 0);
    ASSERT_EQ(r.bindCol(3, SQL_C_CHAR, v, sizeof v, &iv), 0);
    ZQRC rc;
    ASSERT_EQ(r.fetch(rc), 1);
    EXPECT_STREQ(k, "42");
    // Month, day and hour are padded to two digits and the fraction has six, so these texts have
    // one length and sort in order of time.
    EXPECT_STREQ(ts, "2025-03-07-09.05.02.000000");
    EXPECT_EQ(iv, SQL_NULL_DATA);
    ASSERT_EQ(r.fetch(rc), 1);
    EXPECT_STREQ(k, "-7");
    EXPECT_EQ(its, SQL_NULL_DATA) << "NULL stays NULL";
}

TEST_F(SqlDialectOnDatabase, OpenSchemaOncePerPrefix) {
    EXPECT_EQ(c.openSchema(db.prefix()), 0);  // again: nothing to do
    if (db.backend() == Backend::SQLite) {
        // The control file runs in WAL mode, and holds one prefix only.
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        char mode[16] = {};
        SQLLEN ind = 0;
        // The prefix stands where SQLite expects the name of an attached database, so this asks
        // about the control file and not the main database.
        ASSERT_EQ(cursor.prepare("PRAGMA " + db.prefix() + ".journal_mode"), 0);
        ASSERT_EQ(cursor.bindCol(1, SQL_C_CHAR, mode, sizeof mode, &ind), 0);
        ZQRC rc;
        ASSERT_EQ(cursor.fetch(rc), 1);
        EXPECT_STREQ(mode, "wal");
        // Its savepoints' journals are kept in memory (2: MEMORY).
        EXPECT_EQ(zqtest::queryNumber(c, "PRAGMA temp_store"), 2);
        const ZQRC other = c.openSchema("OTHER");
        EXPECT_NE(other, 0);
        EXPECT_TRUE(other.GetSystemMessage().contains(u"another prefix"));
    } else {
        // Another prefix is another schema, made when missing.
        const ZQSTRING other = db.prefix() + "_b";
        ASSERT_EQ(c.openSchema(other), 0);
        ZQSTRING sql;
        // A table t already exists under the first prefix; that this one is created without a
        // clash shows that the two schemas are separate.
        ASSERT_EQ(d().createTable(other, "t", {{.name = "k", .type = SqlType::Integer}}, sql), 0);
        EXPECT_EQ(c.executeStmt(sql, 0), 0);
        // CASCADE takes the table along with the schema, so nothing is left behind for later runs.
        EXPECT_EQ(c.executeStmt("DROP SCHEMA " + other + " CASCADE", 0), 0);
    }
}

}  // namespace
