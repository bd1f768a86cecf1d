// The framework's trace records and its one way of raising an error: entry
// and exit of its calls under component SQLQG_TRACE_COMPONENT (flag word its
// low byte), function numbers below; no option value or password is ever
// traced.
#pragma once

#include <cstdint>

#include "sqlt.h"

namespace kvt::qg {

inline constexpr uint32_t kTraceComponent = 0x1962;
inline constexpr int kTraceWord = static_cast<int>(kTraceComponent & 0xFF);

enum Function : uint32_t {
    kFnAddOption = 1,
    kFnUnpackOptions = 2,
    kFnCopySetValid = 3,
    kFnInsertColumn = 4,
    kFnSqlText = 5,
    kFnInsertIntoSql = 6,
    kFnMoveHostVar = 7,
    kFnRuntimeInfo = 8,
    kFnConnect = 9,
    kFnFindConnection = 10,
    kFnEndUnitOfWork = 11,
    kFnGetLocalType = 12,
    kFnInitializeServer = 13,
    kFnInitializeUser = 14,
    kFnRegisterNickname = 15,
    kFnRemoteTable = 16,
    kFnDescribeList = 17,
    kFnConvertCase = 18,
};

class TraceCall {
public:
    explicit TraceCall(Function function) : m_id((kTraceComponent << 16) | function) {
        if (SQLT_WANTS_ENTRY(kTraceWord)) sqltEntry(m_id);
    }
    ~TraceCall() {
        if (SQLT_WANTS_EXIT(kTraceWord)) sqltExit(m_id, m_result);
    }
    TraceCall(const TraceCall&) = delete;
    TraceCall& operator=(const TraceCall&) = delete;
    // Records the call's result; a failure also as an error point.
    int result(int rc) {
        m_result = rc;
        if (rc != 0 && SQLT_WANTS_ERROR(kTraceWord)) sqltError(m_id, 1, sizeof rc, &rc);
        return rc;
    }
    // A data point: a name, a length, never a value or a password.
    void data(uint32_t probe, const void* bytes, size_t length) const {
        if (SQLT_WANTS_DATA(kTraceWord)) sqltData(m_id, probe, length, bytes);
    }

private:
    uint32_t m_id;
    int64_t m_result = 0;
};

// The SQL codes the framework raises.
inline constexpr int kSystemError = -901;       // a malformed request or record
inline constexpr int kTooLong = -101;           // a statement text past its limit
inline constexpr int kNoMemory = -1822;         // the engine's memory is short

// Raises `sqlcode` through sqlqgError under `routine` with one token; answers it.
int raise(const char* routine, const char* token, int sqlcode = kSystemError);

}  // namespace kvt::qg
