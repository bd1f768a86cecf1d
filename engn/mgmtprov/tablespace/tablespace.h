// JQZKVT_TableSpace: the table spaces of the database the provider's
// connection is open on, read from SYSCAT.TABLESPACES through requests 10,
// 8 and 9 and changed by statements run as request 1. The routines shared
// with the table-space class's neighbours.
#pragma once

#include <string>

#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// The name of the buffer pool of an id into name (129 bytes): request
// 12's result (0 or 1 a row, 100 none, negative a failure recorded).
int16_t wmiGetBufferPoolNameById(int32_t id, char* name, struct sqlca& ca, wmiErrorRecord& err);

// A parameter error of a class: the operation and the parameter text,
// kind 0, 87, SQLCODE -1042 in ca.
void wmiRecordParameterError(wmiErrorRecord& err, struct sqlca& ca, const char16_t* operation,
                             const std::u16string& parameter);
// A name as the statement writes it, or false with a parameter error
// naming `property`: only an ordinary identifier or one delimited
// identifier is written, anything else could change the statement.
bool wmiStatementName(const char* text, const char16_t* operation, const char16_t* property, std::string& out,
                      struct sqlca& ca, wmiErrorRecord& err);
// Runs a statement as request 1; one longer than the statement buffers
// is refused as a parameter error naming `property`, never cut.
void wmiRunStatement(const std::string& statement, const char16_t* operation, const char16_t* property,
                     struct sqlca& ca, wmiErrorRecord& err);
