// Entry and exit of a data socket's operation in the engine's trace, under
// the operation's function number (the one its error-log entries carry).
#pragma once

#include <stdint.h>

#include "sqlt.h"
#include "sqluint.h"

// Runs `body` between the operation's entry and exit records; the exit
// record holds its result.
template <class Body>
inline int sqluSocketTraced(uint32_t function, Body&& body) {
    const uint32_t id = (uint32_t(SQLU_COMPONENT) << 16) | function;
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(id);
    const int result = body();
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(id, result);
    return result;
}
