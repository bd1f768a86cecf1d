// Entry and exit of a partitioned-load routine in the engine's trace.
#pragma once

#include <stdint.h>

#include "sqlt.h"
#include "sqluint.h"

// The trace point of routine `number` of the load's component.
constexpr uint32_t sqlusTracePoint(uint32_t number) { return (uint32_t(SQLU_COMPONENT) << 16) | number; }

// Records the entry at construction and the exit with its result.
class sqlusTraceScope {
public:
    explicit sqlusTraceScope(uint32_t point) : m_point(point) {
        if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(m_point);
    }
    sqlusTraceScope(const sqlusTraceScope&) = delete;
    sqlusTraceScope& operator=(const sqlusTraceScope&) = delete;
    int exit(int result) {
        if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(m_point, result);
        return result;
    }

private:
    uint32_t m_point;
};
