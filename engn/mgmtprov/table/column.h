// JQZKVT_Column: the routines of the column class, for its tests.
#pragma once

#include "sqlca.h"
#include "tablerequests.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// Request 14 for the column of the table (in that schema when given):
// 0 the row is in `row`, 100 no such column, negative a failure recorded.
int16_t wmiLookupColumn(const char* column, const char* table, const char* schema, wmiColumnRow& row,
                        struct sqlca& ca, wmiErrorRecord& err);
// The instance of a row with its JQZKVT_ColumnOptions; on S_OK *out holds
// one reference.
HRESULT wmiColumnToInstance(IWbemServices* ns, const wmiColumnRow& row, IWbemClassObject** out,
                            const OLECHAR* className, IWbemContext* context, wmiErrorRecord& err);
