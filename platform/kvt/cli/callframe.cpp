#include "callframe.h"

#include <cstdint>
#include <string>

#include "kvtsqlcli.h"
#include "sqlt.h"

namespace kvt::cli {

SQLRETURN traceFailure(Call call, SQLRETURN rc) {
    if (SQLT_WANTS_ERROR(KVTCLI_TRACE_WORD)) {
        const int16_t result = rc;
        sqltError(traceId(call), 1, sizeof result, &result);
    }
    return rc;
}

void recordFault(Call call, HandleRecord* record, const kvt_fault_cli_record* records, unsigned count) {
    if (!record) return;
    const std::string text = std::string(callName(call)) + " failed by the CLI fault hook";
    // Own records in the chain's order.
    for (unsigned i = 0; i < count; ++i) record->fail(records[i].sqlstate, records[i].native, text);
}

}  // namespace kvt::cli
