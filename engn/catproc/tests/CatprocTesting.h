// Support of the catalog procedure's tests: a test instance whose new
// databases go to the store ZQ_TEST_DB chooses, the build's bind files and
// the procedure's library installed, a fresh store database made by
// sqlecrea_api, the procedure host kvtproc run on it as the engine runs
// the procedure, and the catalog read back through a CLI connection.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "kvtsqlcli.h"
#include "kvtstorebackend.h"
#include "programrun.h"
#include "sqle.h"
#include "targetpaths.h"

namespace catproctest {

// A connection of the CLI to a database, automatic commit on.
class Catalog {
public:
    explicit Catalog(const std::string& alias) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        m_connected = SQL_SUCCEEDED(SQLConnect(m_dbc, chars(alias), SQL_NTS, nullptr, 0, nullptr, 0));
    }
    ~Catalog() {
        if (m_connected) SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;
    bool connected() const { return m_connected; }
    SQLHDBC dbc() const { return m_dbc; }
    // The engine runs the procedure inside its unit of work: automatic
    // commit off.
    void unitOfWork() {
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    }
    void commit() { SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT); }

    // The rows of a query, values joined by '|', one line a row.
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
            SQLINTEGER native = 0;
            SQLCHAR state[6] = {}, message[512] = {};
            SQLSMALLINT length = 0;
            SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, message, sizeof message, &length);
            out = "failed (" + std::to_string(native) + " " + reinterpret_cast<char*>(message) + "): " + sql + "\n";
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }
    // A statement's SQL code (0, or the store's code of its failure).
    int32_t run(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        SQLExecDirect(stmt, chars(sql), SQL_NTS);
        SQLINTEGER native = 0;
        SQLCHAR state[6] = {}, message[512] = {};
        SQLSMALLINT length = 0;
        const bool diag = SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, message, sizeof message, &length));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return diag ? native : 0;
    }

private:
    static SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

class CatprocDatabase : public testing::Test {
protected:
    static constexpr const char* kAlias = "CATDB";

    void SetUp() override {
        zqtest::chooseStoreBackend(m_backend, m_scratch);
        m_install.installBindFiles(KVT_BND_DIR);
        sqlca ca{};
        sqlecrea(kAlias, kAlias, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        ASSERT_EQ(ca.sqlcode, 0);
    }
    void TearDown() override {
        sqlca ca{};
        sqledrpd_api(kAlias, "", &ca);
        zqtest::forgetStoreBackend();
    }

    bool onSqlite() const { return m_backend == zqtest::Backend::SQLite; }

    // kvtproc running the built library's catproc on the database, with
    // the variables given (fault hooks).
    zqtest::ProgramEnd runCatproc(const std::vector<std::pair<std::string, std::string>>& variables = {}) {
        zqtest::ProgramRun host(m_scratch, "kvtproc");
        return host.run({m_install.program("kvtproc"), "catproc", "catproc", "--database", kAlias}, variables);
    }

    zqtest::Backend m_backend = zqtest::testBackend();
    // An instance name of the process's own: a PostgreSQL store's database
    // names carry it, so that test programs run side by side on one server.
    static std::string instanceName() { return "C" + std::to_string(getpid() % 10000000); }
    zqtest::KvtTestInstall m_install{1, {KVTPROC}, {CATPROC_LIBRARY}, instanceName()};
public:
    // The diagnostic log of the instance, whole.
    std::string diagnosticLog() const {
        std::ifstream in(m_install.layout().logFolder() + "/kvtdiag.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs statements on the back end itself, past the store's executor: in
    // the SYSCAT and SYSJQZ files of an SQLite store (attached under their
    // names), on the database of a PostgreSQL store. The tests make catalog
    // rows with it that only the engine's own processes would write.
    bool backendRun(const std::vector<std::string>& statements) {
        if (onSqlite()) {
            const std::string folder = m_install.layout().databaseFolder(0, 1);
            sqlite3* db = nullptr;
            bool ok = sqlite3_open(":memory:", &db) == SQLITE_OK;
            for (const char* schema : {"SYSCAT", "SYSJQZ"}) {
                const std::string attach = "ATTACH DATABASE '" + folder + "/" + schema + ".db' AS " + schema;
                ok = ok && sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            }
            for (const std::string& sql : statements) {
                char* error = nullptr;
                ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
                if (error) ADD_FAILURE() << sql << ": " << error;
                sqlite3_free(error);
            }
            sqlite3_close(db);
            return ok;
        }
        const zqtest::PostgresServer server = zqtest::postgresServer();
        zqtest::DataSourceEntries entries = zqtest::postgresEntries(server);
        std::string database = "kvt_" + m_install.layout().name() + "_" + kAlias;
        for (char& c : database) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& [key, value] : entries)
            if (key == "Database") value = database;
        zqtest::addDataSource("CATPROCRAW", entries);
        SQLHENV env = SQL_NULL_HENV;
        SQLHDBC dbc = SQL_NULL_HDBC;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        const auto chars = [](const std::string& t) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(t.c_str())); };
        bool ok = SQL_SUCCEEDED(SQLConnect(dbc, chars("CATPROCRAW"), SQL_NTS, chars(server.user), SQL_NTS,
                                           chars(server.password), SQL_NTS));
        for (const std::string& sql : statements) {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            ok = ok && SQL_SUCCEEDED(SQLExecDirect(stmt, chars(sql), SQL_NTS));
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return ok;
    }
    // The data items the log holds under `label`, decoded from their dumps.
    std::vector<std::string> loggedData(const std::string& label) const {
        std::vector<std::string> out;
        const std::string log = diagnosticLog();
        const std::string marker = "  " + label + "\n";
        for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
            std::string bytes;
            size_t line = log.find('\n', at) + 1;
            line = log.find('\n', line) + 1;  // past "DATA: n bytes"
            while (line < log.size() && log.compare(line, 4, "  00") == 0) {
                const std::string hex = log.substr(line + 12, 32);
                for (size_t i = 0; i + 1 < hex.size() && hex[i] != ' '; i += 2)
                    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
                line = log.find('\n', line) + 1;
            }
            out.push_back(bytes);
        }
        return out;
    }
protected:
    zqtest::ScratchFolder m_scratch{"catproc"};
};

// The statements the CLI received since the recorder was switched on:
// those given to SQLExecDirect, in order.
inline std::vector<std::string> executedTexts() {
    const size_t n = kvtcliRecordedStatements(nullptr, 0);
    std::vector<kvtcli_recorded_statement> records(n);
    kvtcliRecordedStatements(records.data(), n);
    std::vector<std::string> out;
    for (const kvtcli_recorded_statement& r : records)
        if (std::string(r.call) == "SQLExecDirect") out.emplace_back(r.text);
    return out;
}

}  // namespace catproctest
