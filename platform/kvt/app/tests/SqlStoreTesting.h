// Support of the SQL store's executor tests: a database of the test's own
// instance on the store that ZQ_TEST_DB chooses, made by sqlecrea_api, and
// a CLI connection to it whose statements answer their SQL codes. What
// the back end holds is read with the back end's own catalog (sqlite_master
// of each schema file, PostgreSQL's information_schema and pg_catalog),
// never with SYSCAT, so that each side checks the other.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "StoreTesting.h"
#include "kvtfault.h"

namespace kvtstoretest {

class StoreSession {
public:
    SQLHDBC dbc() const { return m_connection.dbc(); }
    bool connected() const { return m_connected; }

    // Connects with automatic commit on (the executor's own transaction
    // per statement) or off (the caller's unit of work).
    bool connect(const std::string& alias, bool autocommit = true) {
        m_connected = SQL_SUCCEEDED(m_connection.connect(alias));
        if (m_connected && autocommit)
            SQLSetConnectAttr(dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        return m_connected;
    }

    // Runs a statement: its SQL code (0 on success, 100 no data), the
    // message of a failure kept.
    int32_t run(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc(), &stmt);
        SQLExecDirect(stmt, chars(sql), SQL_NTS);
        const int32_t code = codeOf(stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return code;
    }
    // The same, prepared first and then executed.
    int32_t prepareAndRun(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc(), &stmt);
        int32_t code = SQL_SUCCEEDED(SQLPrepare(stmt, chars(sql), SQL_NTS)) ? 0 : codeOf(stmt);
        if (code == 0) {
            SQLExecute(stmt);
            code = codeOf(stmt);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return code;
    }
    std::string rows(const std::string& sql) { return m_connection.rows(sql); }
    SQLRETURN commit() { return SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_COMMIT); }
    SQLRETURN rollback() { return SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_ROLLBACK); }
    const std::string& lastMessage() const { return m_message; }
    const std::vector<std::string>& lastTokens() const { return m_tokens; }
    const std::string& lastState() const { return m_state; }

private:
    static SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }
    int32_t codeOf(SQLHSTMT stmt) {
        sqlca ca;
        kvtcliGetSqlca(SQL_NULL_HENV, SQL_NULL_HDBC, stmt, &ca);
        m_message.assign(ca.sqlerrmc, std::min<size_t>(ca.sqlerrml, sizeof ca.sqlerrmc));
        m_state.assign(ca.sqlstate, sizeof ca.sqlstate);
        m_tokens.clear();
        size_t at = 0;
        while (ca.sqlcode < 0 && at <= m_message.size()) {
            const size_t end = std::min(m_message.find('\xFF', at), m_message.size());
            m_tokens.push_back(m_message.substr(at, end - at));
            at = end + 1;
        }
        return ca.sqlcode;
    }

    CliConnection m_connection;
    bool m_connected = false;
    std::string m_message;
    std::string m_state;
    std::vector<std::string> m_tokens;
};

// A database of the store, made for the test and dropped at its end.
class StoreDatabase : public testing::Test {
protected:
    static constexpr const char* kAlias = "STOREDB";

    StoreInstance m_store;
    StoreSession m_session;

    void SetUp() override {
        kvtFaultReset();
        ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea(kAlias, kAlias, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                  0);
        ASSERT_TRUE(m_session.connect(kAlias));
    }
    void TearDown() override { kvtFaultReset(); }

    bool onSqlite() const { return m_store.backend() == zqtest::Backend::SQLite; }
    std::string databaseFolder() const { return m_store.layout().databaseFolder(0, 1); }

    // The back end's name of an ordinary engine name.
    std::string backendName(const std::string& name) const {
        if (onSqlite()) return name;
        std::string out = name;
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    }

    // The back end's tables and views of a schema, by its own catalog,
    // each "name:T" or "name:V", sorted, joined by ' '.
    std::string backendObjects(const std::string& schema) {
        std::string sql;
        if (onSqlite()) {
            if (!std::filesystem::exists(databaseFolder() + "/" + schema + ".db")) return "";
            sql = "SELECT name || ':' || CASE type WHEN 'view' THEN 'V' ELSE 'T' END FROM \"" + schema +
                  "\".sqlite_master WHERE type IN ('table', 'view') ORDER BY name";
        } else {
            sql = "SELECT table_name || ':' || CASE table_type WHEN 'VIEW' THEN 'V' ELSE 'T' END FROM "
                  "information_schema.tables WHERE table_schema = '" +
                  backendName(schema) + "' ORDER BY table_name";
        }
        return joined(m_session.rows(sql));
    }
    // The back end's indexes of a table, by its own catalog, sorted.
    std::string backendIndexes(const std::string& schema, const std::string& table) {
        const std::string sql =
            onSqlite() ? "SELECT name FROM \"" + schema + "\".sqlite_master WHERE type = 'index' AND tbl_name = '" +
                             table + "' AND sql IS NOT NULL ORDER BY name"
                       : "SELECT indexname FROM pg_indexes WHERE schemaname = '" + backendName(schema) +
                             "' AND tablename = '" + backendName(table) + "' ORDER BY indexname";
        return joined(m_session.rows(sql));
    }

    // The journal mode of a schema file of an SQLite store, read with the
    // library itself.
    std::string journalMode(const std::string& file) {
        sqlite3* db = nullptr;
        std::string mode;
        if (sqlite3_open_v2((databaseFolder() + "/" + file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return mode;
    }

    // Runs statements on the back end itself, past the executor and its
    // catalog, in the schema's file (SQLite) or with the schema first on
    // the search path (PostgreSQL): what a program that ignores the
    // catalog could leave behind. Answers whether every statement ran.
    bool backendRun(const std::string& schema, const std::vector<std::string>& statements) {
        if (onSqlite()) {
            sqlite3* db = nullptr;
            bool ok = sqlite3_open((databaseFolder() + "/" + schema + ".db").c_str(), &db) == SQLITE_OK;
            for (const std::string& sql : statements)
                ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return ok;
        }
        const zqtest::PostgresServer server = zqtest::postgresServer();
        zqtest::DataSourceEntries entries = zqtest::postgresEntries(server);
        for (auto& [key, value] : entries)
            if (key == "Database") value = m_store.postgresName(kAlias);
        const std::string source = "KVTRAWSTORE";
        zqtest::addDataSource(source, entries);
        CliConnection raw;
        if (!SQL_SUCCEEDED(raw.connect(source, server.user, server.password))) return false;
        bool ok = SQL_SUCCEEDED(raw.exec("SET search_path TO " + backendName(schema)));
        for (const std::string& sql : statements) ok = ok && SQL_SUCCEEDED(raw.exec(sql));
        return ok && SQL_SUCCEEDED(raw.commit());
    }

    static std::string joined(const std::string& lines) {
        std::string out = lines;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        std::replace(out.begin(), out.end(), '\n', ' ');
        return out;
    }
};

}  // namespace kvtstoretest
