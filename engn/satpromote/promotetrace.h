// The promotion's trace: entry, data and exit records of every routine
// under component 0x1B4A, whose flag word in g_sqltCompTraceFlags is the
// component's low byte (74). The word is read before every record, so that
// tracing can be switched while a call runs. Parameter 22, the users and
// passwords and the connection information are never traced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sqlt.h"

namespace satpromote {

inline constexpr uint32_t kTraceComponent = 0x1B4A;
inline constexpr int kTraceWord = kTraceComponent & 0xFF;

// The function numbers of the traced routines; their names are registered
// when the library loads (promotetrace.cpp).
enum TraceFunction : uint32_t {
    kFnPromote = 1,
    kFnReadParameters,
    kFnReadTextParameter,
    kFnWriteResults,
    kFnWriteScriptLine,
    kFnPreparePromotion,
    kFnReadMembers,
    kFnCheckSqlOutcome,
    kFnBindPackages,
    kFnCopyTrimmed,
    kFnConnectServer,
    kFnFillSqlca,
    kFnReadConnectionInfo,
    kFnBlankSeparatedLogon,
    kFnCountedLogon,
    kFnGrowTableList,
    kFnGrowMemberList,
    kFnOrderMemberList,
    kFnNewProcessedList,
    kFnAddProcessed,
    kFnSetProcessedTableSpace,
    kFnFindProcessed,
    kFnFreeProcessedList,
    kFnRegistrations,
    kFnSubscriptionSet,
    kFnAppVersion,
    kFnMemberLoop,
};

constexpr uint32_t functionId(TraceFunction f) { return kTraceComponent << 16 | f; }

// Entry at construction, exit with the result given to result().
class PromoteTrace {
public:
    explicit PromoteTrace(TraceFunction function) : m_id(functionId(function)) {
        if (SQLT_WANTS_ENTRY(kTraceWord)) sqltEntry(m_id);
    }
    ~PromoteTrace() {
        if (SQLT_WANTS_EXIT(kTraceWord)) sqltExit(m_id, m_result);
    }
    PromoteTrace(const PromoteTrace&) = delete;
    PromoteTrace& operator=(const PromoteTrace&) = delete;

    int result(int rc) {
        m_result = rc;
        return rc;
    }
    void data(uint32_t probe, const void* bytes, size_t length) const {
        if (SQLT_WANTS_DATA(kTraceWord)) sqltData(m_id, probe, length, bytes);
    }
    void data(uint32_t probe, std::string_view text) const { data(probe, text.data(), text.size()); }
    void data(uint32_t probe, int32_t value) const { data(probe, &value, sizeof value); }
    void data2(uint32_t probe, std::string_view first, std::string_view second) const {
        if (SQLT_WANTS_DATA(kTraceWord)) sqltData2(m_id, probe, first.size(), first.data(), second.size(), second.data());
    }

private:
    uint32_t m_id;
    int64_t m_result = 0;
};

}  // namespace satpromote
