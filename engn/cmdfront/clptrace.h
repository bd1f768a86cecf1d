// The front end's trace: entry and exit records of its main routines, and
// texts such as "FPSYSERR: ..." that go to the layer's trace (never to the
// user) when the component's bits ask for them. Tracing changes nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "sqlt.h"

inline constexpr int kClpTraceWord = 33;
inline constexpr uint32_t kClpTraceId = 33u << 16;

// The function numbers of the traced routines.
enum ClpTraceFunction : uint32_t {
    CLP_TRACE_API = 1,
    CLP_TRACE_ATLD_API,
    CLP_TRACE_INIT,
    CLP_TRACE_ATLD_INIT,
    CLP_TRACE_TERM,
    CLP_TRACE_RUN_INPUT,
    CLP_TRACE_LOOP,
    CLP_TRACE_DISPATCH,
    CLP_TRACE_OPTIONS,
    CLP_TRACE_PRINT_RESULT,
    CLP_TRACE_CANCEL,
    CLP_TRACE_INIT_CHAR_CLASSES,
    CLP_TRACE_PARSE,
    CLP_TRACE_PARSE_STEP,
    CLP_TRACE_PARSE_ERROR,
    CLP_TRACE_BP_CONNECT,
    CLP_TRACE_BP_START,
    CLP_TRACE_BP_SEND,
    CLP_TRACE_BP_READ_CMDCB,
    CLP_TRACE_BP_READ_MSGLINE,
    CLP_TRACE_BP_CLOSE,
    CLP_TRACE_BP_EXECUTE,
    CLP_TRACE_HANDLER,
    CLP_TRACE_PASSWORD,
    CLP_TRACE_TEXTS = 100,
};

inline void clp_trace_text(uint32_t probe, const char* text) {
    if (SQLT_WANTS_ERROR(kClpTraceWord)) sqltError(kClpTraceId | CLP_TRACE_TEXTS, probe, std::strlen(text), text);
}

// Entry at construction, exit with the result given to `result` when the
// routine returns.
class ClpTrace {
public:
    explicit ClpTrace(ClpTraceFunction function) : m_id(kClpTraceId | function) {
        if (SQLT_WANTS_ENTRY(kClpTraceWord)) sqltEntry(m_id);
    }
    ~ClpTrace() {
        if (SQLT_WANTS_EXIT(kClpTraceWord)) sqltExit(m_id, m_result);
    }
    ClpTrace(const ClpTrace&) = delete;
    ClpTrace& operator=(const ClpTrace&) = delete;
    int result(int rc) {
        m_result = rc;
        return rc;
    }

private:
    uint32_t m_id;
    int64_t m_result = 0;
};
