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

void recordFault(Call call, HandleRecord* record, const char* sqlstate, int native) {
    if (record) record->fail(sqlstate, native, std::string(callName(call)) + " failed by the CLI fault hook");
}

}  // namespace kvt::cli
