// The front end's trace records: texts such as "FPSYSERR: ..." go to the
// layer's trace when the component's error bit is on, never to the user.
#pragma once

#include <cstring>

#include "sqlt.h"

inline constexpr int kClpTraceWord = 33;
inline constexpr uint32_t kClpTraceId = 33u << 16;

inline void clp_trace_text(uint32_t probe, const char* text) {
    if (SQLT_WANTS_ERROR(kClpTraceWord)) sqltError(kClpTraceId, probe, std::strlen(text), text);
}
