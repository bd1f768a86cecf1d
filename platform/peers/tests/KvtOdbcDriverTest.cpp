// The ODBC driver of page-store databases (libkvtodbc.so) through unixODBC's
// driver manager, as processes: a database made by sqlecrea_api on a
// started test instance, unixODBC's isql with statements on its standard
// input (a table with a unique index and a CLOB, rows selected back by key
// and in full, a duplicate key's 23505), odbcinst listing the data source,
// and a client of the driver manager's own calls (parameters, long values
// in pieces, buffers cut to the byte, a forced connection). The driver
// entries and data sources live in the test's own ODBCSYSINI and ODBCINI.
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "KvtCommandRun.h"
#include "KvtOdbcDriverCli.h"
#include "boundedwait.h"
#include "sqle.h"
#include "sqloenv.h"

namespace {

using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;
namespace fs = std::filesystem;

int32_t create(const char* name) {
    sqlca ca{};
    if (sqlecrea_api(name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca) != 0) return -1;
    return ca.sqlcode;
}

class KvtOdbcDriver : public InstanceTest {
protected:
    void SetUp() override {
        setenv("KVT_DEFAULT_STORE", "page", 1);
        // One pair of data-source files for the process, emptied for each
        // test: the installer library keeps what it found of them.
        static zqtest::ScratchFolder odbcFiles("kvtodbcini");
        m_odbcIni = odbcFiles.file("odbc.ini");
        fs::remove(m_odbcIni);
        fs::remove(odbcFiles.folder("odbcsys") + "/odbcinst.ini");
        setenv("ODBCINI", m_odbcIni.c_str(), 1);
        setenv("ODBCSYSINI", odbcFiles.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        startNode();
        if (HasFatalFailure()) return;
        ASSERT_EQ(create("SAMPLE"), 0);
    }
    virtual void startNode() {
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
    }
    void TearDown() override {
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
    }
    zqtest::KvtTestInstall& install() override { return m_install; }
    std::string folder() const { return m_install.layout().databaseFolder(0, 1); }

    // isql on the data source with the statements on its standard input.
    // `statements` one a line; with `multiLine`, statements that end with ';'
    // and may span lines (isql reads a line in pieces of 9,000 bytes).
    ProgramRun isql(const std::string& statements, const std::vector<std::string>& logOn = {}, bool multiLine = false) {
        const std::string input = m_scratch.write("isql.in", statements);
        std::vector<std::string> args = {"isql", "SAMPLE"};
        args.insert(args.end(), logOn.begin(), logOn.end());
        for (const char* option : {"-b", "-v", "-d|", "-c", "-L200000"}) args.push_back(option);
        if (multiLine) args.push_back("-n");
        win::ChildOptions child;
        if (*ZQ_HOST_PRELOAD)
            child.environment = {{"LD_PRELOAD", ZQ_HOST_PRELOAD},
                                 {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}};
        child.input = win::ChildStream::file(input, O_RDONLY);
        child.output = win::ChildStream::file(m_scratch.file("isql.out"), O_WRONLY | O_CREAT | O_TRUNC);
        child.error = win::ChildStream::file(m_scratch.file("isql.err"), O_WRONLY | O_CREAT | O_TRUNC);
        ProgramRun r;
        int error = 0;
        args[0] = win::findProgram("isql");
        r.pid = win::spawnChild(args, child, error);
        int status = 0;
        if (r.pid > 0 && waitpid(r.pid, &status, 0) == r.pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
        r.output = kvtpeerstest::fileText(m_scratch.file("isql.out"));
        r.errors = kvtpeerstest::fileText(m_scratch.file("isql.err"));
        return r;
    }

    std::string m_odbcIni;
    zqtest::KvtTestInstall m_install{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY, KVT_ODBC_DRIVER, KVT_ODBC_SETUP}};
};

TEST_F(KvtOdbcDriver, IsqlCreatesFillsAndReadsATable) {
    const std::string big(100000, 'x');
    // The long value as literals of 5,000 characters a line: one statement
    // text longer than a frame.
    std::string literal = "'" + big.substr(0, 5000) + "'";
    for (std::size_t at = 5000; at < big.size(); at += 5000) literal += "\n || '" + big.substr(at, 5000) + "'";
    const ProgramRun made = isql(
        "CREATE TABLE T (K INTEGER NOT NULL, NAME VARCHAR(20), DOC CLOB(1M));\n"
        "CREATE UNIQUE INDEX TK ON T (K);\n"
        "INSERT INTO T VALUES (1, 'one', 'first');\n"
        "INSERT INTO T VALUES (2, 'two', NULL);\n"
        "INSERT INTO T VALUES (3, 'three', " + literal + ");\n", {}, true);
    EXPECT_EQ(made.status, 0) << made.output << made.errors;
    const ProgramRun byKey = isql("SELECT K, NAME FROM T WHERE K = 2\n");
    EXPECT_EQ(byKey.status, 0) << byKey.output << byKey.errors;
    EXPECT_EQ(byKey.output, "K|NAME\n2|two\n");
    const ProgramRun all = isql("SELECT K, NAME, DOC FROM T ORDER BY K\n");
    EXPECT_EQ(all.status, 0) << all.errors;
    const std::string expected = "K|NAME|DOC\n1|one|first\n2|two|\n3|three|" + big + "\n";
    EXPECT_TRUE(all.output == expected) << all.output.size() << " bytes, not " << expected.size() << ": "
                                        << all.output.substr(0, 200);
    const ProgramRun duplicate = isql("INSERT INTO T VALUES (2, 'again', NULL)\n");
    EXPECT_NE(duplicate.output.find("[23505]"), std::string::npos) << duplicate.output << duplicate.errors;
    const ProgramRun sources = runPath({win::findProgram("odbcinst"), "-q", "-s"});
    EXPECT_NE(sources.output.find("[SAMPLE]"), std::string::npos) << sources.output << sources.errors;
    const ProgramRun drivers = runPath({win::findProgram("odbcinst"), "-q", "-d"});
    EXPECT_NE(drivers.output.find("[KVT]"), std::string::npos) << drivers.output;
    EXPECT_NE(drivers.output.find("[JQZ KVT ODBC DRIVER]"), std::string::npos) << drivers.output;
    // Every row went through the node's log: the offline check passes once the node let go.
    ASSERT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
    const ProgramRun checked = run("kvteng", {"check", folder()});
    EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
}

// A client of the driver manager: one environment and connection.
class Client {
public:
    Client() {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    ~Client() {
        if (m_stmt) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    SQLRETURN connect(const char* dsn = "SAMPLE") {
        return SQLConnect(m_dbc, (SQLCHAR*)dsn, SQL_NTS, nullptr, 0, nullptr, 0);
    }
    SQLHSTMT stmt() {
        if (!m_stmt) SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
        return m_stmt;
    }
    SQLRETURN exec(const std::string& sql) {
        SQLFreeStmt(stmt(), SQL_CLOSE);
        return SQLExecDirect(stmt(), (SQLCHAR*)sql.c_str(), SQL_NTS);
    }
    // The first diagnostic of a handle: "STATE native".
    static std::string diagnostic(SQLSMALLINT type, SQLHANDLE h) {
        SQLCHAR state[6] = {}, text[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &length))) return "";
        return std::string(reinterpret_cast<char*>(state)) + " " + std::to_string(native);
    }
    std::string stmtDiagnostic() { return diagnostic(SQL_HANDLE_STMT, stmt()); }
    std::string dbcDiagnostic() { return diagnostic(SQL_HANDLE_DBC, m_dbc); }
    // The rows of a query as "a|b" lines.
    std::string rows(const std::string& sql) {
        if (!SQL_SUCCEEDED(exec(sql))) return "error " + stmtDiagnostic();
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt(), &columns);
        std::string out;
        while (SQL_SUCCEEDED(SQLFetch(stmt()))) {
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                char value[256];
                SQLLEN length = 0;
                SQLGetData(stmt(), c, SQL_C_CHAR, value, sizeof value, &length);
                out += (c > 1 ? "|" : "") + (length == SQL_NULL_DATA ? std::string("-") : std::string(value));
            }
            out += "\n";
        }
        return out;
    }
    SQLHDBC dbc() const { return m_dbc; }

private:
    SQLHENV m_env = SQL_NULL_HANDLE;
    SQLHDBC m_dbc = SQL_NULL_HANDLE;
    SQLHSTMT m_stmt = SQL_NULL_HANDLE;
};

// A statement longer than a frame travels in pieces; one longer than the
// node takes is -101 and leaves the connection serving.
TEST_F(KvtOdbcDriver, LongStatementTextsTravelInPieces) {
    Client client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.connect())) << client.dbcDiagnostic();
    ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE TABLE T (K INTEGER NOT NULL, DOC CLOB(1M))"))) << client.stmtDiagnostic();
    struct Case {
        std::size_t characters;
        const char* outcome;
    };
    for (const Case& c : {Case{65530, "ok"}, Case{200000, "ok"}, Case{2100000, "54001 -101"}}) {
        const std::string text = "INSERT INTO T VALUES (" + std::to_string(c.characters) + ", '" +
                                 std::string(c.characters, 'q') + "')";
        const SQLRETURN rc = client.exec(text);
        EXPECT_EQ(SQL_SUCCEEDED(rc) ? std::string("ok") : client.stmtDiagnostic(), c.outcome) << c.characters;
    }
    EXPECT_EQ(client.rows("SELECT K, LENGTH(DOC) FROM T ORDER BY K"), "65530|65530\n200000|200000\n");
}

TEST_F(KvtOdbcDriver, ParametersLongValuesAndBuffersThroughTheDriverManager) {
    Client client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.connect())) << client.dbcDiagnostic();
    ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE TABLE T (K INTEGER NOT NULL, NAME VARCHAR(20), DOC CLOB(1M))")))
        << client.stmtDiagnostic();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(client.dbc(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0)));
    SQLHSTMT s = client.stmt();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(s, (SQLCHAR*)"INSERT INTO T VALUES (?, ?, ?)", SQL_NTS))) << client.stmtDiagnostic();
    SQLSMALLINT count = 0;
    SQLNumParams(s, &count);
    EXPECT_EQ(count, 3);
    SQLINTEGER key = 1;
    char name[21] = "abcdefgh";
    SQLLEN nameLength = SQL_NTS, docLength = SQL_DATA_AT_EXEC;
    int docToken = 3;
    SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr);
    SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, sizeof name, &nameLength);
    SQLBindParameter(s, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 1000000, 0, &docToken, 0, &docLength);
    ASSERT_EQ(SQLExecute(s), SQL_NEED_DATA) << client.stmtDiagnostic();
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLParamData(s, &token), SQL_NEED_DATA);
    EXPECT_EQ(token, &docToken);
    // 150,000 characters in three pieces, each longer than a frame can carry whole.
    std::string doc;
    for (char c : {'a', 'b', 'c'}) {
        const std::string piece(50000, c);
        doc += piece;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLPutData(s, (SQLPOINTER)piece.data(), SQLLEN(piece.size())))) << client.stmtDiagnostic();
    }
    ASSERT_TRUE(SQL_SUCCEEDED(SQLParamData(s, &token))) << client.stmtDiagnostic();
    key = 2;
    docLength = SQL_NULL_DATA;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(s))) << client.stmtDiagnostic();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, client.dbc(), SQL_COMMIT)));
    // A unit rolled back leaves nothing.
    ASSERT_TRUE(SQL_SUCCEEDED(client.exec("INSERT INTO T VALUES (9, 'gone', NULL)")));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, client.dbc(), SQL_ROLLBACK)));
    EXPECT_EQ(client.rows("SELECT K, NAME FROM T ORDER BY K"), "1|abcdefgh\n2|abcdefgh\n");

    // The long value in pieces of 1,000 bytes: 01004 and what is left each time, to the byte.
    ASSERT_TRUE(SQL_SUCCEEDED(client.exec("SELECT DOC, NAME FROM T WHERE K = 1")));
    ASSERT_EQ(SQLFetch(s), SQL_SUCCESS);
    std::string back;
    char piece[1001];
    SQLLEN length = 0;
    SQLRETURN rc;
    while ((rc = SQLGetData(s, 1, SQL_C_CHAR, piece, sizeof piece, &length)) != SQL_NO_DATA) {
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << client.stmtDiagnostic();
        EXPECT_EQ(length, SQLLEN(doc.size() - back.size()));
        if (rc == SQL_SUCCESS_WITH_INFO) EXPECT_EQ(client.stmtDiagnostic(), "01004 0");
        back += piece;
    }
    EXPECT_TRUE(back == doc) << back.size();
    char small[5];
    std::memset(small, 'Z', sizeof small);
    EXPECT_EQ(SQLGetData(s, 2, SQL_C_CHAR, small, 4, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(small[4], 'Z');
    EXPECT_EQ(length, 8);
    EXPECT_EQ(SQLFetchScroll(s, SQL_FETCH_PRIOR, 0), SQL_ERROR);
    EXPECT_EQ(client.stmtDiagnostic(), "HY106 0");
    EXPECT_EQ(SQLFetch(s), SQL_NO_DATA);

    // A parameter of a query, a bound column, an unknown table.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLCloseCursor(s)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(s, (SQLCHAR*)"SELECT NAME FROM T WHERE K = ?", SQL_NTS)));
    SQLBIGINT wanted = 2;
    SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &wanted, 0, nullptr);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(s)));
    SQLCHAR bound[21] = {};
    SQLLEN boundLength = 0;
    SQLBindCol(s, 1, SQL_C_CHAR, bound, sizeof bound, &boundLength);
    ASSERT_EQ(SQLFetch(s), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(bound), "abcdefgh");
    SQLFreeStmt(s, SQL_UNBIND);
    EXPECT_EQ(client.exec("SELECT * FROM NOSUCH"), SQL_ERROR);
    EXPECT_EQ(client.stmtDiagnostic(), "42704 -204");
}

TEST_F(KvtOdbcDriver, ConnectionsEndWhenTheInstanceStopsOrForcesThem) {
    {
        Client client;
        ASSERT_TRUE(SQL_SUCCEEDED(client.connect())) << client.dbcDiagnostic();
        ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE TABLE F (K INTEGER)")));
        sqlca ca{};
        ASSERT_EQ(sqlefrce_api(SQLE_FORCE_ALL, nullptr, 0, &ca), 0);
        EXPECT_EQ(ca.sqlcode, 0);
        EXPECT_EQ(client.exec("SELECT K FROM F"), SQL_ERROR);
        EXPECT_EQ(client.stmtDiagnostic(), "08S01 -1224");
    }
    ASSERT_EQ(run("kvtstop", {"NOMSG", "FORCE"}).status, 0);
    Client client;
    EXPECT_EQ(client.connect(), SQL_ERROR);
    EXPECT_EQ(client.dbcDiagnostic(), "08001 -1032");
    const ProgramRun refused = isql("SELECT 1\n");
    EXPECT_NE(refused.output.find("[08001]"), std::string::npos) << refused.output << refused.errors;
}

// A query time-out sends INTERRUPT: the node ends the statement (-952), and
// the connection goes on.
TEST_F(KvtOdbcDriver, QueryTimeOutInterruptsTheStatement) {
    Client client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.connect())) << client.dbcDiagnostic();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(client.stmt(), SQL_ATTR_QUERY_TIMEOUT, (SQLPOINTER)1, 0)));
    const SQLRETURN rc = client.exec(
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000000000) SELECT COUNT(*) FROM C");
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(client.stmtDiagnostic(), "57014 -952");
    SQLSetStmtAttr(client.stmt(), SQL_ATTR_QUERY_TIMEOUT, (SQLPOINTER)0, 0);
    EXPECT_EQ(client.rows("VALUES (7)"), "7\n");
}

// SQLCancel from another thread of the application reaches the running
// statement (an INTERRUPT read beside the connection's agent); one sent
// while nothing runs changes nothing, and the connection serves on.
TEST_F(KvtOdbcDriver, CancelFromAnotherThreadEndsTheRunningStatement) {
    Client client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.connect())) << client.dbcDiagnostic();
    SQLHSTMT s = client.stmt();
    EXPECT_TRUE(SQL_SUCCEEDED(SQLCancel(s)));
    EXPECT_EQ(client.rows("VALUES (5)"), "5\n");
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done) SQLCancel(s);
        }
    });
    const SQLRETURN rc = SQLExecDirect(
        s, (SQLCHAR*)"WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000000000) SELECT COUNT(*) FROM C",
        SQL_NTS);
    done = true;
    canceller.join();
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(client.stmtDiagnostic(), "57014 -952");
    EXPECT_EQ(client.rows("VALUES (7)"), "7\n");
}

// Two connections at once, each on its own agent in the node, fill one
// table; each commits its own rows.
TEST_F(KvtOdbcDriver, TwoConnectionsAtOnceKeepTheirOwnUnits) {
    {
        Client client;
        ASSERT_TRUE(SQL_SUCCEEDED(client.connect())) << client.dbcDiagnostic();
        ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE TABLE TWO (WHO INTEGER NOT NULL, N INTEGER NOT NULL)")));
    }
    constexpr int kRows = 200;
    auto fill = [&](int who, bool commit, std::string& failure) {
        Client client;
        if (!SQL_SUCCEEDED(client.connect())) return void(failure = "connect " + client.dbcDiagnostic());
        SQLSetConnectAttr(client.dbc(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
        SQLHSTMT s = client.stmt();
        SQLINTEGER n = 0, w = who;
        SQLPrepare(s, (SQLCHAR*)"INSERT INTO TWO VALUES (?, ?)", SQL_NTS);
        SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &w, 0, nullptr);
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &n, 0, nullptr);
        for (n = 0; n < kRows; ++n)
            if (!SQL_SUCCEEDED(SQLExecute(s))) return void(failure = "insert " + client.stmtDiagnostic());
        if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, client.dbc(), commit ? SQL_COMMIT : SQL_ROLLBACK)))
            failure = "end " + client.dbcDiagnostic();
    };
    std::string first, second, third;
    std::thread a([&] { fill(1, true, first); });
    std::thread b([&] { fill(2, true, second); });
    std::thread c([&] { fill(3, false, third); });
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    EXPECT_EQ(third, "");
    Client client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.connect()));
    EXPECT_EQ(client.rows("SELECT WHO, COUNT(*) FROM TWO GROUP BY WHO ORDER BY WHO"), "1|200\n2|200\n");
}

// The catalog functions: rows of the node's catalog, filtered by the
// patterns (bound, never part of a statement's text).
TEST_F(KvtOdbcDriver, CatalogFunctionsListTablesColumnsAndIndexes) {
    Client client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.connect())) << client.dbcDiagnostic();
    ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE TABLE LISTED (K INTEGER NOT NULL, NAME VARCHAR(20))")));
    ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE TABLE OTHER (X INTEGER)")));
    ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE UNIQUE INDEX LISTED_K ON LISTED (K)")));
    ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE INDEX LISTED_NK ON LISTED (NAME DESC, K)")));
    SQLHSTMT s = client.stmt();
    auto column = [&](SQLUSMALLINT n) {
        char value[256] = {};
        SQLLEN length = 0;
        SQLGetData(s, n, SQL_C_CHAR, value, sizeof value, &length);
        return length == SQL_NULL_DATA ? std::string("-") : std::string(value);
    };
    auto rows = [&](SQLRETURN rc, std::initializer_list<SQLUSMALLINT> columns) {
        if (!SQL_SUCCEEDED(rc)) return "error " + client.stmtDiagnostic();
        std::string out;
        while (SQL_SUCCEEDED(SQLFetch(s))) {
            for (SQLUSMALLINT c : columns) out += column(c) + (c == *std::prev(columns.end()) ? "\n" : " ");
        }
        SQLFreeStmt(s, SQL_CLOSE);
        return out;
    };
    SQLFreeStmt(s, SQL_CLOSE);
    EXPECT_EQ(rows(SQLTables(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"LIST%", SQL_NTS, nullptr, 0), {3, 4}), "LISTED TABLE\n");
    // The columns ODBC gives SQLColumns, in its order: name, DATA_TYPE, TYPE_NAME, COLUMN_SIZE,
    // NULLABLE, ORDINAL_POSITION, IS_NULLABLE.
    EXPECT_EQ(rows(SQLColumns(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"LISTED", SQL_NTS, nullptr, 0), {4, 5, 6, 7, 11, 17, 18}),
              "K 4 INTEGER 10 0 1 NO\nNAME 12 VARCHAR 20 1 2 YES\n");
    // One row per key column: NON_UNIQUE, INDEX_NAME, ORDINAL_POSITION, COLUMN_NAME, ASC_OR_DESC.
    EXPECT_EQ(rows(SQLStatistics(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"LISTED", SQL_NTS, SQL_INDEX_ALL, SQL_QUICK),
                   {4, 6, 8, 9, 10}),
              "0 LISTED_K 1 K A\n1 LISTED_NK 1 NAME D\n1 LISTED_NK 2 K A\n");
    // The page store makes no primary keys: none listed, in ODBC's columns.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrimaryKeys(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"LISTED", SQL_NTS)));
    std::string labels;
    for (SQLUSMALLINT n = 1; n <= 6; ++n) {
        SQLCHAR label[64] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(s, n, label, sizeof label, &length, &type, &size, &digits, &nullable);
        labels += std::string(reinterpret_cast<char*>(label)) + " ";
    }
    EXPECT_EQ(labels, "TABLE_CAT TABLE_SCHEM TABLE_NAME COLUMN_NAME KEY_SEQ PK_NAME ");
    EXPECT_EQ(rows(SQL_SUCCESS, {4}), "");
    EXPECT_EQ(rows(SQLTables(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"NO'SUCH", SQL_NTS, nullptr, 0), {3}), "");
}

TEST_F(KvtOdbcDriver, TheProductsCliReachesTheDriverAndKeepsTheEnginesCodes) {
    const kvtodbctest::CliOutcome made = kvtodbctest::cliRun("SAMPLE", "CREATE TABLE C (K INTEGER)");
    ASSERT_TRUE(made.connected);
    EXPECT_EQ(made.rc, SQL_SUCCESS) << made.state << " " << made.native;
    EXPECT_EQ(made.productId, "SQL08015");
    const kvtodbctest::CliOutcome refused = kvtodbctest::cliRun("SAMPLE", "SELECT * FROM NOSUCH");
    EXPECT_EQ(refused.rc, SQL_ERROR);
    EXPECT_EQ(refused.state, "42704");
    EXPECT_EQ(refused.native, -204);
}

// A connect with a user and password: the log-on is checked by the node
// (PAM, through pam_wrapper with a service of the test's own), a wrong
// password is refused, and no log of the node keeps the password.
class KvtOdbcDriverLogon : public KvtOdbcDriver {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "pam_wrapper's preloading and ThreadSanitizer's runtime exclude each other";
#endif
        KvtOdbcDriver::SetUp();
    }
    void startNode() override {
        underPamWrapper(kvtpeerstest::ownUser(), kPassword, [&] { KvtOdbcDriver::startNode(); });
    }
    static constexpr const char* kPassword = "dr1ver-secret";
};

TEST_F(KvtOdbcDriverLogon, UserAndPasswordAreCheckedAndKeptNowhere) {
    const std::string me = kvtpeerstest::ownUser();
    for (const auto& [password, ok] : {std::pair<std::string, bool>{kPassword, true}, {"wrong", false}}) {
        Client client;
        const std::string in = "DSN={SAMPLE};UID={" + me + "};PWD={" + password + "};";
        SQLCHAR out[256] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLDriverConnect(client.dbc(), nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, out, sizeof out,
                                              &length, SQL_DRIVER_NOPROMPT);
        EXPECT_EQ(SQL_SUCCEEDED(rc), ok) << client.dbcDiagnostic();
        if (!ok) EXPECT_EQ(client.dbcDiagnostic().substr(5), " -30082");
        if (ok) EXPECT_EQ(std::string(reinterpret_cast<char*>(out)).find(kPassword), std::string::npos) << out;
        if (ok) EXPECT_EQ(client.rows("VALUES (1)"), "1\n");
    }
    // isql with the user and password on its command line.
    const ProgramRun shown = isql("VALUES (2)\n", {me, kPassword});
    EXPECT_EQ(shown.status, 0) << shown.output << shown.errors;
    EXPECT_NE(shown.output.find("\n2\n"), std::string::npos) << shown.output;
    const std::string logs = kvtpeerstest::fileText(m_install.layout().logFolder() + "/kvtdiag.log") +
                             kvtpeerstest::fileText(m_install.serviceFolder() + "/kvtt.log");
    EXPECT_EQ(logs.find(kPassword), std::string::npos);
}

// The node killed at each kill point that an INSERT and its COMMIT through
// the driver pass (the first and the last pass of each point): started
// again, the database's activation restarts it, and it holds the table as
// before the unit or as after it, and passes the offline check.
TEST_F(KvtOdbcDriver, EveryKillPointOfAnInsertAndCommitRestartsToBeforeOrAfter) {
    {
        Client client;
        ASSERT_TRUE(SQL_SUCCEEDED(client.connect())) << client.dbcDiagnostic();
        ASSERT_TRUE(SQL_SUCCEEDED(client.exec("CREATE TABLE K (ID INTEGER NOT NULL, V VARCHAR(20))")));
        ASSERT_TRUE(SQL_SUCCEEDED(client.exec("INSERT INTO K VALUES (1, 'before')")));
    }
    auto restartWith = [&](const char* name, const std::string& value) {
        ASSERT_EQ(run("kvtstop", {"NOMSG", "FORCE"}).status, 0);
        setenv(name, value.c_str(), 1);
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        unsetenv(name);
        ASSERT_EQ(started.status, 0) << started.errors;
    };
    // The unit; a connect that fails other than by the node's end is the test's fault.
    auto unit = [] {
        Client client;
        if (!SQL_SUCCEEDED(client.connect())) {
            const std::string why = client.dbcDiagnostic();
            return why.compare(0, 2, "08") == 0 ? std::string() : why;
        }
        SQLSetConnectAttr(client.dbc(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
        if (SQL_SUCCEEDED(client.exec("INSERT INTO K VALUES (2, 'after')")))
            SQLEndTran(SQL_HANDLE_DBC, client.dbc(), SQL_COMMIT);
        return std::string();
    };
    const std::string trace = m_scratch.file("killpoints.trace");
    restartWith("KVT_KILLPOINT_TRACE", trace);
    ASSERT_EQ(unit(), "");
    std::map<std::string, std::pair<unsigned, unsigned>> passes;  // first and last pass of each point
    std::istringstream lines(kvtpeerstest::fileText(trace));
    std::string name;
    unsigned count = 0;
    while (lines >> name >> count) {
        auto [it, fresh] = passes.emplace(name, std::make_pair(count, count));
        it->second.second = count;
    }
    ASSERT_FALSE(passes.empty()) << "the unit passes no kill point";
    EXPECT_TRUE(passes.count("log.flush") || passes.count("storage.write") || passes.size() > 2) << passes.size();
    int before = 0, after = 0;
    for (const auto& [point, range] : passes)
        for (unsigned pass : {range.first, range.second}) {
            if (pass == range.second && range.first == range.second && pass != range.first) continue;
            SCOPED_TRACE(point + ":" + std::to_string(pass));
            restartWith("KVT_KILLPOINT", point + ":" + std::to_string(pass));
            ASSERT_EQ(unit(), "");
            // The node ended at the point; the next start restarts the database on activation.
            // The unit's disconnect is answered once the database closed, so a node that still
            // serves did not pass the point this time (a pool's high water, say, is written
            // at the close only when it moved): it is started again without the point.
            const bool ended = zqtest::waitUntil(
                [&] {
                    int fd = -1;
                    if (kvtChannelConnect("KVTT", 0, &fd) != 0) return true;
                    kvtChannelClose(fd);
                    return false;
                },
                "the node's end at the kill point", std::chrono::milliseconds(5000));
            if (!ended) restartWith("KVT_KILLPOINT_TRACE", m_scratch.file("unpassed.trace"));
            const ProgramRun started = run("kvtstart", {"NOMSG"});
            ASSERT_TRUE(started.status == 0 || started.code == -1026) << started.errors;
            sqlca ca{};
            ASSERT_EQ(sqle_activate_db_api("SAMPLE", nullptr, nullptr, nullptr, &ca), 0);
            ASSERT_EQ(ca.sqlcode, 0);
            const ProgramRun shown = isql("SELECT ID, V FROM K ORDER BY ID\n");
            if (shown.output == "ID|V\n1|before\n") {
                ++before;
            } else {
                EXPECT_EQ(shown.output, "ID|V\n1|before\n2|after\n") << shown.errors;
                ++after;
                EXPECT_EQ(isql("DELETE FROM K WHERE ID = 2\n").status, 0);
            }
            ASSERT_EQ(sqle_deactivate_db_api("SAMPLE", nullptr, nullptr, nullptr, &ca), 0);
            const ProgramRun checked = run("kvteng", {"check", folder()});
            EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
            if (range.first == range.second) break;
        }
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    std::string names;
    for (const auto& [point, range] : passes) names += " " + point + ":" + std::to_string(range.first) + "-" + std::to_string(range.second);
    RecordProperty("killpoints", names);
}

}  // namespace
