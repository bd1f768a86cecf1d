// What every call of the library does around its own work: it refuses a
// handle that is not its own, starts the handle's diagnostics afresh, lets
// the CLI fault hook fail the call before anything happens, keeps how the
// call ended and traces a failure under the library's trace word.
#pragma once

#include <sql.h>

#include <type_traits>

#include "calls.h"
#include "handles.h"
#include "kvtfault.h"

namespace kvt::cli {

// Traces a failed call (when the trace word asks for errors); answers rc.
SQLRETURN traceFailure(Call call, SQLRETURN rc);
// Records the diagnostics that the fault hook made of a call.
void recordFault(Call call, HandleRecord* record, const kvt_fault_cli_record* records, unsigned count);
// A status hook's row status written into the statement's row-status array
// (when the fetch delivered that row); status 5 with its record, and then
// success with information.
SQLRETURN injectRowStatus(Call call, HandleRecord& record, const kvt_fault_cli_record& fault, SQLRETURN rc);

// What the fault hook makes of this call: 0, KVT_FAULT_CLI_FAIL or
// KVT_FAULT_CLI_INFO; its records go to `record` (when there is one to take
// them).
inline int injectedFault(Call call, HandleRecord* record) {
    if (!KVT_FAULT_CLI_ARMED()) return 0;
    kvt_fault_cli_record records[KVT_FAULT_CLI_MAX_CHAIN];
    unsigned count = 0;
    const int how = kvtFaultCliRecords(callName(call), records, &count);
    if (how == KVT_FAULT_CLI_FAIL) recordFault(call, record, records, count);
    return how;
}

// The statement calls that may begin a unit of work on their connection.
inline bool beginsWork(Call call) {
    switch (call) {
    case Call::Prepare:
    case Call::Execute:
    case Call::ExecDirect:
    case Call::Fetch:
    case Call::FetchScroll:
    case Call::GetData:
    case Call::Columns:
    case Call::Tables:
    case Call::GetLength:
    case Call::GetSubString:
    case Call::GetPosition: return true;
    default: return false;
    }
}

// Runs body(record) as call `call` on the handle's record (null: not ours).
// A hook's failure stands for the call; its success with information or
// no data follows the call's own success.
template <class Record, class Body>
SQLRETURN framed(Call call, Record* record, Body&& body) {
    if (!record) return traceFailure(call, SQL_INVALID_HANDLE);
    record->beginCall();
    if constexpr (std::is_same_v<Record, StatementRecord>)
        if (beginsWork(call)) record->connection().noteWork();
    SQLRETURN rc = SQL_ERROR;
    if (!KVT_FAULT_CLI_ARMED()) {
        rc = body(*record);
    } else {
        kvt_fault_cli_record records[KVT_FAULT_CLI_MAX_CHAIN];
        unsigned count = 0;
        const int how = kvtFaultCliRecords(callName(call), records, &count);
        if (how == KVT_FAULT_CLI_FAIL) {
            recordFault(call, record, records, count);
        } else {
            rc = body(*record);
            if (how == KVT_FAULT_CLI_INFO && SQL_SUCCEEDED(rc)) {
                recordFault(call, record, records, count);
                rc = SQL_SUCCESS_WITH_INFO;
            } else if (how == KVT_FAULT_CLI_NODATA && SQL_SUCCEEDED(rc)) {
                rc = SQL_NO_DATA;
            } else if (how == KVT_FAULT_CLI_STATUS && SQL_SUCCEEDED(rc)) {
                rc = injectRowStatus(call, *record, records[count - 1], rc);
            }
        }
    }
    record->endCall(rc);
    return rc == SQL_ERROR ? traceFailure(call, rc) : rc;
}

}  // namespace kvt::cli
