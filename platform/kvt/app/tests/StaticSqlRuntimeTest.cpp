// The static-SQL runtime on a store database, on SQLite and on PostgreSQL:
// a module's statements run on the thread's current CLI connection from
// its package's sections; host variables convert both ways within their
// declared lengths; every outcome, the runtime's own codes among them,
// reaches the sqlca given to sqlastrt.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "StaticSqlTesting.h"
#include "catalogue.h"
#include "kvtcli.h"
#include "kvtsqlcli.h"

namespace {

using namespace kvtstoretest;

constexpr const char* kPackage = "PROMOTST";
constexpr const char* kToken = "TOKEN001";

class StaticSqlRuntime : public StoreDatabase {
protected:
    Module m_module{kPackage, kToken};

    void SetUp() override {
        StoreDatabase::SetUp();
        ASSERT_EQ(m_session.run("CREATE TABLE ADM.HV (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, BIG INTEGER, "
                                "V VARCHAR(100), C CLOB(1M))"),
                  0)
            << m_session.lastMessage();
        ASSERT_EQ(m_session.run("INSERT INTO ADM.HV VALUES (1, NULL, 70000, '" + std::string(40, 'v') + "', '" +
                                std::string(65536, 'c') + "'), (2, 7, 12, 'two', 'small'), (3, -5, 1, 'three', NULL)"),
                  0)
            << m_session.lastMessage();
        bind(kToken);
    }

    void bind(const std::string& token) {
        writePackageRows(m_store, kAlias, databaseFolder(), kPackage, token,
                         {{1, "SELECT N, BIG, V, C FROM ADM.HV WHERE ID = ?"},
                          {2, "SELECT ID FROM ADM.HV ORDER BY ID"},
                          {3, "SELECT ID FROM ADM.HV ORDER BY ID DESC"},
                          {4, "SELECT V FROM ADM.HV WHERE V = ? OR (CAST(? AS VARCHAR(10)) IS NULL AND ID = 3) OR ID = ? OR ID = ?"},
                          {5, ""}});
    }
    // The IDs that a cursor of section `section` yields.
    std::string idsOf(uint16_t section) {
        std::string out;
        int32_t id = 0;
        EXPECT_EQ(runStatic(m_module, SQLA_OPEN, section).sqlcode, 0);
        for (;;) {
            const sqlca ca = runStatic(m_module, SQLA_FETCH, section, {}, {{&id, nullptr, SQLA_TYPE_INTEGER, 4}});
            if (ca.sqlcode != 0) {
                EXPECT_EQ(ca.sqlcode, 100);
                break;
            }
            out += std::to_string(id) + " ";
        }
        EXPECT_EQ(runStatic(m_module, SQLA_CLOSE, section).sqlcode, 0);
        return out;
    }
};

TEST_F(StaticSqlRuntime, AMissingOrStalePackageIsRefusedUntilBound) {
    const Module unbound("NOSUCH", kToken);
    sqlca ca = runStatic(unbound, SQLA_OPEN, 2);
    EXPECT_EQ(ca.sqlcode, SQLA_PACKAGE_NOT_FOUND);
    EXPECT_EQ(stateOf(ca), "51002");
    EXPECT_EQ(tokensOf(ca), "NULLID.NOSUCH.TOKEN001");
    // Every kind that runs a section checks the package, PREPARE included.
    EXPECT_EQ(runStatic(unbound, SQLA_PREPARE, 5, {}, {}, "SELECT 1 FROM ADM.HV").sqlcode, SQLA_PACKAGE_NOT_FOUND);
    EXPECT_EQ(runStatic(unbound, SQLA_EXECUTE_IMMEDIATE, 0, {}, {}, "DELETE FROM ADM.HV").sqlcode,
              SQLA_PACKAGE_NOT_FOUND);
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM ADM.HV"), "3\n");

    const Module older(kPackage, "OLDTOKEN");
    ca = runStatic(older, SQLA_OPEN, 2);
    EXPECT_EQ(ca.sqlcode, SQLA_TOKEN_MISMATCH);
    EXPECT_EQ(stateOf(ca), "51003");
    // Bound again from the module's build, the same statement runs.
    bind("OLDTOKEN");
    EXPECT_EQ(runStatic(older, SQLA_OPEN, 2).sqlcode, 0);
    EXPECT_EQ(runStatic(older, SQLA_CLOSE, 2).sqlcode, 0);
    EXPECT_EQ(runStatic(m_module, SQLA_OPEN, 2).sqlcode, SQLA_TOKEN_MISMATCH);
}

// Each output type: its value, a NULL, a value cut to fit, a number too big.
TEST_F(StaticSqlRuntime, HostVariablesConvertWithinTheirLengths) {
    int32_t key = 1;
    int32_t n = 99;
    int16_t nInd = 5, big = 0, vInd = 0, cInd = 0;
    int16_t bigInd = 0;
    int32_t bigInt = 0;
    struct {
        uint16_t length;
        char data[10];
        char guard[4];
    } v{};
    std::memcpy(v.guard, "GGGG", 4);
    std::vector<char> clob(4 + 65536 + 4, 'G');
    const HostVars in = {{&key, nullptr, SQLA_TYPE_INTEGER, 4}};

    const struct {
        const char* what;
        HostVars outputs;
        int32_t sqlcode;
        const char* state;
    } cases[] = {
        // NULL into 496 without indicator: -305, the variable untouched.
        {"null without indicator", {{&n, nullptr, SQLA_TYPE_INTEGER, 4}}, SQLA_NULL_NO_INDICATOR, "22002"},
        {"null with indicator", {{&n, &nInd, SQLA_TYPE_INTEGER + 1, 4}}, 0, "00000"},
        // 70000 into 500: -304.
        {"number too big", {{&n, &nInd, SQLA_TYPE_INTEGER + 1, 4}, {&big, &bigInd, SQLA_TYPE_SMALLINT + 1, 2}},
         SQLA_NUMBER_TOO_BIG, "22003"},
        // 40 bytes into a VARCHAR of 10: cut, indicator 40, the warning.
        {"value cut",
         {{&n, &nInd, SQLA_TYPE_INTEGER + 1, 4}, {&bigInt, nullptr, SQLA_TYPE_INTEGER, 4},
          {&v, &vInd, SQLA_TYPE_VARCHAR + 1, 10}},
         0, "01004"},
        // A CLOB of 65,536 bytes arrives whole.
        {"clob whole",
         {{&n, &nInd, SQLA_TYPE_INTEGER + 1, 4}, {&bigInt, nullptr, SQLA_TYPE_INTEGER, 4},
          {&v, &vInd, SQLA_TYPE_VARCHAR + 1, 10}, {clob.data(), &cInd, SQLA_TYPE_CLOB + 1, 65536}},
         0, "01004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(runStatic(m_module, SQLA_OPEN, 1, in).sqlcode, 0);
        const sqlca ca = runStatic(m_module, SQLA_FETCH, 1, {}, c.outputs);
        EXPECT_EQ(ca.sqlcode, c.sqlcode);
        EXPECT_EQ(stateOf(ca), c.state);
        ASSERT_EQ(runStatic(m_module, SQLA_CLOSE, 1).sqlcode, 0);
    }
    EXPECT_EQ(n, 99) << "a NULL wrote into the variable";
    EXPECT_EQ(nInd, -1);
    EXPECT_EQ(bigInt, 70000);
    EXPECT_EQ(v.length, 10);
    EXPECT_EQ(std::string(v.data, 10), std::string(10, 'v'));
    EXPECT_EQ(vInd, 40);
    EXPECT_EQ(std::string(v.guard, 4), "GGGG") << "written past the declared length";
    uint32_t clobLength = 0;
    std::memcpy(&clobLength, clob.data(), 4);
    EXPECT_EQ(clobLength, 65536u);
    EXPECT_EQ(std::string(clob.data() + 4, 65536), std::string(65536, 'c'));
    EXPECT_EQ(std::string(clob.data() + 4 + 65536, 4), "GGGG");
    EXPECT_EQ(cInd, 0);
}

// Texts out: fixed CHAR padded, NUL-terminated text ending inside its
// length; texts in: every text type, and NULL through an indicator.
TEST_F(StaticSqlRuntime, TextsGoInAndComeOutInTheirForms) {
    char cstring[5] = "xxxx";
    char fixed[8];
    char guard[4] = {'G', 'G', 'G', 'G'};
    (void)guard;
    int16_t ind = 0;
    char textIn[] = "two";
    int16_t nullInd = -1;
    char nothing[4] = "";
    int32_t idIn = 3;
    int16_t smallIn = 99;
    const HostVars in = {{textIn, nullptr, SQLA_TYPE_CSTRING, sizeof textIn},
                         {nothing, &nullInd, SQLA_TYPE_CSTRING + 1, sizeof nothing},
                         {&idIn, nullptr, SQLA_TYPE_INTEGER, 4},
                         {&smallIn, nullptr, SQLA_TYPE_SMALLINT, 2}};
    ASSERT_EQ(runStatic(m_module, SQLA_OPEN, 4, in).sqlcode, 0);
    std::vector<std::string> seen;
    for (;;) {
        const sqlca ca = runStatic(m_module, SQLA_FETCH, 4, {}, {{cstring, &ind, SQLA_TYPE_CSTRING + 1, sizeof cstring}});
        if (ca.sqlcode == 100) break;
        ASSERT_GE(ca.sqlcode, 0) << tokensOf(ca);
        seen.push_back(std::string(cstring) + "/" + std::to_string(ind));
    }
    ASSERT_EQ(runStatic(m_module, SQLA_CLOSE, 4).sqlcode, 0);
    std::sort(seen.begin(), seen.end());
    // "three" does not fit 5 bytes with its NUL: "thre", indicator 5.
    EXPECT_EQ(seen, (std::vector<std::string>{"thre/5", "two/0"}));

    const HostVars byId = {{textIn, nullptr, SQLA_TYPE_CSTRING, sizeof textIn},
                           {nothing, &nullInd, SQLA_TYPE_CSTRING + 1, sizeof nothing},
                           {&idIn, nullptr, SQLA_TYPE_INTEGER, 4},
                           {&smallIn, nullptr, SQLA_TYPE_SMALLINT, 2}};
    ASSERT_EQ(runStatic(m_module, SQLA_OPEN, 4, byId).sqlcode, 0);
    const sqlca ca = runStatic(m_module, SQLA_FETCH, 4, {}, {{fixed, nullptr, SQLA_TYPE_CHAR, sizeof fixed}});
    ASSERT_EQ(runStatic(m_module, SQLA_CLOSE, 4).sqlcode, 0);
    EXPECT_GE(ca.sqlcode, 0) << tokensOf(ca);
    const std::string got(fixed, sizeof fixed);
    EXPECT_TRUE(got == "two     " || got == "three   ") << got;
}

// Cursors: two of one module open at once; the runtime's own codes, each
// leaving the connection as it was.
TEST_F(StaticSqlRuntime, CursorsAndTheirCodes) {
    int32_t up = 0, down = 0;
    ASSERT_EQ(runStatic(m_module, SQLA_OPEN, 2).sqlcode, 0);
    ASSERT_EQ(runStatic(m_module, SQLA_OPEN, 3).sqlcode, 0);
    std::string order;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(runStatic(m_module, SQLA_FETCH, 2, {}, {{&up, nullptr, SQLA_TYPE_INTEGER, 4}}).sqlcode, 0);
        ASSERT_EQ(runStatic(m_module, SQLA_FETCH, 3, {}, {{&down, nullptr, SQLA_TYPE_INTEGER, 4}}).sqlcode, 0);
        order += std::to_string(up) + std::to_string(down) + " ";
    }
    EXPECT_EQ(order, "13 22 31 ");
    EXPECT_EQ(runStatic(m_module, SQLA_OPEN, 2).sqlcode, SQLA_CURSOR_OPEN);
    EXPECT_EQ(runStatic(m_module, SQLA_CLOSE, 2).sqlcode, 0);
    EXPECT_EQ(runStatic(m_module, SQLA_CLOSE, 3).sqlcode, 0);

    const sqlca closed = runStatic(m_module, SQLA_CLOSE, 2);
    EXPECT_EQ(closed.sqlcode, SQLA_CURSOR_NOT_OPEN);
    EXPECT_EQ(stateOf(closed), "24501");
    EXPECT_EQ(runStatic(m_module, SQLA_FETCH, 2, {}, {{&up, nullptr, SQLA_TYPE_INTEGER, 4}}).sqlcode, SQLA_CURSOR_NOT_OPEN);
    EXPECT_EQ(runStatic(m_module, SQLA_OPEN, 9).sqlcode, SQLA_NO_SECTION);
    // A dynamic section runs what was prepared on it.
    EXPECT_EQ(runStatic(m_module, SQLA_OPEN, 5).sqlcode, SQLA_NO_SECTION);
    ASSERT_EQ(runStatic(m_module, SQLA_PREPARE, 5, {}, {}, "SELECT ID FROM ADM.HV WHERE ID > 1 ORDER BY ID").sqlcode, 0);
    EXPECT_EQ(idsOf(5), "2 3 ");
    EXPECT_EQ(runStatic(m_module, SQLA_PREPARE, 5, {}, {}, "SELECT NOPE FROM ADM.HV").sqlcode, -206);
    EXPECT_EQ(runStatic(m_module, SQLA_OPEN, 5).sqlcode, SQLA_NO_SECTION);

    // Calls that are not valid.
    uint8_t shortRecord[SQLA_MODULE_RECORD_SIZE];
    std::memcpy(shortRecord, m_module.record, sizeof shortRecord);
    shortRecord[0] = 40;
    sqlca ca{};
    sqlastrt(shortRecord, m_module.runtime, &ca);
    EXPECT_EQ(sqlacall(SQLA_OPEN, 2, 0, 0, nullptr), 0);
    sqlastop(nullptr);
    EXPECT_EQ(ca.sqlcode, SQLA_BAD_CALL);
    EXPECT_EQ(runStatic(m_module, 99, 2).sqlcode, SQLA_BAD_CALL);
    int32_t value = 0;
    EXPECT_EQ(runStatic(m_module, SQLA_OPEN, 2, {{&value, nullptr, 999, 4}}).sqlcode, SQLA_BAD_CALL);
    EXPECT_EQ(sqlacall(SQLA_OPEN, 2, 0, 0, nullptr), -1) << "a call outside a statement";
    EXPECT_EQ(idsOf(2), "1 2 3 ");
}

// EXECUTE IMMEDIATE reaches the store's executor; COMMIT and ROLLBACK end
// the connection's unit of work; CONNECT names the connection.
TEST_F(StaticSqlRuntime, StatementsOfTheConnection) {
    SQLSetConnectAttr(m_session.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    EXPECT_EQ(runStatic(m_module, SQLA_EXECUTE_IMMEDIATE, 0, {}, {}, "CREATE TABLE ADM.MADE (ID INTEGER)").sqlcode, 0);
    EXPECT_EQ(runStatic(m_module, SQLA_EXECUTE_IMMEDIATE, 0, {}, {}, "INSERT INTO ADM.MADE VALUES (1)").sqlcode, 0);
    EXPECT_EQ(runStatic(m_module, SQLA_COMMIT, 0).sqlcode, 0);
    EXPECT_EQ(runStatic(m_module, SQLA_EXECUTE_IMMEDIATE, 0, {}, {}, "DELETE FROM ADM.MADE").sqlcode, 0);
    EXPECT_EQ(runStatic(m_module, SQLA_ROLLBACK, 0).sqlcode, 0);
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM ADM.MADE"), "1\n");
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABNAME = 'MADE'"), "1\n");
    EXPECT_EQ(runStatic(m_module, SQLA_EXECUTE_IMMEDIATE, 0, {}, {}, "CREATE TABLE ADM.MADE (ID INTEGER)").sqlcode,
              KVT_STORE_EXISTS);
    EXPECT_EQ(runStatic(m_module, SQLA_EXECUTE_IMMEDIATE, 0, {}, {}, "DELETE FROM ADM.MADE WHERE ID = 5").sqlcode, 100);

    // A COMMIT closes the cursors of the connection.
    ASSERT_EQ(runStatic(m_module, SQLA_OPEN, 2).sqlcode, 0);
    EXPECT_EQ(runStatic(m_module, SQLA_COMMIT, 0).sqlcode, 0);
    EXPECT_EQ(runStatic(m_module, SQLA_CLOSE, 2).sqlcode, SQLA_CURSOR_NOT_OPEN);

    const sqlca connect = runStatic(m_module, SQLA_CONNECT, 0);
    EXPECT_EQ(connect.sqlcode, 0);
    std::vector<std::string> tokens;
    const std::string text = tokensOf(connect);
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\xFF', at), text.size());
        tokens.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(tokens.size(), 5u) << text;
    EXPECT_EQ(tokens[3], kAlias) << "the alias after the third 0xFF";
    EXPECT_EQ(tokens[4], "SQL08015");
    EXPECT_EQ(tokens[2], m_session.rows("SELECT GRANTEE FROM SYSCAT.DBAUTH").substr(0, tokens[2].size()));
}

// Over a connection its environment keeps, the next session goes on with
// the package read and the sections prepared by the last one, their
// cursors closed; a connection of its own starts afresh.
TEST_F(StaticSqlRuntime, AKeptConnectionGoesOnWithItsPackageAndPreparedSections) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    ASSERT_EQ(SQLSetEnvAttr(env, KVTCLI_ATTR_KEEP_CONNECTIONS, reinterpret_cast<SQLPOINTER>(1), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    auto connect = [&] {
        ASSERT_EQ(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kAlias)), SQL_NTS, nullptr, 0, nullptr, 0),
                  SQL_SUCCESS);
        ASSERT_EQ(kvtcliSetConnection(dbc), SQL_SUCCESS);
    };
    auto prepares = [] {
        std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
        kvtcliRecordedStatements(records.data(), records.size());
        return std::count_if(records.begin(), records.end(),
                             [](const kvtcli_recorded_statement& r) { return std::string(r.call) == "SQLPrepare"; });
    };
    connect();
    const uint64_t driver = kvtcliConnectionSession(kvtcliDriverConnection(dbc));
    EXPECT_EQ(idsOf(2), "1 2 3 ");
    ASSERT_EQ(runStatic(m_module, SQLA_OPEN, 3).sqlcode, 0) << "left open at the disconnect";
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
    connect();
    EXPECT_EQ(kvtcliConnectionSession(kvtcliDriverConnection(dbc)), driver);
    EXPECT_EQ(runStatic(m_module, SQLA_CLOSE, 3).sqlcode, SQLA_CURSOR_NOT_OPEN);
    EXPECT_EQ(idsOf(2), "1 2 3 ");
    EXPECT_EQ(idsOf(3), "3 2 1 ");
    EXPECT_EQ(prepares(), 0) << "the sections stayed prepared";
    // A PREPARE of the last session does not stand for this one's.
    ASSERT_EQ(runStatic(m_module, SQLA_PREPARE, 5, {}, {}, "SELECT ID FROM ADM.HV WHERE ID = 2").sqlcode, 0);
    EXPECT_EQ(idsOf(5), "2 ");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    connect();
    EXPECT_EQ(runStatic(m_module, SQLA_OPEN, 5).sqlcode, SQLA_NO_SECTION) << "no PREPARE of this session";
    kvtcliRecordStatements(0);

    // The environment's end ends its kept connection and the sections with it;
    // the test's own connection is current again.
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
    ASSERT_EQ(kvtcliSetConnection(m_session.dbc()), SQL_SUCCESS);
    EXPECT_EQ(idsOf(2), "1 2 3 ");
}

// A thread without a current connection gets -1024; threads on
// connections of their own run the same module at once.
TEST_F(StaticSqlRuntime, ThreadsRunOnConnectionsOfTheirOwn) {
    int32_t without = 0;
    std::thread([&] { without = runStatic(m_module, SQLA_OPEN, 2).sqlcode; }).join();
    EXPECT_EQ(without, KVT_STORE_NO_CONNECTION);

    std::atomic<int> failures{0};
    auto worker = [&] {
        StoreSession own;
        if (!own.connect(kAlias)) {
            ++failures;
            return;
        }
        for (int round = 0; round < 20; ++round) {
            int32_t id = 0, sum = 0;
            if (runStatic(m_module, SQLA_OPEN, 2).sqlcode != 0) ++failures;
            while (runStatic(m_module, SQLA_FETCH, 2, {}, {{&id, nullptr, SQLA_TYPE_INTEGER, 4}}).sqlcode == 0) sum += id;
            if (runStatic(m_module, SQLA_CLOSE, 2).sqlcode != 0 || sum != 6) ++failures;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // A connection made again starts afresh: its cursors are not the old ones.
    ASSERT_EQ(runStatic(m_module, SQLA_OPEN, 2).sqlcode, 0);
    StoreSession again;
    ASSERT_TRUE(again.connect(kAlias));
    EXPECT_EQ(runStatic(m_module, SQLA_CLOSE, 2).sqlcode, SQLA_CURSOR_NOT_OPEN);
}

// Every code of the runtime has its message and its SQLSTATE.
TEST(StaticSqlRuntimeCodes, EveryCodeHasItsTextAndState) {
    const std::set<int32_t> stated = {
#define KVT_SQLSTATE(sqlcode, state, meaning) sqlcode,
#include "sqlstates.def"
#undef KVT_SQLSTATE
    };
    for (const int32_t code : {
#define KVT_NUMBER(name, value, meaning) value,
#include "staticsqlcodes.def"
#undef KVT_NUMBER
         }) {
        EXPECT_TRUE(kvt::hasMessage("kvtsql.mo", code)) << code;
        EXPECT_EQ(stated.count(code), 1u) << code;
    }
}

}  // namespace
