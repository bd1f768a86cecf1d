// The two kinds of failure record of the ODBC layer (inside basert):
// records built from what the layer itself saw, and records built from the
// CLI's diagnostics, whose secondary code is the engine's SQL code.
#pragma once

#include <sql.h>

#include "ZQRC.h"
#include "ZQSTRING.h"

// One diagnostic record of the CLI.
struct OdbcDiagnostic {
    ZQSTRING state;    // SQLSTATE, five characters
    long native = 0;   // the driver's own error number
    ZQSTRING message;
};

// The first diagnostic of a handle; false when the CLI holds none.
bool firstDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle, OdbcDiagnostic& out);

// A failure record without diagnostics: code, domain ODBC, method, tokens 1
// and 2, the process's command line and (withHost) the local host name.
ZQRC odbcFailure(int code, const ZQSTRING& method, const ZQSTRING& token1 = {},
                 const ZQSTRING& token2 = {}, bool withHost = true);
// The same, with the local host, and an SQL code of the layer's own as
// secondary code.
ZQRC odbcFailureWithSqlCode(int code, int sqlCode, const ZQSTRING& method,
                            const ZQSTRING& token1 = {}, const ZQSTRING& token2 = {});

// The record of the CLI's diagnostics after a call that returned lastRc:
// success when lastRc is 0; the no-data record (secondary code 100, SQLSTATE
// "02000") when it is 100 or a diagnostic says "02000"; otherwise every
// diagnostic overwrites the record in turn, so the last one wins. A null
// statement handle reads the connection's diagnostics. Without any
// diagnostic, a failed call (lastRc negative) gives the failure record with
// secondary code -9999 and a warning gives success.
ZQRC odbcDiagnostics(SQLRETURN lastRc, SQLHDBC connection, SQLHSTMT statement,
                     const ZQSTRING& method, int code, const ZQSTRING& token1 = {},
                     const ZQSTRING& token2 = {});

// Fills the code, normalised secondary code, SQLSTATE and system message of rc
// from one diagnostic.
void applyDiagnostic(ZQRC& rc, int code, const OdbcDiagnostic& d);
