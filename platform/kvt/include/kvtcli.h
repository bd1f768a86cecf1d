// The CLI extras of libkvtcli.so, beside the ODBC calls.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The engine's SQL code for one ODBC diagnostic: the SQLSTATE (its first five
// characters; no terminator needed), the driver's native code and its message
// text (or null). The same table as the first family's normaliseSqlCode
// (sqlerrors.h): from the SQLSTATE where it is specific, else from the
// driver's text and code; without a match the native code, or -9999 for 0.
int kvtcliNormaliseSqlCode(const char* sqlstate, long native_error, const char* message);

#ifdef __cplusplus
}  // extern "C"
#endif
