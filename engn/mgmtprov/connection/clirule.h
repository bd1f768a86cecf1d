// The provider's rule for the outcome of every call-level-interface call
// (made on the connection thread only): every result other than
// SQL_SUCCESS is traced (data points 98, the 16-bit result, and 99, the
// function's name in UTF-16); after a failure (a negative result) the first
// diagnostic record of the handle the call worked on goes into the caller's
// sqlca (SQLSTATE, native error as SQLCODE) and the error record's text,
// and, when the record could be read, the error record gets the function's
// name, kind 3 and a copy of the sqlca.
//
// The interface speaks plain types: the ODBC headers and the COM headers
// name the same Windows types differently, so no file includes both.
#pragma once

#include <cstdint>

struct sqlca;
struct wmiErrorRecord;

// Answers rc (an SQLRETURN) unchanged. handleType (SQL_HANDLE_*) and
// handle: the handle the call worked on (the environment after a failed
// connection allocation, the connection after a failed statement
// allocation).
int16_t wmiCliOutcome(int16_t rc, const char16_t* function, int16_t handleType, void* handle, struct sqlca* ca,
                      wmiErrorRecord* err);

// The record's part of the rule, once the diagnostic was read: the
// function's name, kind 3, the message and a copy of the sqlca.
void wmiRecordCliFailure(wmiErrorRecord& err, const char16_t* function, const char* message, const struct sqlca& ca);
