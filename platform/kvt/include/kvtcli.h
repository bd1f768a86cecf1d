// The CLI extras of libkvtcli.so, beside the ODBC calls.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The engine's SQL code for one ODBC diagnostic: the SQLSTATE (its first five
// characters; no terminator needed), the driver's native code and its message
// text (or null). The same table as the first family's normaliseSqlCode
// (sqlerrors.h): 0 for success and warning states, 100 for no data; a
// failure from the SQLSTATE where it is specific, else from the driver's text
// and code; without a match (or without a state) the generic failure -9999,
// never the native code, which the caller keeps beside it.
int kvtcliNormaliseSqlCode(const char* sqlstate, long native_error, const char* message);

#ifdef __cplusplus
}  // extern "C"
#endif
