// The call table of libkvtcli.so: the ODBC names as the engine's libraries
// write them, which kvtsqlcli.h maps onto the library's entries.
#include "kvtcli_bench.h"
#include "kvtsqlcli.h"

OdbcCalls cliCalls() {
    return {&SQLAllocHandle, &SQLFreeHandle,    &SQLSetEnvAttr, &SQLConnect, &SQLDisconnect,
            &SQLSetConnectAttr, &SQLEndTran,    &SQLExecDirect, &SQLPrepare, &SQLBindParameter,
            &SQLBindCol,     &SQLExecute,       &SQLFetch,      &SQLFreeStmt};
}
