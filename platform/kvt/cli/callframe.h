// What every call of the library does around its own work: it refuses a
// handle that is not its own, starts the handle's diagnostics afresh, lets
// the CLI fault hook fail the call before anything happens, keeps how the
// call ended and traces a failure under the library's trace word.
#pragma once

#include <sql.h>

#include "calls.h"
#include "handles.h"
#include "kvtfault.h"

namespace kvt::cli {

// Traces a failed call (when the trace word asks for errors); answers rc.
SQLRETURN traceFailure(Call call, SQLRETURN rc);
// Records the failure that the fault hook made of a call.
void recordFault(Call call, HandleRecord* record, const char* sqlstate, int native);

// Whether the fault hook fails this call; if so the failure's record goes
// to `record` (when there is one to take it).
inline bool injectedFault(Call call, HandleRecord* record) {
    if (!KVT_FAULT_CLI_ARMED()) return false;
    char sqlstate[6];
    int native = 0;
    if (!kvtFaultCli(callName(call), sqlstate, &native)) return false;
    recordFault(call, record, sqlstate, native);
    return true;
}

// Runs body(record) as call `call` on the handle's record (null: not ours).
template <class Record, class Body>
SQLRETURN framed(Call call, Record* record, Body&& body) {
    if (!record) return traceFailure(call, SQL_INVALID_HANDLE);
    record->beginCall();
    const SQLRETURN rc = injectedFault(call, record) ? SQL_ERROR : body(*record);
    record->endCall(rc);
    return rc == SQL_ERROR ? traceFailure(call, rc) : rc;
}

}  // namespace kvt::cli
