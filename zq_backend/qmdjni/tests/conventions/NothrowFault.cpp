/*
 * Makes one chosen allocation fail: a per-thread flag, armed by a test, is cleared by the next
 * nothrow new or by nothrowFailureWasMissed, whichever comes first.
 */
#include "NothrowFault.h"

#include <cstddef>
#include <new>

namespace {
thread_local bool armed = false;
}  // namespace

namespace qmdjnitest {

void failNextNothrowNew() { armed = true; }

bool nothrowFailureWasMissed() {
    const bool missed = armed;
    armed = false;
    return missed;
}

}  // namespace qmdjnitest

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (armed) {
        armed = false;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
