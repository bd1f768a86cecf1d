/*
 * Opens a short-lived connection through the CLI, runs a statement on it if asked, and reduces the
 * outcome to one number. Each call builds its own environment and connection and frees them before
 * it returns, so calls share no state. After a failure the diagnostic is read first and the
 * handles are freed later, because the record goes with its handle.
 */
#include "StoreConnect.h"

#include "kvtsqlcli.h"

namespace mgmtprovtest {

int32_t connectOnce(const std::string& dataSource, const std::string& user, const std::string& password) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    auto chars = [](const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); };
    // An empty user or password is passed as a null pointer instead of an empty string.
    const SQLRETURN rc = SQLConnect(dbc, chars(dataSource), SQL_NTS, user.empty() ? nullptr : chars(user), SQL_NTS,
                                    password.empty() ? nullptr : chars(password), SQL_NTS);
    int32_t native = 0;
    if (SQL_SUCCEEDED(rc)) {
        // A connection has to be closed before its handle can be freed.
        SQLDisconnect(dbc);
    } else {
        SQLCHAR state[6] = {};
        SQLINTEGER code = 0;
        SQLCHAR text[512];
        SQLSMALLINT length = 0;
        SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &code, text, sizeof text, &length);
        // A failure without a native code becomes -1, since 0 means success to the caller.
        native = code ? code : -1;
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return native;
}

int32_t runOnce(const std::string& dataSource, const std::string& statement) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    auto chars = [](const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); };
    // Names the handle to ask for the diagnostic. It stays the connection through the log-on and
    // the statement's allocation, as a failed allocation is reported on the parent handle, and
    // moves to the statement once that has been executed.
    SQLSMALLINT failedType = SQL_HANDLE_DBC;
    SQLHANDLE failed = dbc;
    SQLRETURN rc = SQLConnect(dbc, chars(dataSource), SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS);
    const bool connected = SQL_SUCCEEDED(rc);
    if (connected) rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    if (connected && SQL_SUCCEEDED(rc)) {
        rc = SQLExecDirect(stmt, chars(statement), SQL_NTS);
        failedType = SQL_HANDLE_STMT;
        failed = stmt;
    }
    int32_t native = 0;
    if (!SQL_SUCCEEDED(rc)) {
        SQLCHAR state[6] = {};
        SQLINTEGER code = 0;
        SQLCHAR text[512];
        SQLSMALLINT length = 0;
        SQLGetDiagRec(failedType, failed, 1, state, &code, text, sizeof text, &length);
        native = code ? code : -1;
    }
    // Children go before parents: statement, connection, environment.
    if (stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (connected) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return native;
}

}  // namespace mgmtprovtest
