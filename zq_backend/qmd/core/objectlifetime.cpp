/*
 * Holds the process's one observer in an atomic, loaded once per call so that test and call agree.
 */
#include "objectlifetime.h"

#include <atomic>

namespace {
std::atomic<LifetimeObserver> observer{nullptr};
}  // namespace

void setLifetimeObserver(LifetimeObserver o) { observer.store(o, std::memory_order_release); }

void objectEnds(const void* object) {
    if (LifetimeObserver o = observer.load(std::memory_order_acquire)) o(object);
}
