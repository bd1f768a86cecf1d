/*
 * Reads attributes of a data source's entry and prepares a new session with SQL statements. The
 * whole list is gathered first, then run in order on one statement handle until one fails, with
 * automatic commit switched on around the run if it was off. An absent result means success; a
 * present one holds at least one diagnostic.
 */
#include "datasource.h"

#include <odbcinst.h>
#include <sqlext.h>

#include <string.h>

#include "diagnostics.h"
#include "sqlerrors.h"
#include "storesources.h"

namespace kvt::cli {

namespace {

// SQLite's LIKE is case-insensitive and its foreign keys unchecked unless
// the session asks; the engine's LIKE is case-sensitive and its keys hold.
const std::vector<std::string> kSqliteSession = {"PRAGMA case_sensitive_like=ON", "PRAGMA foreign_keys=ON"};

// The order is the order of running, so the entry's own statements come last and can override the
// earlier settings. If the back end's name cannot be read, the SQLite ones are left out.
std::vector<std::string> sessionStatements(SQLHDBC dbc, std::string_view dataSource, std::string_view defaultSchema) {
    std::vector<std::string> statements;
    SQLCHAR dbms[64] = {};
    if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, nullptr)) &&
        strcmp(reinterpret_cast<const char*>(dbms), "SQLite") == 0)
        statements = kSqliteSession;
    for (std::string& sql : storeSessionStatements(dataSource, defaultSchema)) statements.push_back(std::move(sql));
    for (int n = 1; n <= 9; ++n) {
        const std::string key = n == 1 ? "KvtSessionSql" : "KvtSessionSql" + std::to_string(n);
        std::string sql = dataSourceAttribute(dataSource, key.c_str());
        // A gap in the numbering does not end the search: KvtSessionSql3 runs even without a
        // KvtSessionSql2.
        if (!sql.empty()) statements.push_back(std::move(sql));
    }
    return statements;
}

// Runs the statements on a statement handle of its own.
std::optional<std::vector<Diagnostic>> run(SQLHDBC dbc, const std::vector<std::string>& statements) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // Without a statement handle, the reason for the failure is on the connection.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return driverRecords(SQL_HANDLE_DBC, dbc);
    std::optional<std::vector<Diagnostic>> failure;
    for (const std::string& sql : statements) {
        SQLCHAR* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str()));
        const SQLRETURN rc = SQLExecDirect(stmt, text, SQL_NTS);
        // SQL_NO_DATA is what an UPDATE or DELETE that touches no row returns, which is no failure
        // here.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            // The records belong to the statement handle, so they are read before it is freed.
            failure = driverRecords(SQL_HANDLE_STMT, stmt);
            break;
        }
        // A statement that returned rows leaves a cursor open, and the next one could not run on
        // this handle until it is closed.
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return failure;
}

}  // namespace

std::string dataSourceAttribute(std::string_view dataSource, const char* key) {
    if (dataSource.empty()) return {};
    const std::string section(dataSource);
    std::string value(1024, '\0');
    for (;;) {
        const int length = SQLGetPrivateProfileString(section.c_str(), key, "", value.data(),
                                                      static_cast<int>(value.size()), "odbc.ini");
        // In the first 1024 bytes a length of 1022 is accepted, while 1023 leads to another read
        // with 2048. The doubling stops at 65536, whose read is taken as it is.
        if (length < 0) return {};
        // A value that fills the buffer may have been cut: read it again in a larger one.
        if (static_cast<size_t>(length) + 1 < value.size() || value.size() >= 65536) {
            value.resize(static_cast<size_t>(length));
            return value;
        }
        value.assign(value.size() * 2, '\0');
    }
}

std::optional<std::vector<Diagnostic>> runSessionStatements(SQLHDBC dbc, std::string_view dataSource,
                                                            std::string_view defaultSchema) {
    const std::vector<std::string> statements = sessionStatements(dbc, dataSource, defaultSchema);
    if (statements.empty()) return std::nullopt;
    // If the attribute cannot be read, this initial value stands and the mode is left alone.
    SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
    SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    // SQLite ignores a PRAGMA inside a transaction, and a rolled-back
    // transaction would undo a setting on PostgreSQL.
    if (autocommit == SQL_AUTOCOMMIT_OFF)
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    // The diagnostics are already copied when the mode is put back below, so that call cannot
    // disturb them.
    std::optional<std::vector<Diagnostic>> failure = run(dbc, statements);
    if (autocommit == SQL_AUTOCOMMIT_OFF)
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    // The driver may fail without leaving a record; the caller still gets one to report.
    if (failure && failure->empty())
        failure->push_back({"HY000", kSqlNoNativeCode, "[KVT][CLI] a session statement of the data source failed"});
    return failure;
}

}  // namespace kvt::cli
