/*
 * Turns what the CLI reports after a call into a ZQRC. odbcDiagnostics is the main path: it
 * chooses the handle, reads its diagnostic records in order and applies each to a single failure
 * record, while a no-data result gets a record of its own. The diagnostics belong to the latest
 * call on the handle, so they must be read before another ODBC call is made on it.
 */
#include "odbcdiagnostics.h"

#include <sqlext.h>

#include <cstdio>

#include "failure.h"
#include "sqlerrors.h"
#include "tracelevels.h"

namespace {

// Records are numbered from 1. False means there is no such record or it can't be read, and out is
// then left untouched; this is what ends the loop in odbcDiagnostics.
bool readDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number,
                    OdbcDiagnostic& out) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};  // longer texts are cut by the CLI
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(handleType, handle, number, state, &native, message,
                                       sizeof message, &length);
    // SQL_SUCCESS_WITH_INFO is what a message cut to the buffer gives; its record is still used.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return false;
    out.state = ZQSTRING(reinterpret_cast<const char*>(state));
    out.native = native;
    out.message = ZQSTRING(reinterpret_cast<const char*>(message));
    return true;
}

// The record of a failure of the layer: domain ODBC, the process and
// (withHost) the local host as origin.
FailureFields odbcFields(int code, const ZQSTRING& method, const ZQSTRING& token1,
                         const ZQSTRING& token2, bool withHost = true) {
    return {.code = code,
            .domain = ZQRC::ODBC,
            .method = method,
            .origin = withHost ? kProcessAndHostOrigin : kProcessOrigin,
            .tokens = {token1, token2}};
}

ZQRC noDataRecord(int code, const ZQSTRING& method, const ZQSTRING& token1,
                  const ZQSTRING& token2) {
    if (traceLevel(COMP_ZQODBC) > 0)
        std::printf("---------- Error: No Data Found:\n");
    ZQRC rc = odbcFailureWithSqlCode(code, kSqlNoData, method, token1, token2);
    // SQL_NO_DATA need not leave a diagnostic to read the state from, so it is set here.
    rc.SetSQLState("02000");
    return rc;
}

}  // namespace

bool firstDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle, OdbcDiagnostic& out) {
    return readDiagnostic(handleType, handle, 1, out);
}

ZQRC odbcFailure(int code, const ZQSTRING& method, const ZQSTRING& token1,
                 const ZQSTRING& token2, bool withHost) {
    return makeFailure(odbcFields(code, method, token1, token2, withHost));
}

ZQRC odbcFailureWithSqlCode(int code, int sqlCode, const ZQSTRING& method, const ZQSTRING& token1,
                            const ZQSTRING& token2) {
    FailureFields fields = odbcFields(code, method, token1, token2);
    fields.secondary = sqlCode;
    return makeFailure(fields);
}

// Method, tokens and origin are not touched: they stay as the caller's record had them.
void applyDiagnostic(ZQRC& rc, int code, const OdbcDiagnostic& d) {
    rc.SetCode(code);
    rc.SetDomain(ZQRC::ODBC);
    rc.SetSecondaryCode(normaliseSqlCode(d.state.toAscii(), d.native, d.message.toAscii()));
    rc.SetSQLState(d.state);
    rc.SetSystemMessage(d.message);
}

ZQRC odbcDiagnostics(SQLRETURN lastRc, SQLHDBC connection, SQLHSTMT statement,
                     const ZQSTRING& method, int code, const ZQSTRING& token1,
                     const ZQSTRING& token2) {
    if (lastRc == SQL_SUCCESS) return ZQRC();
    if (lastRc == SQL_NO_DATA) return noDataRecord(code, method, token1, token2);
    // A statement's diagnostics are kept on the statement, so the connection is asked only when
    // there is none.
    const SQLSMALLINT type = statement != SQL_NULL_HSTMT ? SQL_HANDLE_STMT : SQL_HANDLE_DBC;
    const SQLHANDLE handle = statement != SQL_NULL_HSTMT ? statement : connection;
    ZQRC rc;
    OdbcDiagnostic d;
    for (SQLSMALLINT n = 1; readDiagnostic(type, handle, n, d); ++n) {
        if (d.state == ZQSTRING("02000")) return noDataRecord(code, method, token1, token2);
        if (n == 1) rc = odbcFailure(code, method, token1, token2);
        applyDiagnostic(rc, code, d);
    }
    // Negative codes are SQL_ERROR and SQL_INVALID_HANDLE; the latter has no handle to read
    // records from. SQL_SUCCESS_WITH_INFO is positive, so without records it ends as an empty
    // ZQRC.
    if (lastRc < 0 && rc == 0) {
        // A failed call that left no diagnostic is still a failure.
        rc = odbcFailureWithSqlCode(code, kSqlNoNativeCode, method, token1, token2);
    }
    return rc;
}
