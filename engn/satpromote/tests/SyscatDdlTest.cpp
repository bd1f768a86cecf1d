// The definition statements of the product's own servers on SRCSRV, on
// both stores (label controldb): the script of its tables and views, each
// object and table space written once per promotion, and the script run
// into a fresh database whose catalog then matches the source's.
#include <filesystem>
#include <sstream>

#include "ObjectDdlTesting.h"
#include "kvtfault.h"
#include "sqle.h"
#include "sqllexcheck.h"

namespace {

using satpromotetest::ObjectDdlTest;

// Every test below begins with a source server SRCSRV that has been made and put in use; the base
// class's SetUp runs before either step.
class SyscatDdl : public ObjectDdlTest {
protected:
    void SetUp() override {
        ObjectDdlTest::SetUp();
        make({"SRCSRV"});
        use("SRCSRV");
    }
};

// Six requests go into one script, and the last two repeat ORDERS and CUSTOMERS. A repeat must
// still return 0 with NO_ERR but write nothing, which is what the counts of exactly one further
// down prove.
TEST_F(SyscatDdl, WritesEachTableAndTableSpaceOnce) {
    // ORDERS shares CUSTOMERS's table space; PRICES lies in the server's own
    // USERSPACE1, which no statement makes (-1 of the table-space step
    // counts as success, its "IMP_TS" left standing).
    const struct {
        const char* table;
        int result;
        const char* code;
    } objects[] = {{"CUSTOMERS", 0, "NO_ERR"}, {"ORDERS", 0, "NO_ERR"}, {"PRICES", 0, "IMP_TS"},
                   {"EASTORDERS", 0, "NO_ERR"}, {"ORDERS", 0, "NO_ERR"},   {"CUSTOMERS", 0, "NO_ERR"}};
    for (const auto& o : objects) {
        // On a mismatch the message carries the SQLCODE, the SQLSTATE and the message tokens. Both
        // character fields are cut by an explicit length, because an sqlca does not end them with
        // a zero.
        EXPECT_EQ(generate("SRCSRV", "SQL08015", "ADM", o.table), o.result) << o.table << " " << ca.sqlcode << " " << std::string(ca.sqlstate, 5) << " " << std::string(ca.sqlerrmc, ca.sqlerrml);
        EXPECT_EQ(code.view(), o.code) << o.table;
    }
    const std::string text = script();
    EXPECT_EQ(zqtest::sqlLexicalProblem(text), "") << text;
    EXPECT_EQ(occurrences(text, "CREATE TABLESPACE \"TS_DATA\" IN NODEGROUP"), 1u) << text;
    // ORDERS's index table space too, before its CREATE TABLE, once.
    EXPECT_EQ(occurrences(text, "CREATE TABLESPACE \"TS_INDEX\" IN NODEGROUP"), 1u) << text;
    // The total of 2 is TS_DATA and TS_INDEX together, so it also rules out a statement for the
    // USERSPACE1 of PRICES.
    EXPECT_EQ(occurrences(text, "CREATE TABLESPACE"), 2u) << text;
    // A table space has to exist before a table can name it. A text that is not found gives npos,
    // the largest value, so the counts around this line are what show that both statements are
    // present.
    EXPECT_LT(text.find("CREATE TABLESPACE \"TS_INDEX\""), text.find("CREATE TABLE \"ADM\".\"ORDERS\""));
    for (const char* table : {"CUSTOMERS", "ORDERS", "PRICES"}) {
        // The newline in front and the parenthesis behind tie the match to the start of a whole
        // statement, so a table named inside another statement is not counted.
        EXPECT_EQ(occurrences(text, std::string("\nCREATE TABLE \"ADM\".\"") + table + "\" ("), 1u) << table;
        EXPECT_EQ(occurrences(text, std::string("ALTER TABLE \"ADM\".\"") + table + "\" VOLATILE;"), 1u) << table;
    }
    // The view's text is written as it was defined, with its semicolon on a line of its own;
    // statementsOf below relies on a line that ends that way.
    EXPECT_EQ(occurrences(text, "CREATE VIEW ADM.EASTORDERS AS SELECT ID, CUSTOMER, AMOUNT FROM ADM.ORDERS WHERE REGION = 'EAST'\n;\n"), 1u);
    EXPECT_NE(text.find("\nCREATE TABLE \"ADM\".\"PRICES\" (\"ITEM\" VARCHAR(18) NOT NULL,\"PRICE\" DECIMAL(9,2) NOT NULL "
                        "WITH DEFAULT 0,\"CURRENCY\" CHAR(3) NOT NULL WITH DEFAULT 'EUR', PRIMARY KEY(\"ITEM\")) IN "
                        "\"USERSPACE1\";\n"),
              std::string::npos) << text;
    // One key column ascends and the other descends, so a generator that lost or fixed the
    // direction would fail here.
    EXPECT_NE(text.find("CREATE INDEX \"ADM\".\"XORD\" ON \"ADM\".\"ORDERS\" (\"CUSTOMER\" ASC,\"ID\" DESC);\n"),
              std::string::npos);
    // The processed-object list: each object once, and the index table space.
    ASSERT_NE(m_processed, nullptr);
    // CUSTOMERS, ORDERS, PRICES and EASTORDERS make four, and TS_INDEX is the fifth. The two
    // repeated requests add no entry, and TS_DATA has none of its own.
    EXPECT_EQ(m_processed->count, 5);
}

// The list is what suppresses repeats, so with none given the single request must write its table
// in full.
TEST_F(SyscatDdl, ACallWithoutAProcessedListWritesAsForAnEmptyOne) {
    start();
    // This test calls the generator directly, so it sets the step code and clears the sqlca itself
    // beforehand.
    code.set("NO_ERR");
    ca = satpromote::cleanSqlca();
    EXPECT_EQ(satpromote::generateObjectDdl(nullptr, "SRCSRV", "SQL08015", "ADM", "ORDERS", 3, &m_script, code, ca), 0);
    EXPECT_EQ(code.view(), "NO_ERR");
    EXPECT_EQ(occurrences(script(), "\nCREATE TABLE \"ADM\".\"ORDERS\" ("), 1u) << script();
}

// Tags are matched more finely than by a range: SQL0502 and SQL0599 lie between SQL0201 and
// SQL0601, which both write the statement, yet they end with 700 and PTS001.
TEST_F(SyscatDdl, DispatchesTheTableSpaceStatementByTag) {
    const struct {
        const char* tag;
        const char* space;
        int result;
        const char* code;
    } cases[] = {
        {"SQL0201", "TS_DATA", 0, "NO_ERR"},   {"SQL0601", "TS_DATA", 0, "NO_ERR"},
        {"SQL0701", "TS_DATA", 0, "NO_ERR"},   {"TXX0101", "TS_DATA", 0, "NO_ERR"},
        {"SQL08015", "USERSPACE1", -1, "IMP_TS"}, {"SQL0502", "TS_DATA", 700, "PTS001"},
        {"SQL0599", "TS_DATA", 700, "PTS001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Script, step code and sqlca are new for each case, so no result can be left over from
        // the case before.
        satpromote::PromoteScript out;
        ASSERT_TRUE(out.create(8192));
        satpromote::StepCode step;
        sqlca sca = satpromote::cleanSqlca();
        EXPECT_EQ(satpromote::ddl::generateTableSpaceDdl("SRCSRV", c.tag, "ADM", "ORDERS", c.space, nullptr, out, step, sca),
                  c.result);
        EXPECT_EQ(step.view(), c.code);
        // One comparison covers both outcomes: a case with result 0 must begin with the statement,
        // and a case with -1 or 700 must not.
        EXPECT_EQ(out.text().starts_with("CREATE TABLESPACE \"TS_DATA\""), c.result == 0) << out.text();
    }
}

TEST_F(SyscatDdl, EndsWithTheCodeOfAFailedAllocationAndReleasesItsLists) {
    // The first allocation is the table list.
    start();
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(generate("SRCSRV", "SQL08015", "ADM", "ORDERS"), 600);
    EXPECT_EQ(code.view(), "21ATBL");
    EXPECT_EQ(script(), "");
    // The fault is disarmed straight after the call under test, here and in the loop, so that the
    // checks and the next set-up do not run into it.
    kvtFaultReset();
    // Every later allocation in turn: success, or a failure with a code;
    // what was written is whole statements (asan sees any list left behind).
    int failures = 0;
    // The loop starts at 2 because the first allocation was tested above. Once n exceeds the
    // number of allocations a call makes, the fault is never reached and the call simply succeeds,
    // so a result of 0 is accepted.
    for (unsigned n = 2; n < 40; ++n) {
        SCOPED_TRACE(n);
        restart();
        kvtFaultFailAllocation(n, nullptr, 0);
        const int rc = generate("SRCSRV", "SQL08015", "ADM", "ORDERS");
        kvtFaultReset();
        if (rc != 0) {
            ++failures;
            EXPECT_NE(code.view(), "NO_ERR");
        }
        EXPECT_EQ(zqtest::sqlLexicalProblem(script()), "") << script();
    }
    // Without this check the loop would also pass if no injected fault ever reached the generator.
    EXPECT_GT(failures, 0);
}

TEST_F(SyscatDdl, RefusesAStatementLongerThanTheOutputText) {
    std::string columns = "ID INTEGER NOT NULL";
    // Each round adds 38 characters and the digits of c. The 250 rounds give 9500 + 640 = 10140,
    // and with the ID column the list is 10159 characters long before the generator adds any
    // quotes.
    for (int c = 0; c < 250; ++c) columns += ", COLUMN_WITH_A_LONG_NAME_" + std::to_string(c) + " VARCHAR(10)";
    runOn("SRCSRV", {"CREATE TABLE ADM.WIDE (" + columns + ")"});
    use("SRCSRV");
    EXPECT_EQ(generate("SRCSRV", "SQL08015", "ADM", "WIDE"), 500);
    EXPECT_EQ(code.view(), "21LO00");
    // The refused statement must leave no truncated beginning in the script.
    EXPECT_EQ(occurrences(script(), "CREATE TABLE"), 0u);
}

// The statements of a script: each up to a line that ends in ";".
std::vector<std::string> statementsOf(const std::string& script) {
    std::vector<std::string> out;
    std::string statement;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines are dropped only between statements; one inside a statement is kept, since
        // it may belong to a view's text.
        if (line.empty() && statement.empty()) continue;
        statement += (statement.empty() ? "" : "\n") + line;
        // Only a semicolon at the end of a line closes a statement, so one in the middle of a line
        // does not split it. No line inside a statement may end in one.
        if (!line.empty() && line.back() == ';') {
            // The semicolon is a separator of the script and not part of the SQL. For the view,
            // whose semicolon has its own line, the statement keeps the newline before it.
            statement.pop_back();
            out.push_back(statement);
            statement.clear();
        }
    }
    return out;
}

// The strongest check of the script: it is run elsewhere, and the catalog rows of both databases
// are compared query by query.
TEST_F(SyscatDdl, RecreatesTheTablesInAFreshDatabase) {
    // ORDERS comes before EASTORDERS because the view selects from it, and the script is replayed
    // in the order it was written.
    for (const char* table : {"CUSTOMERS", "ORDERS", "PRICES", "EASTORDERS"})
        ASSERT_EQ(generate("SRCSRV", "SQL08015", "ADM", table), 0) << table << " " << code.view();
    // The satellite: a new database of the store. Its containers go to a
    // folder of its own.
    std::string text = script();
    const std::string source = m_servers->folder("SRCSRV"), satellite = m_servers->folder("SATDB");
    std::filesystem::create_directories(satellite);
    // The search goes on behind the inserted path, so the loop ends even if the new folder's name
    // contained the old one.
    for (size_t at = text.find(source); at != std::string::npos; at = text.find(source, at + satellite.size()))
        text.replace(at, source.size(), satellite);
    sqlca created{};
    sqlecrea("SATDB", "SATDB", nullptr, nullptr, nullptr, 0, nullptr, &created);
    ASSERT_EQ(created.sqlcode, 0);
    runOn("SATDB", statementsOf(text));
    m_pair.reset();
    const std::string tables = "TABSCHEMA = 'ADM' AND TABNAME IN ('CUSTOMERS', 'ORDERS', 'PRICES', 'EASTORDERS')";
    // Every query has an ORDER BY, as rows are compared as text. Primary key indexes are compared
    // without their names, which the database generates when the key is declared without one.
    // Container names are left out too, since the folders differ.
    const std::string queries[] = {
        "SELECT TABNAME, TYPE, TBSPACE, INDEX_TBSPACE, LONG_TBSPACE, COLCOUNT, KEYCOLUMNS, DATACAPTURE FROM SYSCAT.TABLES "
        "WHERE " + tables + " ORDER BY TABNAME",
        "SELECT TABNAME, COLNAME, COLNO, TYPENAME, LENGTH, SCALE, \"DEFAULT\", NULLS, KEYSEQ, CODEPAGE FROM SYSCAT.COLUMNS "
        "WHERE " + tables + " ORDER BY TABNAME, COLNO",
        "SELECT INDSCHEMA, INDNAME, TABNAME, COLNAMES, UNIQUERULE FROM SYSCAT.INDEXES WHERE " + tables +
            " AND UNIQUERULE <> 'P' ORDER BY INDNAME",
        "SELECT TABNAME, COLNAMES FROM SYSCAT.INDEXES WHERE " + tables + " AND UNIQUERULE = 'P' ORDER BY TABNAME",
        "SELECT TBSPACE, TBSPACETYPE, DATATYPE, EXTENTSIZE, PREFETCHSIZE, OVERHEAD, TRANSFERRATE, NGNAME FROM "
        "SYSCAT.TABLESPACES WHERE TBSPACE IN ('TS_DATA', 'TS_INDEX') ORDER BY TBSPACE",
        "SELECT T.TBSPACE, C.TYPE, C.TOTAL_PAGES FROM SYSCAT.CONTAINERS C, SYSCAT.TABLESPACES T WHERE C.TBSPACEID = "
        "T.TBSPACEID AND T.TBSPACE IN ('TS_DATA', 'TS_INDEX') ORDER BY T.TBSPACE",
    };
    for (const std::string& query : queries) {
        const std::string rows = rowsOn("SRCSRV", query);
        // Two empty results would compare equal, so the source must return rows first.
        EXPECT_NE(rows, "") << query;
        EXPECT_EQ(rowsOn("SATDB", query), rows) << query;
    }
    // The expected rows are fixed and not read from the source, because the script itself adds
    // ALTER TABLE ... VOLATILE to each table. TYPE = 'T' leaves out the view.
    EXPECT_EQ(rowsOn("SATDB", "SELECT TABNAME, VOLATILE FROM SYSCAT.TABLES WHERE " + tables + " AND TYPE = 'T' ORDER BY TABNAME"),
              "CUSTOMERS|C\nORDERS|C\nPRICES|C\n");
}

}  // namespace
