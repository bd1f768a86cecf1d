// The SQL store's first look at a client's text: its class, the tables it
// writes and a second statement after a ';', read as each back end splits
// the text (quotes, comments, PostgreSQL's escape and dollar strings).
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "statementclass.h"
#include "storestatementclasscheck.h"
#include "targetpaths.h"

namespace {

using namespace kvt::sqlfront;

// Runs fixed texts, then a fuzz corpus, through the statement classifier and the rewriting that
// follows it. Each row here pairs a text with the class, the stacked flag and the written tables
// expected of it; expectCases checks rows for one store, with writesOf flattening the targets to a
// string. Texts that both stores read alike share one table, while those that depend on quoting or
// comments have a table per store. The later tests cover token offsets, the text sent to each back
// end, and agreement with a reference scan.
struct ClassCase {
    const char* text;
    StatementClass kind;
    bool stacked;
    const char* writes;  // "schema.name" joined by ' '
};

// Targets keep the order in which the classifier lists them. One without a schema shows as ".T",
// with the dot kept, and no targets give the empty string that most rows expect.
std::string writesOf(const ClassifiedStatement& c) {
    std::string out;
    for (const WriteTarget& w : c.writes) out += (out.empty() ? "" : " ") + w.schema + "." + w.name;
    return out;
}

// The checks are EXPECT, not ASSERT, so one wrong row does not hide those after it; the text is
// printed to tell which row failed.
void expectCases(StoreKind store, std::initializer_list<ClassCase> cases) {
    for (const ClassCase& c : cases) {
        const ClassifiedStatement got = classifyStatement(c.text, store);
        EXPECT_EQ(got.kind, c.kind) << c.text;
        EXPECT_EQ(got.stacked, c.stacked) << c.text;
        EXPECT_EQ(writesOf(got), c.writes) << c.text;
    }
}

// Ordinary names are folded to upper case and delimited ones are kept, so syscat.columns is
// expected as SYSCAT.COLUMNS but "SysCat"."t" as SysCat.t. Of a name in three parts the last two
// count: DB.S.T gives S.T. Leading comments and blanks do not affect the class, and a text of
// nothing else is Empty.
TEST(SqlFrontExecClass, StatementsOfEachClassOnBothStores) {
    for (StoreKind store : {StoreKind::SQLite, StoreKind::PostgreSQL})
        expectCases(store, {
                               {"CREATE TABLE T (A INT)", StatementClass::Definition, false, ""},
                               {"  create table t (a int);  ", StatementClass::Definition, false, ""},
                               {"SET INTEGRITY FOR T OFF", StatementClass::Definition, false, ""},
                               {"SET SCHEMA ADM", StatementClass::Other, false, ""},
                               {"-- note\nSELECT 1", StatementClass::Passthrough, false, ""},
                               {"(SELECT 1) UNION (SELECT 2)", StatementClass::Passthrough, false, ""},
                               {"COMMIT WORK", StatementClass::EndUnitOfWork, false, ""},
                               {"VACUUM", StatementClass::Other, false, ""},
                               {"  /* nothing */ ", StatementClass::Empty, false, ""},
                               {"SELECT 1; DELETE FROM T", StatementClass::Passthrough, true, ".T"},
                               {"SELECT ';' FROM T -- ; DELETE FROM U", StatementClass::Passthrough, false, ""},
                               {"SELECT \"a;b\" FROM T /* ; */", StatementClass::Passthrough, false, ""},
                               {"SELECT 1 ; ", StatementClass::Passthrough, false, ""},
                               {"SELECT 1 ; ;", StatementClass::Passthrough, true, ""},
                               {"INSERT INTO SYSCAT.TABLES VALUES (1)", StatementClass::Passthrough, false,
                                "SYSCAT.TABLES"},
                               {"update syscat.columns set a = 1", StatementClass::Passthrough, false, "SYSCAT.COLUMNS"},
                               {"DELETE FROM \"SysCat\".\"t\"", StatementClass::Passthrough, false, "SysCat.t"},
                               {"WITH X AS (SELECT 1) DELETE FROM DB.S.T", StatementClass::Passthrough, false, "S.T"},
                               {"SELECT 'DELETE FROM SYSCAT.TABLES'", StatementClass::Passthrough, false, ""},
                               {"CREATE TRIGGER T AFTER INSERT ON X FOR EACH ROW BEGIN ATOMIC INSERT INTO L VALUES "
                                "(CASE WHEN 1 = 1 THEN 1 END); DELETE FROM M; END",
                                StatementClass::Definition, false, ".ON .L .M"},
                               {"CREATE TRIGGER T AFTER INSERT ON X FOR EACH ROW BEGIN ATOMIC DELETE FROM M; END; "
                                "DROP TABLE X",
                                StatementClass::Definition, true, ".ON .M"},
                               {"SELECT BEGIN ATOMIC FROM T; DELETE FROM U; END", StatementClass::Passthrough, true, ".U"},
                           });
}

TEST(SqlFrontExecClass, EachStoreReadsItsOwnQuotesAndComments) {
    // SQLite: [name] and `name` are names; a block comment ends at the first */.
    expectCases(StoreKind::SQLite, {
                                       {"DELETE FROM [SYSCAT].[TABLES]", StatementClass::Passthrough, false, "SYSCAT.TABLES"},
                                       {"DELETE FROM `SYSCAT`.T", StatementClass::Passthrough, false, "SYSCAT.T"},
                                       {"INSERT OR REPLACE INTO S.T VALUES (1)", StatementClass::Passthrough, false, "S.T"},
                                       {"SELECT 1 /* /* */ ; SELECT 2 */", StatementClass::Passthrough, true, ""},
                                       {"SELECT E'\\'; SELECT 2'", StatementClass::Passthrough, true, ""},
                                   });
    // PostgreSQL: comments nest, E'...' takes backslash escapes, $tag$...$tag$ is a string.
    expectCases(StoreKind::PostgreSQL,
                {
                    {"SELECT 1 /* /* */ ; SELECT 2 */", StatementClass::Passthrough, false, ""},
                    {"SELECT E'\\'; SELECT 2'", StatementClass::Passthrough, false, ""},
                    {"SELECT $$; DELETE FROM SYSCAT.TABLES$$", StatementClass::Passthrough, false, ""},
                    {"SELECT $q$ ; $q$, $1 FROM T", StatementClass::Passthrough, false, ""},
                    {"TRUNCATE TABLE ONLY syscat.tables", StatementClass::Other, false, "SYSCAT.TABLES"},
                    {"DELETE FROM [SYSCAT].T", StatementClass::Passthrough, false, ""},
                });
}

TEST(SqlFrontExecClass, OffsetsPointAtTheTokens) {
    const std::string text = "  SELECT 1;\n  DELETE FROM ADM.T";
    const ClassifiedStatement c = classifyStatement(text, StoreKind::SQLite);
    // Counted from the start of the text, with the two leading blanks included.
    EXPECT_EQ(c.firstAt, 2u);
    EXPECT_EQ(c.firstWord, "SELECT");
    // ASSERT, because stackedAt means something only for a stacked text.
    ASSERT_TRUE(c.stacked);
    // Points at the first token after the ';', past the line break and blanks: the ';' is at 10
    // and DELETE at 14.
    EXPECT_EQ(text.substr(c.stackedAt, 6), "DELETE");
    ASSERT_EQ(c.writes.size(), 1u);
    // A target's offset is where its qualified name begins, at the schema (26 here) and not at the
    // table.
    EXPECT_EQ(text.substr(c.writes[0].offset, 3), "ADM");
}

// The engine's CHAR(expression), which neither back end reads so, goes to
// the back end as the cast to a character string; its other forms, a
// type, a delimited or qualified name, and anything in a string or a
// comment stay as they are.
TEST(SqlFrontExecClass, CharOfOneArgumentIsWrittenForTheBackend) {
    // What decides is a comma at the call's own level: CHAR(D, ISO) has one and stays, while the
    // comma in CHAR(F(A, B)) belongs to F. Nested calls are each rewritten. The text between the
    // parentheses is copied as written, so a blank before the ')' stays and gives two blanks
    // before AS. A call that is not closed is left alone.
    const struct {
        const char* text;
        const char* sent;
    } cases[] = {
        {"SELECT DATATYPE, CHAR(OVERHEAD), CHAR(TRANSFERRATE) FROM SYSCAT.TABLESPACES WHERE TBSPACE='TS1'",
         "SELECT DATATYPE, CAST(OVERHEAD AS VARCHAR(254)), CAST(TRANSFERRATE AS VARCHAR(254)) FROM SYSCAT.TABLESPACES "
         "WHERE TBSPACE='TS1'"},
        {"select char ( a + (b * 2) ) from t", "select CAST ( a + (b * 2)  AS VARCHAR(254)) from t"},
        {"SELECT CHAR(CHAR(A)) FROM T", "SELECT CAST(CAST(A AS VARCHAR(254)) AS VARCHAR(254)) FROM T"},
        {"INSERT INTO T VALUES (CHAR(1))", "INSERT INTO T VALUES (CAST(1 AS VARCHAR(254)))"},
        {"SELECT CHAR(D, ISO), CHAR(), CHAR FROM T", "SELECT CHAR(D, ISO), CHAR(), CHAR FROM T"},
        {"SELECT CHAR(F(A, B)) FROM T", "SELECT CAST(F(A, B) AS VARCHAR(254)) FROM T"},
        {"SELECT CAST(A AS CHAR(10)), S.CHAR(A), \"CHAR\"(A) FROM T", "SELECT CAST(A AS CHAR(10)), S.CHAR(A), \"CHAR\"(A) FROM T"},
        {"SELECT 'CHAR(A)' -- CHAR(B)\n FROM T", "SELECT 'CHAR(A)' -- CHAR(B)\n FROM T"},
        {"SELECT CHAR(A FROM T", "SELECT CHAR(A FROM T"},
    };
    // The result is the same for both stores. backendQueryText is given no store, only the text
    // and its classification, so the two must come from the same text.
    for (StoreKind store : {StoreKind::SQLite, StoreKind::PostgreSQL})
        for (const auto& c : cases)
            EXPECT_EQ(backendQueryText(c.text, classifyStatement(c.text, store)), c.sent) << c.text;
    // DDL is the executor's, never rewritten.
    const std::string ddl = "CREATE VIEW V AS SELECT CHAR(A) FROM T";
    // A definition records no calls to rewrite, although this text holds CHAR(A) in a place where
    // a query would have it replaced.
    EXPECT_TRUE(classifyStatement(ddl, StoreKind::SQLite).charCalls.empty());
}

// Three engine forms that the back ends spell otherwise, in query and DML
// texts: special registers in two words, hexadecimal literals (a bit
// string on PostgreSQL), and on PostgreSQL delimited names of ordinary
// engine names, which the executor made in the server's lower case (the
// catalog's own DEFAULT and REFERENCES stay upper case). Strings,
// comments and other names stay as they are.
TEST(SqlFrontExecClass, EngineFormsAreSpelledForTheBackend) {
    // The %f of SQLite's strftime gives seconds with their fraction, and 'localtime' matches
    // PostgreSQL's LOCALTIMESTAMP, which is local time as well.
    const std::string sqliteNow = "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')";
    // The two registers' words may be any blanks apart, as in "current  date". Near misses must
    // come through unchanged: X 'AB' with a blank, X'ABC' with an odd count of digits, CURRENT
    // before a word that makes no known register, and literals or names that are not closed. On
    // SQLite a lower-case x'ab' only gains its capital. On PostgreSQL "GROUP" is lowered, while
    // "Mixed" and "a""b" are not ordinary names and keep their form.
    const struct {
        const char* text;
        std::string sqlite, postgres;
    } cases[] = {
        {"INSERT INTO T VALUES (1, CURRENT TIMESTAMP)", "INSERT INTO T VALUES (1, " + sqliteNow + ")",
         "INSERT INTO T VALUES (1, LOCALTIMESTAMP)"},
        {"select current  date, Current Time from t", "select date('now', 'localtime'), time('now', 'localtime') from t",
         "select CURRENT_DATE, LOCALTIME from t"},
        {"UPDATE T SET B = X'00FF' WHERE C = x'ab'", "UPDATE T SET B = X'00FF' WHERE C = X'ab'",
         "UPDATE T SET B = decode('00FF', 'hex') WHERE C = decode('ab', 'hex')"},
        {R"(INSERT INTO "ADM".T ("GROUP", "Mixed", "a""b") VALUES (1, 2, 3))",
         R"(INSERT INTO "ADM".T ("GROUP", "Mixed", "a""b") VALUES (1, 2, 3))",
         R"(INSERT INTO "adm".T ("group", "Mixed", "a""b") VALUES (1, 2, 3))"},
        {R"(SELECT "DEFAULT" FROM SYSCAT."REFERENCES")", R"(SELECT "DEFAULT" FROM SYSCAT."REFERENCES")",
         R"(SELECT "DEFAULT" FROM SYSCAT."REFERENCES")"},
        {"SELECT 'CURRENT DATE', X FROM T -- CURRENT TIME X'00' \"GROUP\"\n",
         "SELECT 'CURRENT DATE', X FROM T -- CURRENT TIME X'00' \"GROUP\"\n",
         "SELECT 'CURRENT DATE', X FROM T -- CURRENT TIME X'00' \"GROUP\"\n"},
        {"SELECT X 'AB', X'ABC', CURRENT OF C, CURRENT TIMEZONE FROM T",
         "SELECT X 'AB', X'ABC', CURRENT OF C, CURRENT TIMEZONE FROM T",
         "SELECT X 'AB', X'ABC', CURRENT OF C, CURRENT TIMEZONE FROM T"},
        {"SELECT CURRENT", "SELECT CURRENT", "SELECT CURRENT"},
        {"SELECT X'AB", "SELECT X'AB", "SELECT X'AB"},
        {R"(SELECT "GROUP)", R"(SELECT "GROUP)", R"(SELECT "GROUP)"},
        {"SELECT \"GR\"\"", "SELECT \"GR\"\"", "SELECT \"GR\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(backendStatementText(c.text, StoreKind::SQLite), c.sqlite) << c.text;
        EXPECT_EQ(backendStatementText(c.text, StoreKind::PostgreSQL), c.postgres) << c.text;
    }
}

TEST(SqlFrontExecClassFuzzCorpus, EveryInputAgreesWithTheReferenceScan) {
    // The totals show that the corpus still reaches the interesting paths; agreement alone would
    // also hold for inputs that do nothing.
    int stacked = 0, writes = 0, calls = 0, inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "storestatementclass")) {
        const StoreStatementClassCheck result = checkStoreStatementClassInput(input.data.data(), input.data.size());
        // An empty failure means that the check found no difference; otherwise it holds what to
        // print.
        EXPECT_EQ(result.failure, "") << input.name;
        stacked += result.stacked;
        writes += result.writes;
        calls += result.charCalls;
        ++inputs;
    }
    // With a missing or thinned corpus the loop would check little or nothing and still pass, so a
    // least number of inputs is asked for.
    EXPECT_GT(inputs, 50);
    EXPECT_GT(stacked, 0);
    EXPECT_GT(writes, 0);
    EXPECT_GT(calls, 0);
}

}  // namespace
