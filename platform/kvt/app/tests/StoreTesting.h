// Support of the store database tests: an instance of the test's own whose
// new databases go to the SQL store that ZQ_TEST_DB chooses (SQLite files,
// or databases of the server of scripts/pg, reached as its test role with a
// pass file), the ODBC folder of the process, and a CLI connection.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AdminTesting.h"
#include "KvtTestInstall.h"
#include "TestDataSources.h"
#include "kvtstorebackend.h"
#include "kvtsqlcli.h"
#include "sqloenv.h"

namespace kvtstoretest {

using kvtapptest::sqlcodeOf;

// An instance name of this process, so that test programs running at once
// never share a PostgreSQL store database.
inline std::string instanceName() { return "T" + std::to_string(getpid() % 10000000); }

class StoreInstance {
public:
    // programs and libraries: what the install links (the instance's node
    // program, say, for tests that start the database manager).
    explicit StoreInstance(const std::vector<std::string>& programs = {}, const std::vector<std::string>& libraries = {})
        : m_install(1, programs, libraries, instanceName()) {
        zqtest::chooseStoreBackend(m_backend, m_scratch);
        if (m_backend == zqtest::Backend::PostgreSQL) {
            const zqtest::PostgresServer server = zqtest::postgresServer();
            zqtest::addDataSource(kServerSource, zqtest::postgresEntries(server));
            dropLeftovers(server);
        }
    }
    ~StoreInstance() {
        kvtapptest::closeAllScans();
        // What a failed test left behind, a PostgreSQL store above all.
        for (const std::string& alias : aliases()) sqlcodeOf([&](sqlca* ca) { return sqledrpd_api(alias.c_str(), "", ca); });
        zqtest::forgetStoreBackend();
    }

    zqtest::Backend backend() const { return m_backend; }
    const kvt::inst::InstanceLayout& layout() const { return m_install.layout(); }
    const zqtest::KvtTestInstall& install() const { return m_install; }
    const zqtest::ScratchFolder& scratch() const { return m_scratch; }

    // The store database of `name` on the server: its PostgreSQL name.
    std::string postgresName(const std::string& name) const {
        std::string text = "kvt_" + layout().name() + "_" + name;
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // The aliases of the system database directory.
    static std::vector<std::string> aliases() {
        std::vector<std::string> out;
        uint16_t handle = 0, count = 0;
        if (sqlcodeOf([&](sqlca* ca) { return sqledosd_dx("", &handle, 8, &count, ca); }) != 0) return out;
        for (uint16_t i = 0; i < count; ++i) {
            sqledinfo_dx* entry = nullptr;
            if (sqlcodeOf([&](sqlca* ca) { return sqledgne_dx(handle, &entry, ca); }) == 0)
                out.push_back(kvtapptest::paddedText(entry->entry.alias, sizeof entry->entry.alias));
        }
        sqlcodeOf([&](sqlca* ca) { return sqledcls_dx(handle, ca); });
        return out;
    }

    // The data source of the scripts/pg server itself (PostgreSQL only).
    static constexpr const char* kServerSource = "KVTSTORESERVER";

private:
    void dropLeftovers(const zqtest::PostgresServer& server) const;

    zqtest::Backend m_backend = zqtest::testBackend();
    zqtest::KvtTestInstall m_install;
    zqtest::ScratchFolder m_scratch{"kvtstore"};
};

// A connection of the CLI library, disconnected and freed at the end.
class CliConnection {
public:
    CliConnection() {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    ~CliConnection() {
        if (m_connected) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            SQLDisconnect(m_dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    CliConnection(const CliConnection&) = delete;
    CliConnection& operator=(const CliConnection&) = delete;

    SQLHDBC dbc() const { return m_dbc; }

    // Connects to a data source, with user and password when given, with
    // automatic commit off.
    SQLRETURN connect(const std::string& dataSource, const std::string& user = "", const std::string& password = "") {
        SQLCHAR* u = user.empty() ? nullptr : chars(user);
        SQLCHAR* p = password.empty() ? nullptr : chars(password);
        const SQLRETURN rc = SQLConnect(m_dbc, chars(dataSource), SQL_NTS, u, SQL_NTS, p, SQL_NTS);
        m_connected = SQL_SUCCEEDED(rc);
        if (m_connected)
            SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        return rc;
    }
    SQLRETURN disconnect() {
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        const SQLRETURN rc = SQLDisconnect(m_dbc);
        m_connected = !SQL_SUCCEEDED(rc);
        return rc;
    }
    SQLRETURN exec(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        const SQLRETURN rc = SQLExecDirect(stmt, chars(sql), SQL_NTS);
        if (!SQL_SUCCEEDED(rc)) m_lastState = stateOf(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rc;
    }
    SQLRETURN commit() { return SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT); }
    // The rows of a query, each row's columns joined by '|', rows by '\n'
    // (NULL as "-").
    std::string rows(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        std::string out;
        if (SQL_SUCCEEDED(SQLExecDirect(stmt, chars(sql), SQL_NTS))) {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            while (SQL_SUCCEEDED(SQLFetch(stmt))) {
                for (SQLSMALLINT c = 1; c <= columns; ++c) {
                    char value[512] = {};
                    SQLLEN length = 0;
                    SQLGetData(stmt, c, SQL_C_CHAR, value, sizeof value, &length);
                    out += (c > 1 ? "|" : "") + (length == SQL_NULL_DATA ? std::string("-") : std::string(value));
                }
                out += "\n";
            }
        } else {
            m_lastState = stateOf(SQL_HANDLE_STMT, stmt);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }
    // The SQLSTATE and message of the last failed statement, or of the connection.
    std::string lastState() const { return m_lastState; }
    std::string connectState() const { return stateOf(SQL_HANDLE_DBC, m_dbc); }

private:
    static SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }
    static std::string stateOf(SQLSMALLINT type, SQLHANDLE handle) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[512] = {};
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
        return std::string(reinterpret_cast<const char*>(state)) + " " + reinterpret_cast<const char*>(message);
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    std::string m_lastState;
};

// The instance is named after the process, and process ids come round
// again while the suite runs: a program that ended before its clean-up
// (killed, or a failed test that never dropped its database) leaves store
// databases that a later program of the same id would find as its own,
// and its creations would fail. No live process has this id, so whatever
// the server holds under the instance's prefix is stale.
inline void StoreInstance::dropLeftovers(const zqtest::PostgresServer& server) const {
    CliConnection admin;
    ASSERT_TRUE(SQL_SUCCEEDED(admin.connect(kServerSource, server.user, server.password))) << admin.connectState();
    SQLSetConnectAttr(admin.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    const std::string prefix = postgresName("");
    std::istringstream names(admin.rows("SELECT datname FROM pg_database WHERE starts_with(datname, '" + prefix + "')"));
    for (std::string name; std::getline(names, name);)
        EXPECT_TRUE(SQL_SUCCEEDED(admin.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"))) << admin.lastState();
}

// The text of a file ("" when it is missing).
inline std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the data-source file holds a section `name`.
inline bool hasDataSource(const std::string& name) {
    return fileText(getenv("ODBCINI")).find("[" + name + "]") != std::string::npos;
}

}  // namespace kvtstoretest
