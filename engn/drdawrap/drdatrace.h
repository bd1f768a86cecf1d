// The wrapper's trace and diagnostic log: entry, exit, data and error
// records of its operations under component 0x1960 (flag word 0x60, the
// component's low byte), and the diagnostic-log records of its failures
// (component 44). Neither ever holds a password.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sqlt.h"

namespace drda {

inline constexpr uint32_t kTraceComponent = 0x1960;
inline constexpr int kTraceWord = kTraceComponent & 0xFF;
inline constexpr uint32_t kLogComponent = 44;
// The server's own initialization logs under the engine's component 38.
inline constexpr uint32_t kServerInitLogComponent = 38;

// The function numbers of the traced operations; their names are registered
// when the library loads (drdatrace.cpp).
enum Function : uint32_t {
    kFnHook = 1,
    kFnWrapperCreate,
    kFnWrapperDestroy,
    kFnCreateServer,
    kFnServerInit,
    kFnServerKind,
    kFnServerFamily,
    kFnCreateUser,
    kFnInitializeUser,
    kFnCreateNickname,
    kFnCreateConnection,
    kFnConnectionCreate,
    kFnConnectionDestroy,
    kFnConnectValues,
    kFnFoldText,
    kFnConnect,
    kFnDisconnect,
    kFnCommit,
    kFnRollback,
    kFnTransactionEnded,
    kFnCreateQuery,
    kFnCreateLock,
    kFnCreateOther,
    kFnStatementCreate,
    kFnStatementDestroy,
    kFnPrepare,
    kFnDoPrep,
    kFnOpen,
    kFnExecute,
    kFnExecuteDirect,
    kFnIudPrep,
    kFnCloseCursor,
    kFnTwoPhase,
    kFnQueryOpen,
    kFnQueryReopen,
    kFnQueryFetch,
    kFnQueryClose,
    kFnLock,
    kFnBindPackage,
    kFnXaOpen,
    kFnXaClose,
    kFnXaBranch,
    kFnXaRecover,
    kFnReportXaError = 68,
    kFnPrintCol,
    kFnAllocInput,
    kFnSubstitute,
    kFnBindMarkers,
    kFnBindInput,
    kFnProcessInput,
    kFnPreparePassthru,
    kFnAllocOutput,
    kFnBindOutput,
    kFnBlockFetch,
    kFnProcessOutput,
    kFnFetchLob,
    kFnDescribe,
    kFnPassthruPrepare,
    kFnPassthruDescribe,
    kFnPassthruExecute,
    kFnPassthruOpen,
    kFnPassthruFetch,
    kFnPassthruClose,
    kFnIudCreate,
    kFnInsertRow,
    kFnUpdateRow,
    kFnDeleteRow,
    kFnSvptCreate,
    kFnSetSavepoint,
    kFnReleaseSavepoint,
    kFnRollbackSavepoint,
    kFnRegisterNickname,
    kFnTableInfo,
    kFnColumnInfo,
    kFnIndexInfo,
    kFnViewInfo,
    kFnIndexKeys,
    kFnPrimaryKeys,
    kFnConstraintKeys,
    kFnCreateRemoteTable,
    kFnAlterRemoteTable,
    kFnDropRemoteTable,
    kFnRemoteStatement,
    kFnSqlgnerr = 266,
};

constexpr uint32_t functionId(Function f) { return kTraceComponent << 16 | f; }

// Entry at construction, exit with the result given to `result`; a
// failing result is also an error point.
class Trace {
public:
    explicit Trace(Function function) : m_id(functionId(function)) {
        if (SQLT_WANTS_ENTRY(kTraceWord)) sqltEntry(m_id);
    }
    ~Trace() {
        if (SQLT_WANTS_EXIT(kTraceWord)) sqltExit(m_id, m_result);
    }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    int result(int rc) {
        m_result = rc;
        if (rc != 0 && SQLT_WANTS_ERROR(kTraceWord)) sqltError(m_id, 1, sizeof rc, &rc);
        return rc;
    }
    void data(uint32_t probe, const void* bytes, size_t length) const {
        if (SQLT_WANTS_DATA(kTraceWord)) sqltData(m_id, probe, length, bytes);
    }
    void error(uint32_t probe, const void* bytes, size_t length) const {
        if (SQLT_WANTS_ERROR(kTraceWord)) sqltError(m_id, probe, length, bytes);
    }
    uint32_t id() const { return m_id; }

private:
    uint32_t m_id;
    int64_t m_result = 0;
};

// A diagnostic-log record of the wrapper (component 44 unless given).
void logText(Function function, uint32_t probe, const char* text, int level = SQLT_LEVEL_ERROR,
             uint32_t component = kLogComponent);
// The same with a 4-byte integer as its data.
void logValue(Function function, uint32_t probe, const char* text, int32_t value, int level = SQLT_LEVEL_ERROR,
              uint32_t component = kLogComponent);

}  // namespace drda
