// The product's error formatter (libkvtsys.so): the result record of a
// failure that another message explains.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sets the sqlca's SQL code to `sqlcode` with the one token `identifier`
// (the identifier of the message that explains the failure, as "KVT1002E";
// null: none), and its SQLSTATE from the code. The sqlca's other fields
// stay as they are.
void sqlf_error_format(int32_t sqlcode, const char* identifier, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
