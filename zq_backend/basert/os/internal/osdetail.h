// Trace helpers shared by the operating-system objects (threads, processes,
// mutexes, events).
#pragma once

#include <cstdint>
#include <string_view>

#include "ZQRC.h"
#include "failure.h"
#include "trace.h"

// A detail line that begins "basert: ts =" (a blank before the equals sign).
inline void basertDetailSpaced(std::string_view text) {
    if (getDebugBasert() > 3) traceDetail(kBasertTsSpaced, text);
}

// A handle (the address of the object's shared state) as a detail value.
inline long handleValue(const void* handle) {
    return static_cast<long>(reinterpret_cast<std::intptr_t>(handle));
}

// The failure of an operation on an object: code, secondary code, domain and
// method name; a thread's failures name their origin too.
inline void setFailure(ZQRC& rc, int code, int secondary, ZQRC::domainType domain,
                       const char* method, FailureOrigin origin = {}) {
    fillFailure(rc, {.code = code,
                     .secondary = secondary,
                     .domain = domain,
                     .method = method,
                     .origin = origin});
}
