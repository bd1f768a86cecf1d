// JQZKVT_Table: the routines of the table class that its neighbours share
// (the view and constraint classes read tables the same way).
#pragma once

#include "sqlca.h"
#include "tablerequests.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// Request 22 with the name (null: every table), one instance per row to
// the sink; a row that fails does not stop the fetches, and once err holds
// an error no further instance is handed on. The HRESULT of the last row.
HRESULT wmiEnumTables(const char* name, const OLECHAR* className, IWbemServices* ns, IWbemContext* context,
                      IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err);
// The instance of one row: Name the key when given, else TABNAME; the
// column names from request 23. On S_OK *out holds one reference.
HRESULT wmiFillTableInstance(const char* key, IWbemServices* ns, const wmiTableRow& row, const OLECHAR* className,
                             IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err, IWbemClassObject** out);
// Request 23 for the row: the array (the caller's, or null) and the
// record's result.
HRESULT wmiGetTableColumnNames(const wmiTableRow& row, SAFEARRAY** names, struct sqlca& ca, wmiErrorRecord& err);

// The class's execute-method handler (tablemethods.cpp).
HRESULT wmiTableExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG flags, IWbemContext* context,
                           IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err);
