#include "ControlDatabase.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "ScratchFolder.h"
#include "ZQOdbcConnect.h"

namespace zqtest {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string required(const char* name) {
    std::string v = env(name);
    if (v.empty())
        throw std::runtime_error(std::string("ZQ_TEST_DB=postgresql needs ") + name +
                                 " (run the tests through scripts/pg)");
    return v;
}

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

void writeDrivers(const std::string& folder) {
    std::ofstream ini(folder + "/odbcinst.ini");
    ini << "[" << kSqliteDriver << "]\nDriver=" << ZQ_SQLITE_ODBC_DRIVER << "\n\n"
        << "[" << kPostgresDriver << "]\nDriver=" << ZQ_POSTGRES_ODBC_DRIVER << "\n"
        // The driver's communication log would write every statement to /tmp.
        << "CommLog=0\nDebug=0\n";
}

// Runs statements on a connection of its own, outside the code under test.
void runOnOwnConnection(const ZQSTRING& dsn, const ZQSTRING& uid, const ZQSTRING& pwd,
                        const std::vector<std::string>& statements) {
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    const std::string d = dsn.toAscii(), u = uid.toAscii(), p = pwd.toAscii();
    auto text = [](const std::string& s) {
        return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
    };
    if (SQL_SUCCEEDED(SQLConnect(hdbc, text(d), SQL_NTS, text(u), SQL_NTS, text(p), SQL_NTS))) {
        for (const std::string& sql : statements) {
            SQLHSTMT hstmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
            SQLExecDirect(hstmt, text(sql), SQL_NTS);
            SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        }
        SQLDisconnect(hdbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
}

std::atomic<int> g_databases{0};

}  // namespace

Backend testBackend() {
    const std::string v = env("ZQ_TEST_DB");
    if (v.empty() || v == "sqlite") return Backend::SQLite;
    if (v == "postgresql") return Backend::PostgreSQL;
    throw std::runtime_error("ZQ_TEST_DB must be sqlite or postgresql, not " + v);
}

const char* backendName(Backend backend) {
    return backend == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

const std::string& odbcFolder() {
    // Made on first use, removed when the process ends.
    static const ScratchFolder folder("zqodbc");
    static const std::string path = [] {
        writeDrivers(folder.path().string());
        folder.write("odbc.ini", "");
        setenv("ODBCSYSINI", folder.path().c_str(), 1);
        setenv("ODBCINI", folder.file("odbc.ini").c_str(), 1);
        return folder.path().string();
    }();
    return path;
}

void addDataSource(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string& folder = odbcFolder();
    std::lock_guard<std::mutex> lock(folderMutex());
    std::ofstream ini(folder + "/odbc.ini", std::ios::app);
    ini << "[" << name << "]\n";
    for (const auto& [key, value] : entries) ini << key << "=" << value << "\n";
    ini << "\n";
}

ControlDatabase::ControlDatabase() : backend_(testBackend()) {
    const int n = ++g_databases;
    const std::string name = "ZQCTL" + std::to_string(n);
    dataSource_ = ZQSTRING(name);
    if (backend_ == Backend::SQLite) {
        file_ = odbcFolder() + "/" + name + ".db";
        // The main database is in memory; the control file is attached under
        // the prefix. The driver waits for a lock as long as Timeout says
        // (milliseconds; it ignores the query time-out and busy_timeout): as
        // long as a statement may run on PostgreSQL.
        addDataSource(name, {{"Driver", kSqliteDriver},
                             {"Database", ":memory:"},
                             {"ControlFile", file_},
                             {"Timeout", "10000"}});
        prefix_ = "RZT";
        // The driver ignores the log-on, but the tests pass one as on every
        // back end, so that checks that a password is never written or shown
        // look for a real one.
        userId_ = "zqtest";
        password_ = "sqlite-s3cret";
        return;
    }
    addDataSource(name, {{"Driver", kPostgresDriver},
                         {"Servername", required("ZQ_PG_HOST")},
                         {"Port", required("ZQ_PG_PORT")},
                         {"Database", required("ZQ_PG_DATABASE")},
                         // A failed statement rolls back only itself.
                         {"Protocol", "7.4-2"}});
    userId_ = ZQSTRING(required("ZQ_PG_USER"));
    password_ = ZQSTRING(required("ZQ_PG_PASSWORD"));
    // Tests of several processes share the server: one schema each.
    prefix_ = ZQSTRING("zqt_" + std::to_string(getpid()) + "_" + std::to_string(n));
}

ZQRC ControlDatabase::connect(ZQOdbcConnect& connection) const {
    ZQRC rc = connection.connect(dataSource_, userId_, password_, 0);
    if (rc == 0) rc = connection.openSchema(prefix_);
    return rc;
}

ControlDatabase::~ControlDatabase() {
    if (backend_ == Backend::SQLite) {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(file_ + suffix, ignored);
        return;
    }
    // A connection that the test left open with locks would make the drop
    // wait: give up after a while, the server is thrown away anyway.
    runOnOwnConnection(dataSource_, userId_, password_,
                       {"SET lock_timeout = '10s'", "DROP SCHEMA " + prefix_.toAscii() + " CASCADE"});
}

}  // namespace zqtest
