/*
 * Keeps one atomic integer per component, index-checked on access; relaxed order is enough for
 * values that stand alone.
 */
#include "tracelevels.h"

#include <atomic>

namespace {

std::atomic<int> g_levels[kComponentCount] = {};

bool known(ComponentEnum component) { return component >= 0 && component < kComponentCount; }

}  // namespace

int traceLevel(ComponentEnum component) {
    return known(component) ? g_levels[component].load(std::memory_order_relaxed) : 0;
}

void setTraceLevel(ComponentEnum component, int level) {
    if (known(component)) g_levels[component].store(level, std::memory_order_relaxed);
}

void resetTraceLevels() {
    // Not one atomic step: a concurrent reader can see some levels cleared before others.
    for (std::atomic<int>& level : g_levels) level.store(0, std::memory_order_relaxed);
}
