// Connections an environment keeps (KVTCLI_ATTR_KEEP_CONNECTIONS), on the
// store that ZQ_TEST_DB chooses: a connect after a clean disconnect takes
// the driver's connection again, as a new session with nothing of the last
// one's; open work, a changed attribute, another log-on or a schema file
// made since give a new connection; freeing the environment ends them.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include "SqlStoreTesting.h"
#include "kvtcli.h"

namespace {

using namespace kvtstoretest;

SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// An environment of its own, keeping its connections or not, with one
// connection handle.
class Environment {
public:
    explicit Environment(bool keeps) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        if (keeps) SQLSetEnvAttr(m_env, KVTCLI_ATTR_KEEP_CONNECTIONS, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    ~Environment() { free(); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    SQLHENV env() const { return m_env; }
    SQLHDBC dbc() const { return m_dbc; }
    // The driver's connection the handle's calls reach, by its session
    // (a handle value may be handed out again).
    uint64_t driver() const { return kvtcliConnectionSession(kvtcliDriverConnection(m_dbc)); }

    SQLRETURN connect(const std::string& alias, bool autocommit) {
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
        return SQLConnect(m_dbc, chars(alias), SQL_NTS, nullptr, 0, nullptr, 0);
    }
    SQLRETURN exec(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) return SQL_ERROR;
        const SQLRETURN rc = SQLExecDirect(stmt, chars(sql), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rc;
    }
    // The first column of the first row, or "-" when there is none.
    std::string value(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        std::string out = "-";
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        char text[256] = {};
        SQLLEN length = 0;
        if (SQL_SUCCEEDED(SQLExecDirect(stmt, chars(sql), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(stmt)) &&
            SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length)))
            out = text;
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }
    SQLRETURN disconnect() {
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        return SQLDisconnect(m_dbc);
    }
    void free() {
        if (m_dbc) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            SQLDisconnect(m_dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        }
        if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_dbc = SQL_NULL_HDBC;
        m_env = SQL_NULL_HENV;
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

std::string stateOf(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, nullptr, 0, &length);
    return reinterpret_cast<char*>(state);
}

class KeptStoreConnections : public StoreDatabase {
protected:
    void SetUp() override {
        StoreDatabase::SetUp();
        ASSERT_EQ(m_session.run("CREATE TABLE ADM.T (A INTEGER)"), 0) << m_session.lastMessage();
    }

    // The store's connections open now: the server's sessions of the
    // database (PostgreSQL), or this process's descriptors of main.db.
    int openConnections() {
        if (!onSqlite())
            return std::stoi(m_session.rows("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"));
        int count = 0;
        const std::string main = std::filesystem::canonical(databaseFolder() + "/main.db").string();
        if (DIR* dir = opendir("/proc/self/fd")) {
            while (dirent* e = readdir(dir)) {
                char target[PATH_MAX] = {};
                const std::string link = std::string("/proc/self/fd/") + e->d_name;
                const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
                if (n > 0 && main == std::string(target, static_cast<size_t>(n))) ++count;
            }
            closedir(dir);
        }
        return count;
    }
    // The count once sessions that ended before stopped going (bounded).
    int settledConnections() {
        int count = openConnections();
        for (int i = 0; i < 100; ++i) {
            usleep(200 * 1000);
            const int again = openConnections();
            if (again == count) break;
            count = again;
        }
        return count;
    }
    // The count once it is `expected`, or the last one after a bounded wait:
    // a server's session ends a moment after its client disconnects.
    int connectionsOnceThere(int expected) {
        int count = openConnections();
        for (int i = 0; i < 300 && count != expected; ++i) {
            usleep(100 * 1000);
            count = openConnections();
        }
        return count;
    }
};

TEST_F(KeptStoreConnections, AConnectAfterACleanDisconnectTakesTheKeptConnectionAsANewSession) {
    const int before = settledConnections();
    Environment keeping(true);
    ASSERT_EQ(keeping.connect(kAlias, false), SQL_SUCCESS);
    const uint64_t driver = keeping.driver();
    const uint64_t session = kvtcliConnectionSession(keeping.dbc());
    EXPECT_NE(kvtcliDriverConnection(keeping.dbc()), keeping.dbc()) << "the connection is the library's own";
    ASSERT_EQ(keeping.value("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABNAME = 'T'"), "1");
    SQLHSTMT left = SQL_NULL_HSTMT, stays = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, keeping.dbc(), &left), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, keeping.dbc(), &stays), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stays, KVTCLI_STMT_KEPT_WITH_CONNECTION, reinterpret_cast<SQLPOINTER>(1), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLPrepare(stays, chars("SELECT COUNT(*) FROM ADM.T"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(stays), SQL_SUCCESS) << "its cursor open at the disconnect";
    ASSERT_EQ(keeping.disconnect(), SQL_SUCCESS);
    EXPECT_EQ(connectionsOnceThere(before + 1), before + 1) << "kept";

    ASSERT_EQ(keeping.connect(kAlias, false), SQL_SUCCESS);
    EXPECT_EQ(keeping.driver(), driver);
    EXPECT_NE(kvtcliConnectionSession(keeping.dbc()), session);
    EXPECT_EQ(SQLExecDirect(left, chars("SELECT 1 FROM ADM.T"), SQL_NTS), SQL_INVALID_HANDLE)
        << "the statements went with the disconnect";
    // The one kept with the connection is still prepared, its cursor closed.
    ASSERT_EQ(SQLExecute(stays), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stays), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stays), SQL_SUCCESS);
    // The session works as a new one: writes, its own rollback, a commit.
    ASSERT_EQ(keeping.exec("INSERT INTO ADM.T VALUES (1)"), SQL_SUCCESS);
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, keeping.dbc(), SQL_ROLLBACK), SQL_SUCCESS);
    ASSERT_EQ(keeping.exec("INSERT INTO ADM.T VALUES (2)"), SQL_SUCCESS);
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, keeping.dbc(), SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(m_session.rows("SELECT A FROM ADM.T"), "2\n");

    // A connected handle over a kept connection is not freed.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, keeping.dbc()), SQL_ERROR);
    EXPECT_EQ(stateOf(SQL_HANDLE_DBC, keeping.dbc()), "HY010");

    // A second handle while the first is connected gets a connection of its own.
    SQLHDBC second = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, keeping.env(), &second), SQL_SUCCESS);
    ASSERT_EQ(SQLConnect(second, chars(kAlias), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    EXPECT_NE(kvtcliConnectionSession(kvtcliDriverConnection(second)), driver);
    EXPECT_EQ(SQLDisconnect(second), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, second), SQL_SUCCESS);
    EXPECT_EQ(connectionsOnceThere(before + 2), before + 2);

    // Freeing the environment ends what it kept.
    keeping.free();
    EXPECT_EQ(connectionsOnceThere(before), before);
}

// What leaves a connection to the driver to end rather than kept for the
// next connect.
TEST_F(KeptStoreConnections, OpenWorkChangedSettingsAndOtherLogOnsGetANewConnection) {
    const struct Case {
        const char* what;
        bool autocommit;                               // of the first connect
        std::function<void(Environment&)> beforeEnd;   // on the first connection
        bool secondAutocommit;
        bool endsUnitOfWork;                           // the disconnect after a rollback
    } cases[] = {
        {"catalog updates switched on", false, [](Environment& e) { kvtcliSetCatalogUpdate(e.dbc(), 1); }, false, true},
        {"another isolation", false,
         [](Environment& e) {
             SQLSetConnectAttr(e.dbc(), SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(SQL_TXN_SERIALIZABLE), 0);
         },
         false, true},
        {"another automatic-commit setting", false, [](Environment&) {}, true, true},
        {"work left open", false, [](Environment& e) { ASSERT_EQ(e.exec("INSERT INTO ADM.T VALUES (7)"), SQL_SUCCESS); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What the driver's own disconnect answers with the work open:
        // refused, or the work rolled back.
        SQLRETURN expected = SQL_SUCCESS;
        if (!c.endsUnitOfWork) {
            Environment plain(false);
            ASSERT_EQ(plain.connect(kAlias, c.autocommit), SQL_SUCCESS);
            c.beforeEnd(plain);
            expected = SQLDisconnect(plain.dbc());
        }
        Environment keeping(true);
        ASSERT_EQ(keeping.connect(kAlias, c.autocommit), SQL_SUCCESS);
        const uint64_t driver = keeping.driver();
        c.beforeEnd(keeping);
        // A refused disconnect, then a rollback: clean, so kept after all.
        bool cleanAtLast = false;
        if (c.endsUnitOfWork) {
            ASSERT_EQ(keeping.disconnect(), SQL_SUCCESS);
        } else {
            const SQLRETURN rc = SQLDisconnect(keeping.dbc());
            EXPECT_EQ(rc, expected);
            if (!SQL_SUCCEEDED(rc)) {
                EXPECT_EQ(keeping.value("SELECT COUNT(*) FROM ADM.T"), "1") << "the handle still holds its work";
                ASSERT_EQ(keeping.disconnect(), SQL_SUCCESS);
                cleanAtLast = true;
            }
            EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM ADM.T"), "0\n") << "nothing was committed";
        }
        ASSERT_EQ(keeping.connect(kAlias, c.secondAutocommit), SQL_SUCCESS);
        if (cleanAtLast) EXPECT_EQ(keeping.driver(), driver);
        else EXPECT_NE(keeping.driver(), driver);
        EXPECT_EQ(keeping.value("SELECT COUNT(*) FROM ADM.T"), "0");
    }
}

// A schema made since the connection was kept: a connect sees it, as any
// new connection does (on SQLite the schema is a file the session attaches).
TEST_F(KeptStoreConnections, ASchemaMadeSinceIsSeenByTheNextConnect) {
    Environment keeping(true);
    ASSERT_EQ(keeping.connect(kAlias, true), SQL_SUCCESS);
    const uint64_t driver = keeping.driver();
    ASSERT_EQ(keeping.disconnect(), SQL_SUCCESS);
    ASSERT_EQ(m_session.run("CREATE TABLE NEWS.T1 (A INTEGER)"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("INSERT INTO NEWS.T1 VALUES (5)"), 0) << m_session.lastMessage();
    ASSERT_EQ(keeping.connect(kAlias, true), SQL_SUCCESS);
    EXPECT_EQ(keeping.value("SELECT A FROM NEWS.T1"), "5");
    if (onSqlite()) EXPECT_NE(keeping.driver(), driver) << "another file to attach";
    // Unchanged since, the connection is kept again.
    const uint64_t now = keeping.driver();
    ASSERT_EQ(keeping.disconnect(), SQL_SUCCESS);
    ASSERT_EQ(keeping.connect(kAlias, true), SQL_SUCCESS);
    EXPECT_EQ(keeping.driver(), now);
}

}  // namespace
