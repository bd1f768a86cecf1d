// The latches: 8 bytes in the caller's record, taken and released in place.
//
// The low 32 bits are the word the kernel waits on: bit 31 an exclusive
// hold, bit 30 someone waits, bits 0-29 the count of shared holders. The high
// 32 bits name the exclusive holder's thread. A shared taker also waits while
// bit 30 is set, so that a waiting exclusive taker is not starved by a stream
// of shared ones. Each thread keeps the latches it holds, so that a release
// by another thread, or a thread that ends holding one, is caught.
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wordlock.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlolatch.h"
#include "sqlt.h"

static_assert(std::endian::native == std::endian::little, "the kernel waits on the latch's low half");

namespace {

constexpr uint32_t kExclusive = 1u << 31;
constexpr uint32_t kWaiters = 1u << 30;
constexpr uint32_t kSharedCount = kWaiters - 1;

// The component and function numbers of the latches' diagnostic entries.
constexpr uint32_t kComponent = 15;
constexpr uint32_t kLatchFunction = 40;
#ifndef NDEBUG
constexpr bool kTestBuild = true;
#else
constexpr bool kTestBuild = false;
#endif

// A misuse of a latch: a diagnostic entry, and an abort in test builds,
// where the fault must not go unseen.
void misuse(uint32_t probe, const char* what, const void* latch) {
    std::string text = std::string(what) + " " + std::to_string(reinterpret_cast<uintptr_t>(latch));
    sqlt_logerr_str(kComponent, kLatchFunction, probe, text.c_str(), nullptr, 0, SQLT_LEVEL_SEVERE);
    if (kTestBuild) std::abort();
}

// The latches the calling thread holds. A thread that holds more than fit
// is not checked on the shared releases beyond them.
class HeldLatches {
public:
    ~HeldLatches() {
        if (m_count > 0) misuse(3, "A thread ends holding a latch:", m_latches[m_count - 1]);
    }

    void add(const void* latch) {
        if (m_count < kMax) m_latches[m_count++] = latch;
        else ++m_overflow;
    }

    // Forgets one hold of `latch`; false when the thread has none.
    bool remove(const void* latch) {
        for (int i = m_count - 1; i >= 0; --i)
            if (m_latches[i] == latch) {
                m_latches[i] = m_latches[--m_count];
                return true;
            }
        if (m_overflow == 0) return false;
        --m_overflow;
        return true;
    }

private:
    static constexpr int kMax = 64;
    const void* m_latches[kMax];
    int m_count = 0;
    int m_overflow = 0;
};

thread_local HeldLatches t_held;

uint32_t myThread() {
    static thread_local uint32_t tid = static_cast<uint32_t>(gettid());
    return tid;
}

uint32_t* waitWord(SQLO_LATCH* latch) { return reinterpret_cast<uint32_t*>(&latch->state); }

int takeExclusive(SQLO_LATCH* latch, bool conditional) {
    std::atomic_ref<uint64_t> state(latch->state);
    const uint64_t mine = kExclusive | (static_cast<uint64_t>(myThread()) << 32);
    uint64_t current = 0;
    if (!state.compare_exchange_strong(current, mine, std::memory_order_acquire)) {
        for (;;) {
            const uint32_t low = static_cast<uint32_t>(current);
            if ((low & (kExclusive | kSharedCount)) == 0) {
                // Free: take it and keep the waiters' bit, so that the release wakes them.
                if (state.compare_exchange_weak(current, mine | (low & kWaiters), std::memory_order_acquire)) break;
                continue;
            }
            if (conditional) return SQLO_LATCH_CONFLICT;
            if ((low & kExclusive) && (current >> 32) == myThread()) {
                misuse(1, "A thread takes a latch that it holds exclusively:", latch);
                return SQLO_CALL_FAILED;
            }
            if (!(low & kWaiters) &&
                !state.compare_exchange_weak(current, current | kWaiters, std::memory_order_relaxed))
                continue;
            kvt::sharedFutexWait(waitWord(latch), low | kWaiters);
            current = state.load(std::memory_order_relaxed);
        }
    }
    t_held.add(latch);
    return 0;
}

int takeShared(SQLO_LATCH* latch, bool conditional) {
    std::atomic_ref<uint64_t> state(latch->state);
    uint64_t current = state.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t low = static_cast<uint32_t>(current);
        if ((low & (kExclusive | kWaiters)) == 0) {
            if ((low & kSharedCount) == kSharedCount) return SQLO_CALL_FAILED;  // a count that cannot grow
            if (state.compare_exchange_weak(current, current + 1, std::memory_order_acquire)) break;
            continue;
        }
        if (conditional) return SQLO_LATCH_CONFLICT;
        if (!(low & kWaiters) && !state.compare_exchange_weak(current, current | kWaiters, std::memory_order_relaxed))
            continue;
        kvt::sharedFutexWait(waitWord(latch), low | kWaiters);
        current = state.load(std::memory_order_relaxed);
    }
    t_held.add(latch);
    return 0;
}

int releaseExclusive(SQLO_LATCH* latch, uint64_t current) {
    if ((current >> 32) != myThread() || !t_held.remove(latch)) {
        misuse(2, "A latch is released by a thread that does not hold it:", latch);
        return SQLO_LATCH_NOT_HELD;
    }
    // Only the waiters' bit can change under an exclusive hold.
    const uint64_t before = std::atomic_ref<uint64_t>(latch->state).exchange(0, std::memory_order_release);
    if (before & kWaiters) kvt::sharedFutexWakeAll(waitWord(latch));
    return 0;
}

int releaseShared(SQLO_LATCH* latch, uint64_t current) {
    if (!t_held.remove(latch)) {
        misuse(2, "A latch is released by a thread that does not hold it:", latch);
        return SQLO_LATCH_NOT_HELD;
    }
    std::atomic_ref<uint64_t> state(latch->state);
    for (;;) {
        const uint32_t low = static_cast<uint32_t>(current);
        const bool last = (low & kSharedCount) == 1;
        // The last holder clears the waiters' bit and wakes them all.
        if (state.compare_exchange_weak(current, last ? 0 : current - 1, std::memory_order_release)) {
            if (last && (low & kWaiters)) kvt::sharedFutexWakeAll(waitWord(latch));
            return 0;
        }
    }
}

int release(SQLO_LATCH* latch) {
    const uint64_t current = std::atomic_ref<uint64_t>(latch->state).load(std::memory_order_relaxed);
    const uint32_t low = static_cast<uint32_t>(current);
    if (low & kExclusive) return releaseExclusive(latch, current);
    if (low & kSharedCount) return releaseShared(latch, current);
    misuse(2, "A latch is released that no one holds:", latch);
    return SQLO_LATCH_NOT_HELD;
}

}  // namespace

extern "C" KVT_EXPORT int sqloxltcEx(SQLO_LATCH* latch) { return takeExclusive(latch, false); }

extern "C" KVT_EXPORT int sqloxultEx(SQLO_LATCH* latch) {
    const uint64_t current = std::atomic_ref<uint64_t>(latch->state).load(std::memory_order_relaxed);
    if (!(static_cast<uint32_t>(current) & kExclusive)) {
        misuse(2, "A latch is released exclusively that no one holds so:", latch);
        return SQLO_LATCH_NOT_HELD;
    }
    return releaseExclusive(latch, current);
}

extern "C" KVT_EXPORT int sqloltchInternal(SQLO_LATCH* latch, uint32_t mode) {
    const uint32_t kinds = SQLO_LATCH_EXCLUSIVE | SQLO_LATCH_EXCLUSIVE_LONG | SQLO_LATCH_SHARED;
    const uint32_t kind = mode & kinds;
    const bool conditional = (mode & SQLO_LATCH_CONDITIONAL) != 0;
    if (!latch || (mode & ~(kinds | SQLO_LATCH_CONDITIONAL)) != 0) return SQLO_CALL_FAILED;
    if (kind == SQLO_LATCH_SHARED) return takeShared(latch, conditional);
    if (kind == SQLO_LATCH_EXCLUSIVE || kind == SQLO_LATCH_EXCLUSIVE_LONG) return takeExclusive(latch, conditional);
    return SQLO_CALL_FAILED;  // no kind, or shared and exclusive at once
}

extern "C" KVT_EXPORT int sqloulatInternal(SQLO_LATCH* latch) { return latch ? release(latch) : SQLO_CALL_FAILED; }

extern "C" KVT_EXPORT uint32_t sqloCS(volatile uint32_t* word, uint32_t oldValue, uint32_t newValue) {
    std::atomic_ref<uint32_t> target(*const_cast<uint32_t*>(word));
    target.compare_exchange_strong(oldValue, newValue, std::memory_order_acq_rel);
    return oldValue;  // the value found: oldValue itself when the swap happened
}
