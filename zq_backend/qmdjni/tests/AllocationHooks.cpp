/*
 * Replaces the program's global operator new and sized operator delete so that tests can make one
 * allocation fail, count deletions of a given size and catch the address of an allocation. The
 * hooks pass the real work to the next definitions, found with dlsym. The state is per thread, so
 * a test sees only what its own thread does, with room for one DeleteCounter and one
 * AllocationWatch at a time.
 */
#include "AllocationHooks.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool failNext = false;
thread_local std::size_t watchedSize = 0;
thread_local int deletes = 0;
thread_local std::size_t allocatedSize = 0;
thread_local void* lastAllocated = nullptr;

using NewFn = void* (*)(std::size_t);
using SizedDeleteFn = void (*)(void*, std::size_t);

// The definitions these replace: the next ones after this program.
NewFn nextNew() {
    // The mangled name of operator new for an unsigned long size, so it fits platforms where
    // size_t is that type.
    static const NewFn next = reinterpret_cast<NewFn>(dlsym(RTLD_NEXT, "_Znwm"));
    return next;
}
SizedDeleteFn nextSizedDelete() {
    static const SizedDeleteFn next = reinterpret_cast<SizedDeleteFn>(dlsym(RTLD_NEXT, "_ZdlPvm"));
    return next;
}

}  // namespace

namespace qmdjnitest {

void failNextNew() { failNext = true; }

// Also disarms the failure, so that one no allocation used up cannot hit later code.
bool newFailureWasMissed() {
    const bool missed = failNext;
    failNext = false;
    return missed;
}

// Size 0 means that nothing is watched. With 48, a sized delete of 48 bytes counts and one of 40
// does not.
DeleteCounter::DeleteCounter(std::size_t size) {
    watchedSize = size;
    deletes = 0;
}
DeleteCounter::~DeleteCounter() { watchedSize = 0; }
int DeleteCounter::count() const { return deletes; }

AllocationWatch::AllocationWatch(std::size_t size) {
    allocatedSize = size;
    lastAllocated = nullptr;
}
AllocationWatch::~AllocationWatch() { allocatedSize = 0; }
void* AllocationWatch::last() const { return lastAllocated; }

}  // namespace qmdjnitest

void* operator new(std::size_t size) {
    if (failNext) {
        // Cleared before the throw, so exactly one allocation fails and handling the exception can
        // allocate again.
        failNext = false;
        throw std::bad_alloc();
    }
    if (void* p = nextNew()(size)) {
        if (allocatedSize != 0 && size == allocatedSize) lastAllocated = p;
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p, std::size_t size) noexcept {
    if (p && watchedSize != 0 && size == watchedSize) ++deletes;
    nextSizedDelete()(p, size);
}

// Through the one above, so that the natives' non-throwing allocations are
// watched too (the address sanitizer would otherwise take them directly).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        // A failure armed by failNextNew thus turns into a null pointer here.
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
