// The SQL store's executor as a client meets it through libkvtcli.so, on
// SQLite and on PostgreSQL: the engine's DDL makes the back end's objects
// and their SYSCAT rows together, client DML passes unchanged, and what
// the store refuses leaves the catalog, the back end and the unit of work
// as they were.
#include <filesystem>
#include <fstream>

#include "SqlStoreTesting.h"
#include "kvtnumbers.h"

namespace {

using namespace kvtstoretest;
namespace fs = std::filesystem;

class SqlFrontExec : public StoreDatabase {
protected:
    // Every catalog row that a user's statement can make, counted: what a
    // refused statement must leave as it found.
    std::string catalogCounts() {
        std::string out;
        for (const char* table : {"TABLES", "COLUMNS", "VIEWS", "VIEWDEP", "TABCONST", "INDEXES", "INDEXCOLUSE",
                                  "SCHEMATA", "TABAUTH", "TABLESPACES", "CONTAINERS"})
            out += std::string(table) + "=" + joined(m_session.rows(std::string("SELECT COUNT(*) FROM SYSCAT.") + table)) + " ";
        return out;
    }
};

TEST_F(SqlFrontExec, CreateTableMakesTheBackendTableAndItsCatalogRows) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) WITH DEFAULT 'x', "
                            "AMOUNT DECIMAL(9,2), NOTE CLOB(1M) NOT LOGGED) IN USERSPACE1 DATA CAPTURE CHANGES"),
              0)
        << m_session.lastMessage();
    EXPECT_EQ(backendObjects("ADM"), backendName("T1") + ":T");
    const std::string me = joined(m_session.rows("SELECT GRANTEE FROM SYSCAT.DBAUTH"));
    EXPECT_EQ(m_session.rows("SELECT TABSCHEMA, TABNAME, TYPE, STATUS, TBSPACE, TBSPACEID, COLCOUNT, KEYCOLUMNS, "
                             "DATACAPTURE, DEFINER FROM SYSCAT.TABLES WHERE TABSCHEMA = 'ADM'"),
              "ADM|T1|T|N|USERSPACE1|2|4|1|Y|" + me + "\n");
    EXPECT_EQ(m_session.rows("SELECT COLNAME, COLNO, TYPENAME, LENGTH, SCALE, NULLS, KEYSEQ, \"DEFAULT\", LOGGED "
                             "FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'ADM' AND TABNAME = 'T1' ORDER BY COLNO"),
              "ID|0|INTEGER|4|0|N|1|-| \n"
              "NAME|1|VARCHAR|20|0|Y|-|'x'| \n"
              "AMOUNT|2|DECIMAL|9|2|Y|-|-| \n"
              "NOTE|3|CLOB|1048576|0|Y|-|-|N\n");
    EXPECT_EQ(m_session.rows("SELECT TYPE FROM SYSCAT.TABCONST WHERE TABSCHEMA = 'ADM' AND TABNAME = 'T1'"), "P\n");
    // Client DML reaches the table unchanged, its default applied.
    ASSERT_EQ(m_session.run("INSERT INTO ADM.T1 (ID, AMOUNT) VALUES (1, 12.5)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT ID, NAME FROM ADM.T1"), "1|x\n");
    EXPECT_EQ(m_session.run("INSERT INTO ADM.T1 (ID) VALUES (1)"), -803);

    ASSERT_EQ(m_session.run("DROP TABLE ADM.T1"), 0) << m_session.lastMessage();
    EXPECT_EQ(backendObjects("ADM"), "");
    for (const char* table : {"TABLES", "COLUMNS", "TABCONST", "TABAUTH", "KEYCOLUSE", "INDEXES"})
        EXPECT_EQ(m_session.rows(std::string("SELECT COUNT(*) FROM SYSCAT.") + table + " WHERE TABSCHEMA = 'ADM'"), "0\n")
            << table;
}

// The storage clauses of CREATE and ALTER TABLE are catalog state: they
// reach SYSCAT.TABLES and nothing of them the back end.
// Client queries and DML in the engine's spelling run on either back end:
// special registers in two words, a hexadecimal literal into a FOR BIT
// DATA column, and a delimited name of an ordinary one, prepared or run
// directly.
TEST_F(SqlFrontExec, EngineSpellingsInClientStatementsReachTheBackend) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.SPELT (ID INTEGER NOT NULL, \"GROUP\" INTEGER, AT TIMESTAMP, "
                            "ON_DAY DATE, BITS CHAR(4) FOR BIT DATA)"),
              0)
        << m_session.lastMessage();
    ASSERT_EQ(m_session.run("INSERT INTO ADM.SPELT (ID, \"GROUP\", AT, ON_DAY, BITS) "
                            "VALUES (1, 7, CURRENT TIMESTAMP, CURRENT DATE, X'00FF10AB')"),
              0)
        << m_session.lastMessage();
    ASSERT_EQ(m_session.prepareAndRun("UPDATE \"ADM\".\"SPELT\" SET \"GROUP\" = 8 WHERE BITS = X'00FF10AB' "
                                      "AND AT <= CURRENT TIMESTAMP"),
              0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT \"GROUP\", CASE WHEN ON_DAY = CURRENT DATE THEN 1 ELSE 0 END FROM ADM.SPELT "
                             "WHERE ID = 1"),
              "8|1\n");
    // The bytes themselves, read with the back end's own functions.
    EXPECT_EQ(m_session.rows(onSqlite() ? "SELECT hex(BITS) FROM ADM.SPELT" : "SELECT upper(encode(bits, 'hex')) FROM adm.spelt"),
              "00FF10AB\n");
    // Inside a string or a comment nothing changes.
    ASSERT_EQ(m_session.run("INSERT INTO ADM.SPELT (ID, \"GROUP\") VALUES (2, LENGTH('CURRENT DATE X''00'' \"GROUP\"')) "
                            "-- CURRENT TIME"),
              0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT \"GROUP\" FROM ADM.SPELT WHERE ID = 2"), "26\n");
}

TEST_F(SqlFrontExec, StorageClausesOfATableAreRecorded) {
    const std::string sql = "SELECT PCTFREE, APPEND_MODE, VOLATILE, LOCKSIZE FROM SYSCAT.TABLES WHERE TABNAME = 'T2'";
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T2 (ID INTEGER) PCTFREE 20 APPEND ON VOLATILE CARDINALITY LOCKSIZE TABLE"), 0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows(sql), "20|Y|C|T\n");
    ASSERT_EQ(m_session.run("ALTER TABLE ADM.T2 LOCKSIZE ROW NOT VOLATILE APPEND OFF"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows(sql), "20|N| |R\n");
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T3 (ID INTEGER)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT PCTFREE, APPEND_MODE, VOLATILE, LOCKSIZE FROM SYSCAT.TABLES WHERE TABNAME = 'T3'"),
              "-1|N| |R\n");
    EXPECT_EQ(m_session.run("CREATE TABLE ADM.T4 (ID INTEGER) LOCKSIZE PAGE"), KVT_PARSE_SYNTAX);
    // Each table of a table space gets the next TABLEID.
    const std::string ids = m_session.rows("SELECT TABLEID FROM SYSCAT.TABLES WHERE TABNAME IN ('T2', 'T3') ORDER BY TABNAME");
    const size_t cut = ids.find('\n');
    ASSERT_NE(cut, std::string::npos) << ids;
    EXPECT_EQ(std::stoll(ids.substr(cut + 1)), std::stoll(ids.substr(0, cut)) + 1) << ids;
}

// A new object's schema is made as the engine makes it, implicitly; an
// unqualified name is in the connection's authorization id's schema.
TEST_F(SqlFrontExec, SchemasAreMadeImplicitlyAndByStatement) {
    ASSERT_EQ(m_session.run("CREATE TABLE NEWSCH.T (A INTEGER)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT OWNER, DEFINER FROM SYSCAT.SCHEMATA WHERE SCHEMANAME = 'NEWSCH'"), "SYSJQZ|SYSJQZ\n");
    ASSERT_EQ(m_session.run("CREATE TABLE PLAIN (A INTEGER)"), 0) << m_session.lastMessage();
    const std::string me = joined(m_session.rows("SELECT GRANTEE FROM SYSCAT.DBAUTH"));
    EXPECT_EQ(m_session.rows("SELECT TABSCHEMA FROM SYSCAT.TABLES WHERE TABNAME = 'PLAIN'"), me + "\n");
    EXPECT_EQ(m_session.run("INSERT INTO PLAIN VALUES (7)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT A FROM " + me + ".PLAIN"), "7\n");

    ASSERT_EQ(m_session.run("CREATE SCHEMA S2 AUTHORIZATION BOB"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT OWNER FROM SYSCAT.SCHEMATA WHERE SCHEMANAME = 'S2'"), "BOB\n");
    EXPECT_EQ(m_session.run("CREATE SCHEMA S2"), KVT_STORE_EXISTS);
    ASSERT_EQ(m_session.run("CREATE TABLE S2.T (A INTEGER)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.run("DROP SCHEMA S2 RESTRICT"), KVT_STORE_SCHEMA_NOT_EMPTY);
    ASSERT_EQ(m_session.run("DROP TABLE S2.T"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("DROP SCHEMA S2 RESTRICT"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.SCHEMATA WHERE SCHEMANAME = 'S2'"), "0\n");
    if (onSqlite()) {
        EXPECT_FALSE(fs::exists(databaseFolder() + "/S2.db"));
    } else {
        EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = 's2'"), "0\n");
    }
}

TEST_F(SqlFrontExec, ViewsAreMadeRecordedAndKeptInoperativeWhenTheirTableGoes) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER NOT NULL, NAME VARCHAR(20))"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("INSERT INTO ADM.T1 VALUES (1, 'one')"), 0);
    const std::string create = "CREATE VIEW ADM.V1 AS SELECT ID, NAME FROM ADM.T1 WHERE ID > 0";
    ASSERT_EQ(m_session.run(create), 0) << m_session.lastMessage();
    EXPECT_EQ(backendObjects("ADM"), backendName("T1") + ":T " + backendName("V1") + ":V");
    EXPECT_EQ(m_session.rows("SELECT NAME FROM ADM.V1"), "one\n");
    EXPECT_EQ(m_session.rows("SELECT TYPE, TBSPACEID, COLCOUNT FROM SYSCAT.TABLES WHERE TABNAME = 'V1'"), "V|-1|2\n");
    EXPECT_EQ(m_session.rows("SELECT SEQNO, VIEWCHECK, VALID, TEXT FROM SYSCAT.VIEWS WHERE VIEWNAME = 'V1'"),
              "1|N|Y|" + create + "\n");
    EXPECT_EQ(m_session.rows("SELECT BTYPE, BSCHEMA, BNAME FROM SYSCAT.VIEWDEP WHERE VIEWNAME = 'V1'"), "T|ADM|T1\n");
    EXPECT_EQ(m_session.rows("SELECT CREATOR, NAME, SEQNO FROM SYSJQZ.SYSVIEWS WHERE NAME = 'V1'"), "ADM|V1|1\n");
    EXPECT_EQ(m_session.rows("SELECT BCREATOR, BNAME, DCREATOR, DNAME FROM SYSJQZ.SYSVIEWDEP"), "ADM|T1|ADM|V1\n");
    EXPECT_EQ(m_session.rows("SELECT COLNAME, TYPENAME, NULLS FROM SYSCAT.COLUMNS WHERE TABNAME = 'V1' ORDER BY COLNO"),
              onSqlite() ? "ID|INTEGER|Y\nNAME|VARCHAR|Y\n" : "ID|INTEGER|Y\nNAME|VARCHAR|Y\n");

    // A view over a view, then the table goes: both views stay in the
    // catalog, inoperative, with their text; the back end has neither.
    ASSERT_EQ(m_session.run("CREATE VIEW ADM.V2 (N) AS SELECT NAME FROM ADM.V1"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT BTYPE, BNAME FROM SYSCAT.VIEWDEP WHERE VIEWNAME = 'V2'"), "V|V1\n");
    ASSERT_EQ(m_session.run("DROP TABLE ADM.T1"), 0) << m_session.lastMessage();
    EXPECT_EQ(backendObjects("ADM"), "");
    EXPECT_EQ(m_session.rows("SELECT VIEWNAME, VALID FROM SYSCAT.VIEWS ORDER BY VIEWNAME"), "V1|X\nV2|X\n");
    EXPECT_EQ(m_session.rows("SELECT TABNAME, STATUS FROM SYSCAT.TABLES WHERE TABSCHEMA = 'ADM' ORDER BY TABNAME"),
              "V1|X\nV2|X\n");
    EXPECT_EQ(m_session.rows("SELECT TEXT FROM SYSCAT.VIEWS WHERE VIEWNAME = 'V1'"), create + "\n");

    // The view made again from its text, once its table is back.
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER NOT NULL, NAME VARCHAR(20))"), 0);
    ASSERT_EQ(m_session.run(create), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT VIEWNAME, VALID FROM SYSCAT.VIEWS ORDER BY VIEWNAME"), "V1|Y\nV2|X\n");
    ASSERT_EQ(m_session.run("DROP VIEW ADM.V2"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("DROP VIEW ADM.V1"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.VIEWS"), "0\n");
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = 'ADM' AND TYPE = 'V'"), "0\n");
    EXPECT_EQ(backendObjects("ADM"), backendName("T1") + ":T");
    EXPECT_EQ(m_session.run("DROP VIEW ADM.T1"), KVT_STORE_NOT_FOUND);
}

TEST_F(SqlFrontExec, IndexesAreMadeOnTheBackendAndRecorded) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), CODE CHAR(2))"), 0)
        << m_session.lastMessage();
    const std::string keyIndexes = backendIndexes("ADM", "T1");
    ASSERT_EQ(m_session.run("CREATE UNIQUE INDEX ADM.I1 ON ADM.T1 (NAME DESC, CODE) INCLUDE (ID) PCTFREE 20 "
                            "ALLOW REVERSE SCANS"),
              0)
        << m_session.lastMessage();
    EXPECT_NE(backendIndexes("ADM", "T1"), keyIndexes);
    EXPECT_EQ(m_session.rows("SELECT TABNAME, COLNAMES, UNIQUERULE, COLCOUNT, UNIQUE_COLCOUNT, PCTFREE, REVERSE_SCANS, "
                             "SYSTEM_REQUIRED FROM SYSCAT.INDEXES WHERE INDNAME = 'I1'"),
              "T1|-NAME+CODE+ID|U|3|2|20|Y|0\n");
    EXPECT_EQ(m_session.rows("SELECT COLNAME, COLSEQ, COLORDER FROM SYSCAT.INDEXCOLUSE WHERE INDNAME = 'I1' ORDER BY "
                             "COLSEQ"),
              "NAME|1|D\nCODE|2|A\nID|3|I\n");
    // The back end enforces the unique index.
    ASSERT_EQ(m_session.run("INSERT INTO ADM.T1 VALUES (1, 'a', 'x')"), 0);
    EXPECT_EQ(m_session.run("INSERT INTO ADM.T1 VALUES (2, 'a', 'x')"), -803);
    // Renamed, the index and its rows keep what they were.
    const std::string renamed = backendIndexes("ADM", "T1");
    ASSERT_EQ(m_session.run("RENAME INDEX ADM.I1 TO I9"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COLNAMES FROM SYSCAT.INDEXES WHERE INDNAME = 'I9'"), "-NAME+CODE+ID\n");
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.INDEXCOLUSE WHERE INDNAME = 'I9'"), "3\n");
    EXPECT_NE(backendIndexes("ADM", "T1"), renamed);
    EXPECT_EQ(m_session.run("INSERT INTO ADM.T1 VALUES (2, 'a', 'x')"), -803);
    EXPECT_EQ(m_session.run("RENAME INDEX ADM.NOPE TO I8"), KVT_STORE_NOT_FOUND);
    ASSERT_EQ(m_session.run("RENAME INDEX ADM.I9 TO I1"), 0) << m_session.lastMessage();
    EXPECT_EQ(backendIndexes("ADM", "T1"), renamed);
    EXPECT_EQ(m_session.run("CREATE INDEX ADM.I1 ON ADM.T1 (CODE)"), KVT_STORE_EXISTS);
    EXPECT_EQ(m_session.run("CREATE INDEX ADM.I2 ON ADM.T1 (NOPE)"), KVT_STORE_COLUMN_NOT_FOUND);
    // An index in a schema of its own, named like a table.
    ASSERT_EQ(m_session.run("CREATE INDEX OTHER.T1 ON ADM.T1 (CODE)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT TABSCHEMA, TABNAME FROM SYSCAT.INDEXES WHERE INDSCHEMA = 'OTHER'"), "ADM|T1\n");
    // The index of the primary key goes only with its key.
    const std::string keyIndex = joined(m_session.rows("SELECT INDSCHEMA || '.' || INDNAME FROM SYSCAT.INDEXES WHERE "
                                                       "UNIQUERULE = 'P' AND TABNAME = 'T1'"));
    EXPECT_EQ(m_session.run("DROP INDEX " + keyIndex), KVT_STORE_SYSTEM_INDEX);
    ASSERT_EQ(m_session.run("DROP INDEX OTHER.T1"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("DROP INDEX ADM.I1"), 0) << m_session.lastMessage();
    EXPECT_EQ(backendIndexes("ADM", "T1"), keyIndexes);
    EXPECT_EQ(m_session.run("INSERT INTO ADM.T1 VALUES (2, 'a', 'x')"), 0);
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.INDEXCOLUSE WHERE INDSCHEMA IN ('ADM', 'OTHER')"), "0\n");
    EXPECT_EQ(m_session.run("DROP INDEX ADM.I1"), KVT_STORE_NOT_FOUND);
}

// What the store refuses runs nothing: the catalog, the back end and the
// files are as before.
TEST_F(SqlFrontExec, RefusedStatementsLeaveEverythingAsItWas) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER)"), 0) << m_session.lastMessage();
    const std::string before = catalogCounts();
    const std::string objects = backendObjects("ADM");
    const struct {
        const char* sql;
        int32_t code;
    } cases[] = {
        {"CREATE TABLE ADM.T2 (ID INTEGER", KVT_PARSE_SYNTAX},
        {"CREATE TABLE ADM.T2 (ID INTEGER); DROP TABLE ADM.T1", KVT_PARSE_SYNTAX},
        {"CREATE TABLE ADM.T2 (ID INTEGER) ; ; ", KVT_PARSE_SYNTAX},
        {"SELECT 1 FROM ADM.T1; DELETE FROM ADM.T1", KVT_PARSE_SYNTAX},
        {"CREATE TABLE T1; DROP TABLE X (A INTEGER)", KVT_PARSE_SYNTAX},
        {"CREATE TABLE ADM.T1 (ID INTEGER)", KVT_STORE_EXISTS},
        {"CREATE TABLE ADM.T2 (ID INTEGER) IN NOSPACE", KVT_STORE_NOT_FOUND},
        {"CREATE TABLE ADM.T2 (ID INTEGER, ID INTEGER)", KVT_STORE_COLUMN_EXISTS},
        {"CREATE TABLE ADM.T2 (ID INTEGER, PRIMARY KEY (NOPE))", KVT_STORE_COLUMN_NOT_FOUND},
        {"CREATE TABLE SYSCAT.MINE (ID INTEGER)", KVT_STORE_CATALOG_READ_ONLY},
        {"DROP TABLE ADM.NOPE", KVT_STORE_NOT_FOUND},
        {"DROP TABLE SYSCAT.TABLES", KVT_STORE_CATALOG_READ_ONLY},
        {"CREATE VIEW ADM.V9 AS SELECT NOPE FROM ADM.T1", 0},
        {"INSERT INTO SYSCAT.TABLES (TABSCHEMA) VALUES ('X')", KVT_STORE_CATALOG_READ_ONLY},
        {"update syscat.columns set REMARKS = 'x'", KVT_STORE_CATALOG_READ_ONLY},
        {"DELETE FROM \"SYSJQZ\".SYSTABLES", KVT_STORE_CATALOG_READ_ONLY},
        {"DELETE FROM SYSSTAT.TABLES", KVT_STORE_CATALOG_READ_ONLY},
        {"CREATE DISTINCT TYPE ADM.MONEY AS DECIMAL(9,2) WITH COMPARISONS", KVT_STORE_NOT_SUPPORTED},
        {"VACUUM", KVT_PARSE_SYNTAX},
    };
    for (const auto& c : cases) {
        const int32_t code = m_session.run(c.sql);
        if (c.code == 0) {
            EXPECT_LT(code, 0) << c.sql;
        } else {
            EXPECT_EQ(code, c.code) << c.sql << ": " << m_session.lastMessage();
        }
        EXPECT_EQ(catalogCounts(), before) << c.sql;
        EXPECT_EQ(backendObjects("ADM"), objects) << c.sql;
    }
    // A name that is no identifier never reaches the back end.
    EXPECT_EQ(m_session.run("CREATE TABLE ADM.\"T\"\"2\" (ID INTEGER)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA = 'ADM' ORDER BY TABNAME"),
              "T\"2\nT1\n");
    // A trailing ';' is no second statement.
    EXPECT_EQ(m_session.run("CREATE TABLE ADM.T3 (ID INTEGER);"), 0) << m_session.lastMessage();
}

// Inside the caller's unit of work the executor works under a savepoint:
// a failed DDL leaves the unit of work as it was (on PostgreSQL too, whose
// transaction a failed statement would abort), and the caller's ROLLBACK
// takes a successful DDL back with its catalog rows.
TEST_F(SqlFrontExec, DdlInsideAUnitOfWorkFollowsTheCallersEnd) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER)"), 0) << m_session.lastMessage();
    StoreSession work;
    ASSERT_TRUE(work.connect(kAlias, false));
    ASSERT_EQ(work.run("INSERT INTO ADM.T1 VALUES (1)"), 0) << work.lastMessage();
    EXPECT_EQ(work.run("CREATE TABLE ADM.T1 (ID INTEGER)"), KVT_STORE_EXISTS);
    ASSERT_EQ(work.run("INSERT INTO ADM.T1 VALUES (2)"), 0) << work.lastMessage();
    ASSERT_EQ(work.run("CREATE TABLE ADM.T2 (ID INTEGER)"), 0) << work.lastMessage();
    ASSERT_EQ(work.run("INSERT INTO ADM.T2 VALUES (3)"), 0) << work.lastMessage();
    ASSERT_TRUE(SQL_SUCCEEDED(work.rollback()));
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABNAME = 'T2'"), "0\n");
    EXPECT_EQ(backendObjects("ADM"), backendName("T1") + ":T");

    ASSERT_EQ(work.run("INSERT INTO ADM.T1 VALUES (1)"), 0) << work.lastMessage();
    EXPECT_EQ(work.run("DROP TABLE ADM.NOPE"), KVT_STORE_NOT_FOUND);
    ASSERT_EQ(work.run("CREATE TABLE ADM.T2 (ID INTEGER)"), 0) << work.lastMessage();
    ASSERT_TRUE(SQL_SUCCEEDED(work.commit()));
    EXPECT_EQ(m_session.rows("SELECT ID FROM ADM.T1"), "1\n");
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABNAME = 'T2'"), "1\n");
    EXPECT_EQ(backendObjects("ADM"), backendName("T1") + ":T " + backendName("T2") + ":T");
}

// A catalog write that fails after the back end's DDL took the DDL with it.
TEST_F(SqlFrontExec, AFailedCatalogWriteLeavesNeitherTheTableNorItsRows) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T0 (ID INTEGER)"), 0) << m_session.lastMessage();
    const std::string before = catalogCounts();
    for (unsigned nth : {1u, 3u}) {
        kvtFaultFailCli("StoreCatalogWrite", nth, "HY000", -999, 1);
        EXPECT_LT(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER NOT NULL PRIMARY KEY, B VARCHAR(5))"), 0) << nth;
        kvtFaultReset();
        EXPECT_EQ(catalogCounts(), before) << nth;
        EXPECT_EQ(backendObjects("ADM"), backendName("T0") + ":T") << nth;
    }
    kvtFaultFailCli("StoreCatalogWrite", 1, "HY000", -999, 1);
    EXPECT_LT(m_session.run("DROP TABLE ADM.T0"), 0);
    kvtFaultReset();
    EXPECT_EQ(backendObjects("ADM"), backendName("T0") + ":T");
    EXPECT_EQ(catalogCounts(), before);
    EXPECT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER)"), 0) << m_session.lastMessage();
}

TEST_F(SqlFrontExec, PreparedDdlRunsAtItsExecution) {
    EXPECT_EQ(m_session.prepareAndRun("CREATE TABLE ADM.P1 (ID INTEGER)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABNAME = 'P1'"), "1\n");
    EXPECT_EQ(m_session.prepareAndRun("CREATE TABLE ADM.P1 (ID INTEGER"), KVT_PARSE_SYNTAX);
    EXPECT_EQ(m_session.prepareAndRun("INSERT INTO SYSCAT.TABLES (TABSCHEMA) VALUES ('X')"), KVT_STORE_CATALOG_READ_ONLY);
    EXPECT_EQ(m_session.prepareAndRun("DROP TABLE ADM.P1"), 0) << m_session.lastMessage();
    EXPECT_EQ(backendObjects("ADM"), "");
}

// The back end that keeps every constraint never holds a violating row;
// a program past the catalog can leave one (SQLite ignoring its checks,
// PostgreSQL's constraint made NOT VALID), and SET INTEGRITY finds it.
TEST_F(SqlFrontExec, SetIntegrityChecksTheRowsAndKeepsViolationsPending) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.P (ID INTEGER NOT NULL PRIMARY KEY)"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T (ID INTEGER NOT NULL, AMOUNT INTEGER, PID INTEGER, "
                            "CONSTRAINT POSITIVE CHECK (AMOUNT > 0), CONSTRAINT PARENT FOREIGN KEY (PID) REFERENCES ADM.P)"),
              0)
        << m_session.lastMessage();
    ASSERT_EQ(m_session.run("INSERT INTO ADM.P VALUES (1)"), 0);
    ASSERT_EQ(m_session.run("INSERT INTO ADM.T VALUES (1, 5, 1)"), 0);
    EXPECT_LT(m_session.run("INSERT INTO ADM.T VALUES (2, -5, 1)"), 0);
    const auto state = [&] {
        return m_session.rows("SELECT STATUS, SUBSTR(CONST_CHECKED, 1, 2) FROM SYSCAT.TABLES WHERE TABNAME = 'T'");
    };
    ASSERT_EQ(m_session.run("SET INTEGRITY FOR ADM.T OFF"), 0) << m_session.lastMessage();
    EXPECT_EQ(state(), "C|NN\n");
    const std::vector<std::string> badCheck =
        onSqlite() ? std::vector<std::string>{"PRAGMA ignore_check_constraints = ON", "INSERT INTO T VALUES (2, -5, 1)"}
                   : std::vector<std::string>{
                         "DO $$ DECLARE c record; BEGIN SELECT conname, pg_get_constraintdef(oid) AS d INTO c FROM "
                         "pg_constraint WHERE conrelid = 'adm.t'::regclass AND contype = 'c'; EXECUTE format('ALTER TABLE "
                         "adm.t DROP CONSTRAINT %I', c.conname); INSERT INTO adm.t VALUES (2, -5, 1); EXECUTE "
                         "format('ALTER TABLE adm.t ADD CONSTRAINT %I %s NOT VALID', c.conname, c.d); END $$"};
    ASSERT_TRUE(backendRun("ADM", badCheck));
    EXPECT_EQ(m_session.run("SET INTEGRITY FOR ADM.T IMMEDIATE CHECKED"), KVT_STORE_CHECK_VIOLATION);
    EXPECT_EQ(m_session.lastTokens().at(0), "POSITIVE") << m_session.lastMessage();
    EXPECT_EQ(state(), "C|NN\n");
    ASSERT_EQ(m_session.run("DELETE FROM ADM.T WHERE ID = 2"), 0);

    const std::vector<std::string> orphan =
        onSqlite() ? std::vector<std::string>{"PRAGMA foreign_keys = OFF", "INSERT INTO T VALUES (3, 7, 99)"}
                   : std::vector<std::string>{
                         "DO $$ DECLARE c record; BEGIN SELECT conname, pg_get_constraintdef(oid) AS d INTO c FROM "
                         "pg_constraint WHERE conrelid = 'adm.t'::regclass AND contype = 'f'; EXECUTE format('ALTER TABLE "
                         "adm.t DROP CONSTRAINT %I', c.conname); INSERT INTO adm.t VALUES (3, 7, 99); EXECUTE "
                         "format('ALTER TABLE adm.t ADD CONSTRAINT %I %s NOT VALID', c.conname, c.d); END $$"};
    ASSERT_TRUE(backendRun("ADM", orphan));
    EXPECT_EQ(m_session.run("SET INTEGRITY FOR ADM.T IMMEDIATE CHECKED"), KVT_STORE_REFERENCE_VIOLATION);
    EXPECT_EQ(state(), "C|NN\n");
    // FOR EXCEPTION moves the violating rows out, the others stay.
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.TX (ID INTEGER NOT NULL, AMOUNT INTEGER, PID INTEGER)"), 0);
    ASSERT_EQ(m_session.run("SET INTEGRITY FOR ADM.T IMMEDIATE CHECKED FOR EXCEPTION IN ADM.T USE ADM.TX"), 0)
        << m_session.lastMessage();
    EXPECT_EQ(state(), "N|YY\n");
    EXPECT_EQ(m_session.rows("SELECT ID FROM ADM.T"), "1\n");
    EXPECT_EQ(m_session.rows("SELECT ID, PID FROM ADM.TX"), "3|99\n");

    ASSERT_EQ(m_session.run("SET INTEGRITY FOR ADM.T OFF"), 0);
    ASSERT_EQ(m_session.run("SET INTEGRITY FOR ADM.T FOREIGN KEY IMMEDIATE UNCHECKED"), 0) << m_session.lastMessage();
    EXPECT_EQ(state(), "N|UN\n");
    ASSERT_EQ(m_session.run("SET INTEGRITY FOR ADM.T ALL IMMEDIATE UNCHECKED"), 0) << m_session.lastMessage();
    EXPECT_EQ(state(), "N|UU\n");
    EXPECT_EQ(m_session.run("SET INTEGRITY FOR ADM.NOPE OFF"), KVT_STORE_NOT_FOUND);
}

TEST_F(SqlFrontExec, RenameTableMovesTheTableAndEveryRowThatNamesIt) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT INTEGER CONSTRAINT POS CHECK "
                            "(AMOUNT > 0))"),
              0)
        << m_session.lastMessage();
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.C (PID INTEGER CONSTRAINT UP REFERENCES ADM.T1)"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("GRANT SELECT ON TABLE ADM.T1 TO USER BOB"), 0);
    ASSERT_EQ(m_session.run("INSERT INTO ADM.T1 VALUES (1, 5)"), 0);
    const auto rows = [&](const std::string& table) {
        std::string out;
        for (const char* catalog : {"COLUMNS", "TABCONST", "KEYCOLUSE", "CHECKS", "INDEXES", "TABAUTH"})
            out += joined(m_session.rows(std::string("SELECT COUNT(*) FROM SYSCAT.") + catalog +
                                         " WHERE TABSCHEMA = 'ADM' AND TABNAME = '" + table + "'")) + " ";
        return out;
    };
    const std::string before = rows("T1");
    ASSERT_EQ(m_session.run("RENAME TABLE ADM.T1 TO T2"), 0) << m_session.lastMessage();
    EXPECT_EQ(rows("T2"), before);
    EXPECT_EQ(rows("T1"), "0 0 0 0 0 0 ");
    EXPECT_EQ(m_session.rows("SELECT REFTABNAME FROM SYSCAT.\"REFERENCES\" WHERE CONSTNAME = 'UP'"), "T2\n");
    EXPECT_EQ(backendObjects("ADM"), backendName("C") + ":T " + backendName("T2") + ":T");
    EXPECT_EQ(m_session.rows("SELECT ID FROM ADM.T2"), "1\n");
    // The constraints hold under the new name, and are still found by it.
    EXPECT_LT(m_session.run("INSERT INTO ADM.T2 VALUES (2, -1)"), 0);
    EXPECT_LT(m_session.run("INSERT INTO ADM.C VALUES (9)"), 0);
    EXPECT_EQ(m_session.run("INSERT INTO ADM.C VALUES (1)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.run("COMMENT ON CONSTRAINT ADM.T2.POS IS 'positive'"), 0) << m_session.lastMessage();

    EXPECT_EQ(m_session.run("RENAME TABLE ADM.T2 TO C"), KVT_STORE_EXISTS);
    EXPECT_EQ(m_session.run("RENAME TABLE ADM.NOPE TO X"), KVT_STORE_NOT_FOUND);
    ASSERT_EQ(m_session.run("CREATE VIEW ADM.V AS SELECT ID FROM ADM.T2"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.run("RENAME TABLE ADM.T2 TO T3"), KVT_STORE_RENAME_IN_USE);
    EXPECT_EQ(backendObjects("ADM"), backendName("C") + ":T " + backendName("T2") + ":T " + backendName("V") + ":V");
}

// ALTER TABLE changes the table on the back end (SQLite: rebuilt) and its
// rows in the catalog, keeping its rows, TABLEID, privileges, indexes,
// views and comments.
TEST_F(SqlFrontExec, AlterTableChangesTheTableAndKeepsWhatHangsOnIt) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T (ID INTEGER NOT NULL, NAME VARCHAR(10))"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("INSERT INTO ADM.T VALUES (1, 'one'), (2, 'two')"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("COMMENT ON COLUMN ADM.T.NAME IS 'the name'"), 0);
    ASSERT_EQ(m_session.run("GRANT SELECT ON TABLE ADM.T TO USER BOB"), 0);
    ASSERT_EQ(m_session.run("CREATE INDEX ADM.BYNAME ON ADM.T (NAME)"), 0);
    ASSERT_EQ(m_session.run("CREATE VIEW ADM.V AS SELECT ID, NAME FROM ADM.T"), 0) << m_session.lastMessage();
    const std::string tableId = m_session.rows("SELECT TABLEID FROM SYSCAT.TABLES WHERE TABNAME = 'T'");
    const std::string indexes = backendIndexes("ADM", "T");
    const auto columns = [&] {
        return m_session.rows("SELECT COLNAME, TYPENAME, LENGTH, SCALE, NULLS, \"DEFAULT\", KEYSEQ FROM SYSCAT.COLUMNS "
                              "WHERE TABNAME = 'T' ORDER BY COLNO");
    };

    ASSERT_EQ(m_session.run("ALTER TABLE ADM.T ADD COLUMN AMOUNT DECIMAL(9,2) NOT NULL WITH DEFAULT 0"), 0)
        << m_session.lastMessage();
    EXPECT_EQ(columns(), "ID|INTEGER|4|0|N|-|-\nNAME|VARCHAR|10|0|Y|-|-\nAMOUNT|DECIMAL|9|2|N|0|-\n");
    EXPECT_EQ(m_session.rows("SELECT ID, AMOUNT FROM ADM.T ORDER BY ID"), onSqlite() ? "1|0\n2|0\n" : "1|0.00\n2|0.00\n");
    ASSERT_EQ(m_session.run("ALTER TABLE ADM.T ADD CONSTRAINT KEY PRIMARY KEY (ID) ADD CONSTRAINT POS CHECK (AMOUNT >= 0)"),
              0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT CONSTNAME, TYPE FROM SYSCAT.TABCONST WHERE TABNAME = 'T' ORDER BY CONSTNAME"),
              "KEY|P\nPOS|K\n");
    EXPECT_EQ(m_session.rows("SELECT KEYCOLUMNS, COLCOUNT, CHECKCOUNT FROM SYSCAT.TABLES WHERE TABNAME = 'T'"), "1|3|1\n");
    EXPECT_EQ(m_session.run("INSERT INTO ADM.T VALUES (1, 'again', 1)"), -803);
    EXPECT_LT(m_session.run("INSERT INTO ADM.T VALUES (3, 'neg', -1)"), 0);
    ASSERT_EQ(m_session.run("ALTER TABLE ADM.T ALTER COLUMN NAME SET DATA TYPE VARCHAR(40) ALTER COLUMN NAME SET "
                            "DEFAULT 'none'"),
              0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT LENGTH, \"DEFAULT\" FROM SYSCAT.COLUMNS WHERE TABNAME = 'T' AND COLNAME = 'NAME'"),
              "40|'none'\n");
    EXPECT_EQ(m_session.run("INSERT INTO ADM.T (ID, AMOUNT) VALUES (4, 1)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.run("INSERT INTO ADM.T VALUES (5, 'a name of thirty characters....', 1)"), 0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT NAME FROM ADM.T WHERE ID = 4"), "none\n");
    ASSERT_EQ(m_session.run("ALTER TABLE ADM.T DROP CONSTRAINT POS DROP PRIMARY KEY"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.run("INSERT INTO ADM.T VALUES (1, 'neg', -1)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABCONST WHERE TABNAME = 'T'"), "0\n");
    EXPECT_EQ(m_session.run("ALTER TABLE ADM.T DROP CONSTRAINT POS"), KVT_STORE_NOT_FOUND);
    EXPECT_EQ(m_session.run("ALTER TABLE ADM.T ADD COLUMN ID INTEGER"), KVT_STORE_COLUMN_EXISTS);
    ASSERT_EQ(m_session.run("ALTER TABLE ADM.T DATA CAPTURE CHANGES VOLATILE CARDINALITY APPEND ON PCTFREE 10"), 0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT DATACAPTURE, VOLATILE, APPEND_MODE, PCTFREE FROM SYSCAT.TABLES WHERE TABNAME = 'T'"),
              "Y|C|Y|10\n");

    // What hangs on the table stayed.
    EXPECT_EQ(m_session.rows("SELECT TABLEID FROM SYSCAT.TABLES WHERE TABNAME = 'T'"), tableId);
    EXPECT_EQ(m_session.rows("SELECT REMARKS FROM SYSCAT.COLUMNS WHERE TABNAME = 'T' AND COLNAME = 'NAME'"), "the name\n");
    EXPECT_EQ(m_session.rows("SELECT SELECTAUTH FROM SYSCAT.TABAUTH WHERE GRANTEE = 'BOB'"), "Y\n");
    EXPECT_EQ(backendIndexes("ADM", "T"), indexes);
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM ADM.V"), "5\n");
    ASSERT_EQ(m_session.run("ALTER TABLE ADM.T ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM ADM.T"), "0\n");
}

// SQLite rebuilds a table to change it, and dropping a parent table would
// run its children's delete rules: the store refuses it there.
TEST_F(SqlFrontExec, AParentTableIsNeverRebuiltUnderItsChildren) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.P (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER)"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.C (PID INTEGER REFERENCES ADM.P ON DELETE CASCADE)"), 0)
        << m_session.lastMessage();
    ASSERT_EQ(m_session.run("INSERT INTO ADM.P VALUES (1, 1)"), 0);
    ASSERT_EQ(m_session.run("INSERT INTO ADM.C VALUES (1)"), 0);
    const int32_t code = m_session.run("ALTER TABLE ADM.P ADD CONSTRAINT POS CHECK (A > 0)");
    EXPECT_EQ(code, onSqlite() ? KVT_STORE_NOT_SUPPORTED : 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM ADM.C"), "1\n");
    EXPECT_EQ(m_session.run("ALTER TABLE ADM.P DROP PRIMARY KEY"), KVT_STORE_NOT_SUPPORTED);
}

// SQLite attaches at most ten files to a connection: SYSCAT, SYSJQZ and
// eight schemas of the store's own; the ninth is refused, naming the limit.
TEST_F(SqlFrontExec, SqliteHoldsEightSchemasOfItsOwn) {
    if (!onSqlite()) GTEST_SKIP() << "PostgreSQL has no limit of schemas";
    for (int i = 1; i <= 8; ++i)
        ASSERT_EQ(m_session.run("CREATE TABLE S" + std::to_string(i) + ".T (A INTEGER)"), 0) << i << m_session.lastMessage();
    const std::string before = catalogCounts();
    EXPECT_EQ(m_session.run("CREATE TABLE S9.T (A INTEGER)"), KVT_STORE_NOT_SUPPORTED);
    EXPECT_NE(m_session.lastMessage().find("at most 10"), std::string::npos) << m_session.lastMessage();
    EXPECT_EQ(catalogCounts(), before);
    EXPECT_FALSE(fs::exists(databaseFolder() + "/S9.db"));
    // A new connection attaches the eight again.
    StoreSession again;
    ASSERT_TRUE(again.connect(kAlias));
    EXPECT_EQ(again.run("INSERT INTO S8.T VALUES (1)"), 0) << again.lastMessage();
}

// A schema file that another program keeps in write-ahead logging is
// taken as it is: the store makes its objects there, leaves its mode, and
// notes once in the diagnostic log that its DDL commits atomically with
// the catalog only within that file.
TEST_F(SqlFrontExec, ASchemaFileKeptInWriteAheadLoggingIsTakenAsItIs) {
    if (!onSqlite()) GTEST_SKIP() << "PostgreSQL schemas have no files";
    const std::string file = databaseFolder() + "/CTL.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE THEIRS (X INTEGER)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(m_session.run("CREATE SCHEMA CTL"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("CREATE TABLE CTL.MINE (A INTEGER)"), 0) << m_session.lastMessage();
    StoreSession other;
    ASSERT_TRUE(other.connect(kAlias));
    ASSERT_EQ(other.run("CREATE TABLE CTL.MORE (A INTEGER)"), 0) << other.lastMessage();
    EXPECT_EQ(other.run("INSERT INTO CTL.MINE VALUES (1)"), 0) << other.lastMessage();
    EXPECT_EQ(journalMode("CTL.db"), "wal");
    EXPECT_EQ(backendObjects("CTL"), "MINE:T MORE:T THEIRS:T");
    EXPECT_EQ(m_session.rows("SELECT TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA = 'CTL' ORDER BY TABNAME"), "MINE\nMORE\n");
    std::ifstream in(m_store.layout().logFolder() + "/kvtdiag.log", std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t notes = 0;
    for (size_t at = log.find(file); at != std::string::npos; at = log.find(file, at + 1))
        if (log.compare(at + file.size(), 36, " is kept in write-ahead logging by a") == 0) ++notes;
    EXPECT_EQ(notes, 1u) << log;
}

// Row triggers are made on the back end, fire there, and are recorded
// with their text; what the store cannot fire is refused.
TEST_F(SqlFrontExec, TriggersFireOnTheBackendAndAreRecorded) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT INTEGER)"), 0);
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.LOG (ID INTEGER, WHAT VARCHAR(10))"), 0);
    const std::string logInsert = "CREATE TRIGGER ADM.TR1 AFTER INSERT ON ADM.T REFERENCING NEW AS N FOR EACH ROW MODE "
                                  "KVTSQL INSERT INTO ADM.LOG VALUES (N.ID, 'ins')";
    ASSERT_EQ(m_session.run(logInsert), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("CREATE TRIGGER ADM.TR2 NO CASCADE BEFORE UPDATE OF AMOUNT ON ADM.T REFERENCING NEW AS N OLD "
                            "AS O FOR EACH ROW MODE KVTSQL WHEN (N.AMOUNT < 0) SIGNAL SQLSTATE '75001' ('negative')"),
              0)
        << m_session.lastMessage();
    ASSERT_EQ(m_session.run("CREATE TRIGGER ADM.TR3 AFTER DELETE ON ADM.T REFERENCING OLD AS O FOR EACH ROW MODE KVTSQL "
                            "BEGIN ATOMIC INSERT INTO ADM.LOG VALUES (O.ID, 'del1'); INSERT INTO ADM.LOG VALUES (O.ID, 'del2'); "
                            "END"),
              0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT TRIGNAME, TABNAME, TRIGTIME, TRIGEVENT, GRANULARITY, VALID FROM SYSCAT.TRIGGERS ORDER "
                             "BY TRIGNAME"),
              "TR1|T|A|I|R|Y\nTR2|T|B|U|R|Y\nTR3|T|A|D|R|Y\n");
    EXPECT_EQ(m_session.rows("SELECT TEXT FROM SYSCAT.TRIGGERS WHERE TRIGNAME = 'TR1'"), logInsert + "\n");

    ASSERT_EQ(m_session.run("INSERT INTO ADM.T VALUES (1, 5)"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT ID, WHAT FROM ADM.LOG"), "1|ins\n");
    // SIGNAL reaches the client as the engine's -438 with its state and text.
    EXPECT_EQ(m_session.run("UPDATE ADM.T SET AMOUNT = -1"), -438);
    EXPECT_EQ(m_session.lastState(), "75001");
    EXPECT_EQ(m_session.lastTokens(), std::vector<std::string>{"negative"});
    EXPECT_EQ(m_session.run("UPDATE ADM.T SET AMOUNT = 7"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT AMOUNT FROM ADM.T"), "7\n");
    // SQLite's rebuild makes the triggers again.
    ASSERT_EQ(m_session.run("ALTER TABLE ADM.T ADD CONSTRAINT SMALL CHECK (AMOUNT < 100)"), 0) << m_session.lastMessage();
    EXPECT_LT(m_session.run("UPDATE ADM.T SET AMOUNT = -2"), 0);
    ASSERT_EQ(m_session.run("DELETE FROM ADM.T"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT WHAT FROM ADM.LOG ORDER BY WHAT"), "del1\ndel2\nins\n");

    const struct {
        const char* sql;
        int32_t code;
    } refused[] = {
        {"CREATE TRIGGER ADM.X AFTER INSERT ON ADM.T FOR EACH STATEMENT MODE KVTSQL DELETE FROM ADM.LOG",
         KVT_STORE_NOT_SUPPORTED},
        {"CREATE TRIGGER ADM.X AFTER INSERT ON ADM.T REFERENCING NEW AS N FOR EACH ROW MODE KVTSQL VALUES (1)",
         KVT_STORE_NOT_SUPPORTED},
        {"CREATE TRIGGER ADM.X AFTER INSERT ON ADM.T REFERENCING NEW_TABLE AS NT FOR EACH ROW MODE KVTSQL DELETE FROM "
         "ADM.LOG",
         KVT_STORE_NOT_SUPPORTED},
        {"CREATE TRIGGER ADM.TR1 AFTER INSERT ON ADM.T FOR EACH ROW MODE KVTSQL DELETE FROM ADM.LOG", KVT_STORE_EXISTS},
        {"CREATE TRIGGER ADM.X AFTER INSERT ON ADM.T FOR EACH ROW MODE KVTSQL DELETE FROM ADM.NOPE", KVT_STORE_NOT_FOUND},
        {"CREATE TRIGGER ADM.X AFTER INSERT ON ADM.NOPE FOR EACH ROW MODE KVTSQL DELETE FROM ADM.LOG", KVT_STORE_NOT_FOUND},
    };
    for (const auto& c : refused) EXPECT_EQ(m_session.run(c.sql), c.code) << c.sql << ": " << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TRIGGERS"), "3\n");

    ASSERT_EQ(m_session.run("DROP TRIGGER ADM.TR1"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("INSERT INTO ADM.T VALUES (2, 5)"), 0);
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM ADM.LOG WHERE ID = 2"), "0\n");
    EXPECT_EQ(m_session.run("DROP TRIGGER ADM.TR1"), KVT_STORE_NOT_FOUND);
    ASSERT_EQ(m_session.run("DROP TABLE ADM.T"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TRIGGERS"), "0\n");
    if (!onSqlite()) {
        EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM pg_proc WHERE proname LIKE 'kvtf_%'"), "0\n");
    }
}

}  // namespace
