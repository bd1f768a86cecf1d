// The call table of unixODBC itself, and the helpers both call tables use.
#include <cstdlib>

#include "kvtcli_bench.h"

// Fills one call table with the linked ODBC functions themselves, in the order of the OdbcCalls
// members, so that runStatement and other callers can run the same code over either table.
OdbcCalls rawCalls() {
    return {&SQLAllocHandle, &SQLFreeHandle,    &SQLSetEnvAttr, &SQLConnect, &SQLDisconnect,
            &SQLSetConnectAttr, &SQLEndTran,    &SQLExecDirect, &SQLPrepare, &SQLBindParameter,
            &SQLBindCol,     &SQLExecute,       &SQLFetch,      &SQLFreeStmt};
}

void check(SQLRETURN rc) {
    if (!SQL_SUCCEEDED(rc)) std::abort();
}

SQLCHAR* sqlText(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

void runStatement(const OdbcCalls& calls, SQLHDBC dbc, const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    check(calls.allocHandle(SQL_HANDLE_STMT, dbc, &stmt));
    const SQLRETURN rc = calls.execDirect(stmt, sqlText(sql), SQL_NTS);
    // A searched DELETE that touches no row returns SQL_NO_DATA, so clearing an empty table
    // passes.
    if (rc != SQL_NO_DATA) check(rc);
    calls.freeHandle(SQL_HANDLE_STMT, stmt);
}
