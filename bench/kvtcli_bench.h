// The calls that bench_kvtcli makes, as a table: the same work runs through
// libkvtcli.so's entries and through unixODBC's own.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

struct OdbcCalls {
    decltype(&SQLAllocHandle) allocHandle;
    decltype(&SQLFreeHandle) freeHandle;
    decltype(&SQLSetEnvAttr) setEnvAttr;
    decltype(&SQLConnect) connect;
    decltype(&SQLDisconnect) disconnect;
    decltype(&SQLSetConnectAttr) setConnectAttr;
    decltype(&SQLEndTran) endTran;
    decltype(&SQLExecDirect) execDirect;
    decltype(&SQLPrepare) prepare;
    decltype(&SQLBindParameter) bindParameter;
    decltype(&SQLBindCol) bindCol;
    decltype(&SQLExecute) execute;
    decltype(&SQLFetch) fetch;
    decltype(&SQLFreeStmt) freeStmt;
};

// Through libkvtcli.so (kvtsqlcli.h's names).
OdbcCalls cliCalls();
// Through unixODBC itself.
OdbcCalls rawCalls();

// Ends the benchmark when a call fails.
void check(SQLRETURN rc);
SQLCHAR* sqlText(const std::string& text);
// Runs a statement on a handle of its own; a DELETE of no row is success.
void runStatement(const OdbcCalls& calls, SQLHDBC dbc, const std::string& sql);
