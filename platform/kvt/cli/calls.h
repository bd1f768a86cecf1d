// The library's calls by number: the low half of each call's trace id, and
// the name by which the fault hook and the statement recorder know it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kvt::cli {

enum class Call : uint16_t {
    AllocHandle = 1,
    FreeHandle,
    SetEnvAttr,
    SetConnectAttr,
    GetConnectAttr,
    SetConnectOption,
    SetStmtAttr,
    SetStmtOption,
    Connect,
    DriverConnect,
    Disconnect,
    EndTran,
    Transact,
    Prepare,
    Execute,
    ExecDirect,
    BindParameter,
    SetParam,
    BindCol,
    Fetch,
    FetchScroll,
    GetData,
    NumResultCols,
    DescribeCol,
    ColAttribute,
    RowCount,
    FreeStmt,
    CloseCursor,
    Cancel,
    GetInfo,
    GetLength,
    GetSubString,
    GetPosition,
    SetConnection,
    Columns,
    Tables,
    GetCursorName,
};

// The names in the order of Call, from AllocHandle on.
inline constexpr const char* kCallNames[] = {
    "SQLAllocHandle",   "SQLFreeHandle",    "SQLSetEnvAttr",  "SQLSetConnectAttr", "SQLGetConnectAttr",
    "SQLSetConnectOption", "SQLSetStmtAttr", "SQLSetStmtOption", "SQLConnect",     "SQLDriverConnect",
    "SQLDisconnect",    "SQLEndTran",       "SQLTransact",    "SQLPrepare",        "SQLExecute",
    "SQLExecDirect",    "SQLBindParameter", "SQLSetParam",    "SQLBindCol",        "SQLFetch",
    "SQLFetchScroll",   "SQLGetData",       "SQLNumResultCols", "SQLDescribeCol",  "SQLColAttribute",
    "SQLRowCount",      "SQLFreeStmt",      "SQLCloseCursor", "SQLCancel",         "SQLGetInfo",
    "SQLGetLength",     "SQLGetSubString",  "SQLGetPosition", "kvtcliSetConnection", "SQLColumns",
    "SQLTables",        "SQLGetCursorName",
};
static_assert(std::size(kCallNames) == static_cast<size_t>(Call::GetCursorName), "one name per call");

// "SQLPrepare" and so on; "kvtcliSetConnection".
inline const char* callName(Call call) { return kCallNames[static_cast<size_t>(call) - 1]; }
// The call's function id: the library's trace component in the high half.
uint32_t traceId(Call call);

}  // namespace kvt::cli
