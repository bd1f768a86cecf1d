/*
 * Gives the process an ODBC set-up of its own and picks the test back end from the environment.
 * The first call of odbcFolder() writes the driver file and an empty odbc.ini and points the ODBC
 * variables at them. addDataSource() and removeDataSource() go through it, so either may come
 * first, and both change odbc.ini under one mutex. runStatements() connects by data source name,
 * so the entry must have been added before.
 */
#include "targetpaths.h"
#include "TestDataSources.h"

#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>

#include <fstream>
#include <mutex>
#include <stdexcept>

#include "ScratchFolder.h"

namespace zqtest {

namespace {

// An unset variable and an empty one give the same result, so required() rejects both.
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
        << "CommLog=0\nDebug=0\n\n"
        // The product's own driver entry: its data sources are added and
        // removed through the setup library's ConfigDSN.
        << "[" << kKvtOdbcDriver << "]\nDriver=" << ZQ_SQLITE_ODBC_DRIVER << "\nSetup=" << ZQ_KVT_ODBC_SETUP << "\n";
}

// ODBC declares its input strings as non-const, hence the cast. The pointer reaches into s, which
// must outlive the call it is passed to.
SQLCHAR* text(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

}  // namespace

Backend testBackend() {
    const std::string v = env("ZQ_TEST_DB");
    if (v.empty() || v == "sqlite") return Backend::SQLite;
    if (v == "postgresql") return Backend::PostgreSQL;
    // A misspelt value stops the run instead of quietly testing on SQLite.
    throw std::runtime_error("ZQ_TEST_DB must be sqlite or postgresql, not " + v);
}

const char* backendName(Backend backend) { return backend == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

const std::string& odbcFolder() {
    // Made on first use, removed when the process ends.
    static const ScratchFolder folder("zqodbc");
    // The initializer of a static local runs once, even when several threads arrive together, and
    // folder is already built by then. The returned reference stays valid until the process's
    // statics are destroyed.
    static const std::string path = [] {
        writeDrivers(folder.path().string());
        folder.write("odbc.ini", "");
        setenv("ODBCSYSINI", folder.path().c_str(), 1);
        setenv("ODBCINI", folder.file("odbc.ini").c_str(), 1);
        return folder.path().string();
    }();
    return path;
}

void addDataSource(const std::string& name, const DataSourceEntries& entries) {
    const std::string& folder = odbcFolder();
    std::lock_guard<std::mutex> lock(folderMutex());
    std::ofstream ini(folder + "/odbc.ini", std::ios::app);
    ini << "[" << name << "]\n";
    for (const auto& [key, value] : entries) ini << key << "=" << value << "\n";
    ini << "\n";
}

void removeDataSource(const std::string& name) {
    const std::string path = odbcFolder() + "/odbc.ini";
    // Held over both reading and rewriting, so that an entry added by another thread in between is
    // not lost.
    std::lock_guard<std::mutex> lock(folderMutex());
    std::ifstream in(path);
    std::string kept, line;
    bool dropping = false;
    while (std::getline(in, line)) {
        // Each section header decides anew. With [a], [b], [c] and the name b, dropping turns true
        // at [b] and false at [c], so b's keys and its blank line go. The whole header is
        // compared: removing "log" leaves "log2".
        if (line.starts_with("[")) dropping = line == "[" + name + "]";
        if (!dropping) kept += line + "\n";
    }
    in.close();
    std::ofstream(path, std::ios::trunc) << kept;
}

PostgresServer postgresServer() {
    // Braced initializers are evaluated from left to right, so the error names the first variable
    // missing in this order.
    return {required("ZQ_PG_HOST"), required("ZQ_PG_PORT"), required("ZQ_PG_DATABASE"), required("ZQ_PG_USER"),
            required("ZQ_PG_PASSWORD")};
}

DataSourceEntries postgresEntries(const PostgresServer& server) {
    // User and password are not written to the file; they are passed when connecting, as in
    // runStatements().
    return {{"Driver", kPostgresDriver},
            {"Servername", server.host},
            {"Port", server.port},
            {"Database", server.database},
            // A failed statement rolls back only itself.
            {"Protocol", "7.4-2"}};
}

void runStatements(const std::string& dataSource, const std::string& user, const std::string& password,
                   const std::vector<std::string>& statements) {
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    // When the connection fails, no statement runs and the caller is not told.
    if (SQL_SUCCEEDED(SQLConnect(hdbc, text(dataSource), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS))) {
        for (const std::string& sql : statements) {
            // A new handle for each statement, so a failed one leaves no state behind for the
            // next.
            SQLHSTMT hstmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
            SQLExecDirect(hstmt, text(sql), SQL_NTS);
            SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        }
        SQLDisconnect(hdbc);
    }
    // Handles are freed in the reverse order of their making: ODBC refuses to free an environment
    // that still has a connection.
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
}

}  // namespace zqtest
