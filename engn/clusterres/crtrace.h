// The library's trace records: entry, exit and data of its operations under
// the component word 0x1AEA, errors under 0x1828 or 0x1AE8, each with the
// operation's number in the low 16 bits; a record is made only when the
// component's flag word (its low byte) asks for it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "sqlt.h"

namespace clusterres {

inline constexpr uint32_t kTraceComponent = 0x1AEA;
inline constexpr uint32_t kErrorComponent = 0x1828;     // Open, Terminate
inline constexpr uint32_t kServiceErrorComponent = 0x1AE8;  // the service start, the offline thread

enum TraceFunction : uint32_t {
    kTraceStartup = 0x53,
    kTraceStartService = 0x54,
    kTraceStopService = 0x55,
    kTraceQueryService = 0x56,
    kTraceOpen = 0x57,
    kTraceClose = 0x58,
    kTraceOnline = 0x59,
    kTraceOnlineThread = 0x5A,
    kTraceOfflineThread = 0x5B,
    kTraceTerminate = 0x5C,
    kTraceIsAlive = 0x5D,
    kTraceOffline = 0x5F,
    kTraceProfileValue = 0x71,
    kTraceBatchPath = 0x72,
    kTraceBatchFile = 0x73,
    kTraceBatchProcess = 0x74,
};

constexpr int traceWord(uint32_t component) { return static_cast<int>(component & 0xFF); }

// Entry at construction, exit with the result given to `result`.
class Trace {
public:
    explicit Trace(TraceFunction function) : m_function(function) {
        if (SQLT_WANTS_ENTRY(traceWord(kTraceComponent))) sqltEntry(id());
    }
    ~Trace() {
        if (SQLT_WANTS_EXIT(traceWord(kTraceComponent))) sqltExit(id(), m_result);
    }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    template <class Result>
    Result result(Result rc) {
        if constexpr (std::is_pointer_v<Result> || std::is_null_pointer_v<Result>)
            m_result = static_cast<int64_t>(reinterpret_cast<intptr_t>(rc));
        else
            m_result = static_cast<int64_t>(rc);
        return rc;
    }
    void data(uint32_t probe, uint64_t length, const void* bytes) const {
        if (SQLT_WANTS_DATA(traceWord(kTraceComponent))) sqltData(id(), probe, length, bytes);
    }
    // An error record under another component word, with a traced value.
    void error(uint32_t component, uint32_t probe, int64_t value) const {
        if (SQLT_WANTS_ERROR(traceWord(component))) sqltError(component << 16 | m_function, probe, sizeof value, &value);
    }

private:
    uint32_t id() const { return kTraceComponent << 16 | m_function; }
    TraceFunction m_function;
    int64_t m_result = 0;
};

}  // namespace clusterres
