// The page store's DDL executor: table spaces and buffer pools made for
// real (their containers under the database folder, or refused by the path
// rule), tables with their catalog rows and objects, and every statement
// the page store does not do answering its own code and changing nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "CatalogTestSupport.h"
#include "kvtnumbers.h"

namespace {

namespace fs = std::filesystem;
using cattest::CatalogTest;

// Adds no state to CatalogTest: folder_, scratch_, catalog_ and dm_ come from there, as do the
// helpers. The tests use ok() for statements that have to succeed and run() where the outcome's
// code or tokens are compared.
class KvtDdl : public CatalogTest {};

TEST_F(KvtDdl, TableSpacesAndBufferPoolsAreMadeForReal) {
    ok("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1a', 'sms1b') EXTENTSIZE 8");
    EXPECT_TRUE(fs::is_directory(folder_ + "/sms1a"));
    EXPECT_TRUE(fs::is_directory(folder_ + "/sms1b"));
    ok("CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1.dat' 256)");
    EXPECT_TRUE(fs::is_regular_file(folder_ + "/dms1.dat"));
    // With no PAGESIZE given the page is 4096 bytes, so 256 pages make a file of 1,048,576 bytes,
    // there in full as soon as the statement returns.
    EXPECT_EQ(fs::file_size(folder_ + "/dms1.dat"), 256u * 4096);
    ok("CREATE BUFFERPOOL BP8 SIZE 100 PAGESIZE 8K");
    ok("CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('big') PAGESIZE 8K BUFFERPOOL BP8");
    // A row of up to 6000 bytes cannot fit a 4096-byte page, so this succeeds only if the 8K page
    // size really reached the table space.
    ok("CREATE TABLE T8 (A VARCHAR(6000)) IN BIG");
    EXPECT_EQ(run("CREATE TABLESPACE MIX PAGESIZE 8K MANAGED BY SYSTEM USING ('mix') BUFFERPOOL KVTDEFAULTBP").code,
              KVT_STORE_PAGESIZE_MISMATCH);
    // The page size has to be compared with the buffer pool's before a container is made, or the
    // refused statement would leave its folder behind.
    EXPECT_FALSE(fs::exists(folder_ + "/mix"));
    // The name alone decides: a different SIZE does not make this another buffer pool.
    EXPECT_EQ(run("CREATE BUFFERPOOL BP8 SIZE 10 PAGESIZE 8K").code, KVT_STORE_EXISTS);
    ok("CREATE TABLE T1 (A INTEGER) IN DMS1");
    // Reopening here makes the drop below find T1 in DMS1 from what was stored, not from what the
    // earlier statements left in memory.
    restart();
    EXPECT_EQ(run("DROP TABLESPACE DMS1").code, KVT_STORE_TABLESPACE_IN_USE);
    ok("DROP TABLE T1");
    ok("DROP TABLESPACE DMS1");
    EXPECT_FALSE(fs::exists(folder_ + "/dms1.dat"));
    ok("DROP TABLESPACE SMS1");
    EXPECT_FALSE(fs::exists(folder_ + "/sms1a"));
    EXPECT_EQ(run("DROP TABLESPACE SMS1").code, KVT_STORE_NOT_FOUND);
    // The catalog's own table space exists, so the answer is that it is in use, not that it was
    // not found.
    EXPECT_EQ(run("DROP TABLESPACE SYSCATSPACE").code, KVT_STORE_TABLESPACE_IN_USE);
    restart();
    ok("CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1.dat' 128)");
}

TEST_F(KvtDdl, ContainerPathsOutsideTheRuleAreRefusedWithNothingMade) {
    const std::string outside = scratch_.folder("outside");
    fs::create_directory_symlink(outside, folder_ + "/link");
    // "a/../../escape" goes into a, back to the database folder and then above it, ending where
    // "../escape" does. "link/inner" has no ".." at all: it leaves the folder only once the
    // symbolic link is followed.
    const struct {
        const char* path;
    } cases[] = {{"../escape"}, {"a/../../escape"}, {"link/inner"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const cattest::Outcome o = run(std::string("CREATE TABLESPACE P1 MANAGED BY SYSTEM USING ('") + c.path + "')");
        EXPECT_EQ(o.code, KVT_STORE_BAD_PATH);
        // An ASSERT, because tokens[0] on the next lines must not be read from an empty vector.
        ASSERT_FALSE(o.tokens.empty());
        EXPECT_EQ(o.tokens[0], c.path);
    }
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(fs::path(scratch_.path()) / "escape"));
    // An absolute path under a folder of the instance owner's (the test's user).
    ok("CREATE TABLESPACE P1 MANAGED BY SYSTEM USING ('" + outside + "/p1')");
    // P1 is also the name the three refused statements asked for, so this success shows that none
    // of them kept it.
    EXPECT_TRUE(fs::is_directory(outside + "/p1"));
}

// T is made first because many of the cases name it, and it also makes the schema TESTER non-empty
// for the DROP SCHEMA case. Each case is checked for its code and first token; the state of the
// catalog is checked once, after all of them.
TEST_F(KvtDdl, WhatThePageStoreDoesNotDoChangesNothing) {
    ok("CREATE TABLE T (A INTEGER, B VARCHAR(10))");
    const struct {
        const char* statement;
        int32_t code;
        // The first token of the answer: the kind of statement or clause for most unsupported
        // ones, the column for a DATALINK, and the name with its default schema for a table. W is
        // refused because 3000 + 2000 bytes exceed a 4096-byte page.
        const char* token;
    } cases[] = {
        {"CREATE VIEW V AS SELECT A FROM T", KVT_STORE_NOT_SUPPORTED, "CREATE VIEW"},
        {"CREATE TRIGGER TR AFTER INSERT ON T FOR EACH ROW MODE KVTSQL VALUES (1)", KVT_STORE_NOT_SUPPORTED, "CREATE TRIGGER"},
        {"CREATE DISTINCT TYPE MONEY AS DECIMAL(9,2) WITH COMPARISONS", KVT_STORE_NOT_SUPPORTED, "CREATE TYPE"},
        {"CREATE PROCEDURE P1 (IN X INTEGER) LANGUAGE C EXTERNAL NAME 'lib!p1'", KVT_STORE_NOT_SUPPORTED,
         "CREATE PROCEDURE"},
        {"CREATE FUNCTION F1 (X INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN X + 1", KVT_STORE_NOT_SUPPORTED,
         "CREATE FUNCTION"},
        {"RECREATE VIEW V RESOLVE CONSERVATIVE", KVT_STORE_NOT_SUPPORTED, "RECREATE VIEW"},
        {"GRANT SELECT ON T TO USER SOMEONE", KVT_STORE_NOT_SUPPORTED, "GRANT"},
        {"REVOKE SELECT ON T FROM USER SOMEONE", KVT_STORE_NOT_SUPPORTED, "REVOKE"},
        {"CREATE TABLE F (A INTEGER, FOREIGN KEY (A) REFERENCES T)", KVT_STORE_NOT_SUPPORTED, "FOREIGN KEY"},
        {"CREATE TABLE C (A INTEGER, CHECK (A > 0))", KVT_STORE_NOT_SUPPORTED, "CHECK"},
        {"CREATE TABLE L (A INTEGER, DOC DATALINK)", KVT_STORE_NOT_SUPPORTED, "DOC"},
        {"CREATE TABLE L (A INTEGER, NOTE DATALINK LINKTYPE URL NO LINK CONTROL)", KVT_STORE_NOT_SUPPORTED, "NOTE"},
        {"CREATE TABEL X (A INTEGER)", KVT_PARSE_SYNTAX, "TABEL"},
        {"CREATE TABLE T (A INTEGER)", KVT_STORE_EXISTS, "TESTER.T"},
        {"CREATE TABLE D (A INTEGER, A INTEGER)", KVT_STORE_COLUMN_EXISTS, "A"},
        {"CREATE TABLE SYSCAT.MINE (A INTEGER)", KVT_STORE_CATALOG_READ_ONLY, "SYSCAT"},
        {"CREATE TABLE W (A VARCHAR(3000), B VARCHAR(2000))", KVT_STORE_ROW_TOO_WIDE, "TESTER.W"},
        {"DROP TABLE NOSUCH", KVT_STORE_NOT_FOUND, "TESTER.NOSUCH"},
        {"COMMENT ON TABLE NOSUCH IS 'x'", KVT_STORE_NOT_FOUND, "TESTER.NOSUCH"},
        {"COMMENT ON COLUMN T.NOSUCH IS 'x'", KVT_STORE_COLUMN_NOT_FOUND, "NOSUCH"},
        {"RENAME TABLE NOSUCH TO OTHER", KVT_STORE_NOT_FOUND, "TESTER.NOSUCH"},
        {"CREATE TABLE X (A INTEGER) IN NOSPACE", KVT_STORE_NOT_FOUND, "NOSPACE"},
        {"DROP SCHEMA NOSCHEMA RESTRICT", KVT_STORE_NOT_FOUND, "NOSCHEMA"},
        {"DROP SCHEMA TESTER RESTRICT", KVT_STORE_SCHEMA_NOT_EMPTY, "TESTER"},
    };
    // Refused after its object and first rows were written: none of them stays.
    const std::string longDefault =
        "CREATE TABLE LATE (A INTEGER, B VARCHAR(300) WITH DEFAULT '" + std::string(300, 'x') + "')";
    // Run apart from the cases since its statement is built at run time; LATE is looked up below
    // with the other refused names.
    EXPECT_EQ(run(longDefault).code, KVT_STORE_TOO_LONG);
    uint16_t pool = 0, table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const cattest::Outcome o = run(c.statement);
        EXPECT_EQ(o.code, c.code);
        ASSERT_FALSE(o.tokens.empty());
        EXPECT_EQ(o.tokens[0], c.token);
    }
    for (const char* name : {"F", "C", "L", "D", "W", "X", "MINE", "LATE"})
        EXPECT_FALSE(find("TESTER", name, &pool, &table)) << name;
    std::string faults;
    // The check takes a plain function and a context pointer, so the lambda captures nothing and
    // reaches faults through the context. The collected text is printed only if the count is not
    // 0.
    auto report = [](void* context, const char* fault) { *static_cast<std::string*>(context) += std::string(fault) + "\n"; };
    EXPECT_EQ(kvtCatalogCheck(dm_, catalog_, report, &faults), 0) << faults;
    restart();
    ASSERT_TRUE(find("TESTER", "T", &pool, &table));
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(cattest::agent(0), pool, table, 0, 8, &tcb), 0);
    // Still two columns: the refused CREATE TABLE T (A INTEGER) did not replace the definition, in
    // the stored form either.
    EXPECT_EQ(tcb->columnCount, 2);
    sqldUnfixTCB(cattest::agent(0), tcb);
}

TEST_F(KvtDdl, CommentsRenamesSchemasAndGeneratedColumns) {
    // No CREATE SCHEMA comes first, so making the table also makes APP, which the later DROP
    // SCHEMA needs. The default of NOTE is the text it's; DROP TABLE X, whose quote and semicolon
    // must stay part of the literal.
    ok("CREATE TABLE APP.ORDERS (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 100, INCREMENT BY 5), "
       "QTY INTEGER WITH DEFAULT 1, NOTE VARCHAR(20) WITH DEFAULT 'it''s; DROP TABLE X', "
       "TWICE INTEGER GENERATED ALWAYS AS (QTY * 2))");
    ok("COMMENT ON TABLE APP.ORDERS IS 'the orders'");
    ok("COMMENT ON COLUMN APP.ORDERS.QTY IS 'how many'");
    // The new name carries no schema and the table stays in APP; it does not move to the user's
    // default schema.
    ok("RENAME TABLE APP.ORDERS TO ORDERS2");
    // Renaming a table to its present name counts as a name already taken.
    EXPECT_EQ(run("RENAME TABLE APP.ORDERS2 TO ORDERS2").code, KVT_STORE_EXISTS);
    restart();
    uint16_t pool = 0, table = 0;
    EXPECT_FALSE(find("APP", "ORDERS", &pool, &table));
    ASSERT_TRUE(find("APP", "ORDERS2", &pool, &table));
    EXPECT_EQ(run("DROP SCHEMA APP RESTRICT").code, KVT_STORE_SCHEMA_NOT_EMPTY);
    ok("DROP TABLE APP.ORDERS2");
    ok("DROP SCHEMA APP RESTRICT");
    EXPECT_EQ(run("DROP SCHEMA APP RESTRICT").code, KVT_STORE_NOT_FOUND);
    ok("CREATE SCHEMA APP");
    EXPECT_EQ(run("CREATE SCHEMA APP").code, KVT_STORE_EXISTS);
}

TEST_F(KvtDdl, TheDefaultSchemaIsTheUsersAuthorizationIdUpperCased) {
    sqlca ca{};
    // Calls the catalog directly to pass another user than the one whose default schema, TESTER,
    // shows in the other tests.
    ASSERT_EQ(kvtCatalogExecute(catalog_, "someone", "CREATE TABLE MINE (A INTEGER)", &ca), 0);
    uint16_t pool = 0, table = 0;
    EXPECT_TRUE(find("SOMEONE", "MINE", &pool, &table));
}

TEST_F(KvtDdl, ABufferPoolIsDroppedOnceNoTableSpaceUsesIt) {
    ok("CREATE BUFFERPOOL BP8 SIZE 100 PAGESIZE 8K");
    ok("CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('big') PAGESIZE 8K BUFFERPOOL BP8");
    const auto inUse = run("DROP BUFFERPOOL BP8");
    EXPECT_EQ(inUse.code, KVT_STORE_SCHEMA_NOT_EMPTY);
    // The pool comes first, then the table space that still uses it, so a caller can tell what has
    // to be dropped before.
    EXPECT_EQ(inUse.tokens, (std::vector<std::string>{"BP8", "BIG"}));
    EXPECT_EQ(run("DROP BUFFERPOOL KVTDEFAULTBP").code, KVT_STORE_SCHEMA_NOT_EMPTY);
    EXPECT_EQ(run("DROP BUFFERPOOL NOSUCH").code, KVT_STORE_NOT_FOUND);
    ok("DROP TABLESPACE BIG");
    ok("DROP BUFFERPOOL BP8");
    restart();
    // Reopened without BP8, the catalog must refuse a table space that names it.
    EXPECT_EQ(run("CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('big') PAGESIZE 8K BUFFERPOOL BP8").code,
              KVT_STORE_NOT_FOUND);
    // Gone from bufpool.bpf too: the name serves again.
    ok("CREATE BUFFERPOOL BP8 SIZE 50 PAGESIZE 8K");
    ok("CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('big') PAGESIZE 8K BUFFERPOOL BP8");
    ok("CREATE TABLE T8 (A VARCHAR(6000)) IN BIG");
}

}  // namespace
