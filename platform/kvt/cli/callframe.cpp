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
    for (unsigned i = 0; i < count; ++i) {
        Diagnostic d{records[i].sqlstate, records[i].native, text};
        for (std::string_view t = records[i].tokens; !t.empty();) {
            const size_t bar = std::min(t.find('|'), t.size());
            d.tokens.emplace_back(t.substr(0, bar));
            t.remove_prefix(std::min(bar + 1, t.size()));
        }
        record->fail(std::move(d));
    }
}

SQLRETURN injectRowStatus(Call call, HandleRecord& record, const kvt_fault_cli_record& fault, SQLRETURN rc) {
    if (record.type() != SQL_HANDLE_STMT) return rc;
    SQLUSMALLINT* statuses = nullptr;
    SQLULEN* fetched = nullptr;
    SQLGetStmtAttr(record.handle(), SQL_ATTR_ROW_STATUS_PTR, &statuses, 0, nullptr);
    SQLGetStmtAttr(record.handle(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0, nullptr);
    if (!statuses || (fetched && fault.row >= *fetched)) return rc;
    statuses[fault.row] = static_cast<SQLUSMALLINT>(fault.row_status);
    if (fault.row_status != SQL_ROW_ERROR) return rc;
    recordFault(call, &record, &fault, 1);
    return SQL_SUCCESS_WITH_INFO;
}

}  // namespace kvt::cli
