// The latches: 8 bytes in the caller's record, taken and released in place.
//
// The low 32 bits are the word the kernel waits on: bit 31 an exclusive
// hold, bit 30 an exclusive taker sleeps, bit 29 a shared taker sleeps,
// bits 0-28 the count of shared holders. The high 32 bits name the
// exclusive holder's thread. A shared taker also waits while an exclusive
// one sleeps, so that a waiting exclusive taker is not starved by a stream
// of shared ones. The two kinds of sleeper wait under futex bit sets of
// their own: the release that frees the latch wakes one exclusive sleeper
// when there is one, else every shared one, and never more. A woken
// exclusive taker marks the latch as slept on when it takes it, since others
// may still sleep; the free and uncontended paths make no system call. Each
// thread keeps the latches it holds, so that a release by another thread, or
// a thread that ends holding one, is caught.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fastthreadlocal.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlolatch.h"
#include "sqlt.h"

static_assert(std::endian::native == std::endian::little, "the kernel waits on the latch's low half");

namespace {

constexpr uint32_t kExclusive = 1u << 31;
constexpr uint32_t kExclusiveSleeps = 1u << 30;
constexpr uint32_t kSharedSleeps = 1u << 29;
constexpr uint32_t kSleeps = kExclusiveSleeps | kSharedSleeps;
constexpr uint32_t kSharedCount = kSharedSleeps - 1;
// The futex bit sets of the two kinds of sleeper.
constexpr uint32_t kExclusiveSleeper = 1;
constexpr uint32_t kSharedSleeper = 2;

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

// The calling thread's id (0 until its first latch) and the latches it
// holds: read on every take and release, one record that each call finds
// once (fastthreadlocal.h). A thread that holds more than fit is not checked
// on the releases beyond them.
constexpr int kMaxHeld = 64;
struct HeldLatches {
    uint32_t tid;
    int count;
    int overflow;
    const void* latches[kMaxHeld];
};

HeldLatches& heldByCaller() { return kvt::FastThreadLocal<HeldLatches>::get(); }

// Looks, when its thread ends, whether the thread still holds a latch.
struct EndCheck {
    ~EndCheck() {
        const HeldLatches& held = heldByCaller();
        if (held.count > 0) misuse(3, "A thread ends holding a latch:", held.latches[held.count - 1]);
    }
};

uint32_t myThread(HeldLatches& held) {
    if (uint32_t tid = held.tid) return tid;
    thread_local EndCheck check;  // made once a thread, with its first latch
    (void)check;
    return held.tid = static_cast<uint32_t>(gettid());
}

void addHeld(HeldLatches& held, const void* latch) {
    if (held.count < kMaxHeld) held.latches[held.count++] = latch;
    else ++held.overflow;
}

// Forgets one hold of `latch`; false when the thread has none.
bool removeHeld(HeldLatches& held, const void* latch) {
    for (int i = held.count - 1; i >= 0; --i)
        if (held.latches[i] == latch) {
            held.latches[i] = held.latches[--held.count];
            return true;
        }
    if (held.overflow == 0) return false;
    --held.overflow;
    return true;
}

uint32_t* waitWord(SQLO_LATCH* latch) { return reinterpret_cast<uint32_t*>(&latch->state); }

// A latch serves the threads of one process (the layer maps no memory that
// processes share), so its waits and wakes are process-private: the kernel
// keys them by address alone, where a shared one looks up the page first
// (about 130 ns more a call).
constexpr int kWaitBitSet = FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG;
constexpr int kWakeBitSet = FUTEX_WAKE_BITSET | FUTEX_PRIVATE_FLAG;

void sleepOn(SQLO_LATCH* latch, uint32_t seen, uint32_t kind) {
    syscall(SYS_futex, waitWord(latch), kWaitBitSet, seen, nullptr, nullptr, kind);
}

// The latch became free with `sleeps` (its sleepers' bits before): wakes
// one exclusive sleeper, else (none was asleep) the shared ones. A woken
// exclusive taker marks the latch again, so the shared ones are woken by a
// later release at the latest.
void wakeAfter(SQLO_LATCH* latch, uint32_t sleeps) {
    if (sleeps & kExclusiveSleeps) {
        if (syscall(SYS_futex, waitWord(latch), kWakeBitSet, 1, nullptr, nullptr, kExclusiveSleeper) > 0)
            return;
        if (!(sleeps & kSharedSleeps)) return;
        // Their mark was kept for the exclusive one that is not there: while
        // the latch stays free no one can sleep on it, so it goes.
        uint64_t kept = kSharedSleeps;
        std::atomic_ref<uint64_t>(latch->state).compare_exchange_strong(kept, 0, std::memory_order_relaxed);
    }
    if (sleeps & kSharedSleeps)
        syscall(SYS_futex, waitWord(latch), kWakeBitSet, INT_MAX, nullptr, nullptr, kSharedSleeper);
}

// What stays of the sleepers' bits when a release frees the latch: a woken
// exclusive sleeper marks its own again, the shared ones stay marked while
// only an exclusive one is woken.
uint32_t keptWhenFreed(uint32_t low) { return (low & kExclusiveSleeps) ? (low & kSharedSleeps) : 0; }

// The taking of a latch found held, or by a thread that has not taken one
// before or holds many: kept out of line, so that the free path below needs
// no stack frame.
[[gnu::noinline]] int takeExclusiveContended(HeldLatches& held, SQLO_LATCH* latch, bool conditional,
                                            uint64_t current) {
    std::atomic_ref<uint64_t> state(latch->state);
    const uint64_t mine = kExclusive | (static_cast<uint64_t>(myThread(held)) << 32);
    if (current == 0 && state.compare_exchange_strong(current, mine, std::memory_order_acquire)) {
        addHeld(held, latch);
        return 0;
    }
    bool slept = false;
    for (;;) {
        const uint32_t low = static_cast<uint32_t>(current);
        if ((low & (kExclusive | kSharedCount)) == 0) {
            // Free: take it, keep the sleepers' bits, and after a sleep mark
            // one's own again, so that the release wakes the next one.
            const uint64_t taken = mine | (low & kSleeps) | (slept ? kExclusiveSleeps : 0);
            if (state.compare_exchange_weak(current, taken, std::memory_order_acquire)) break;
            continue;
        }
        if (conditional) return SQLO_LATCH_CONFLICT;
        if ((low & kExclusive) && (current >> 32) == myThread(held)) {
            misuse(1, "A thread takes a latch that it holds exclusively:", latch);
            return SQLO_CALL_FAILED;
        }
        // Held: sleep at once, as the plain pthread mutex does. Spinning
        // first pulls the latch's cache line away from its holder on every
        // look; over the short holds latches guard it cut the contended
        // rate by half or more.
        if (!(low & kExclusiveSleeps) &&
            !state.compare_exchange_weak(current, current | kExclusiveSleeps, std::memory_order_relaxed))
            continue;
        sleepOn(latch, low | kExclusiveSleeps, kExclusiveSleeper);
        slept = true;
        current = state.load(std::memory_order_relaxed);
    }
    addHeld(held, latch);
    return 0;
}

// A free latch taken by a thread that knows its id and has room to note the
// hold: one locked instruction.
inline int takeExclusive(SQLO_LATCH* latch, bool conditional) {
    HeldLatches& held = heldByCaller();
    const uint32_t tid = held.tid;
    const int count = held.count;
    uint64_t current = 0;
    if (tid != 0 && count < kMaxHeld &&
        std::atomic_ref<uint64_t>(latch->state)
            .compare_exchange_strong(current, kExclusive | (static_cast<uint64_t>(tid) << 32),
                                     std::memory_order_acquire)) {
        held.latches[count] = latch;
        held.count = count + 1;
        return 0;
    }
    if (tid == 0 || count >= kMaxHeld) current = std::atomic_ref<uint64_t>(latch->state).load(std::memory_order_relaxed);
    return takeExclusiveContended(held, latch, conditional, current);
}

int takeShared(SQLO_LATCH* latch, bool conditional) {
    std::atomic_ref<uint64_t> state(latch->state);
    uint64_t current = state.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t low = static_cast<uint32_t>(current);
        if ((low & (kExclusive | kExclusiveSleeps)) == 0) {
            if ((low & kSharedCount) == kSharedCount) return SQLO_CALL_FAILED;  // a count that cannot grow
            if (state.compare_exchange_weak(current, current + 1, std::memory_order_acquire)) break;
            continue;
        }
        if (conditional) return SQLO_LATCH_CONFLICT;
        if (!(low & kSharedSleeps) &&
            !state.compare_exchange_weak(current, current | kSharedSleeps, std::memory_order_relaxed))
            continue;
        sleepOn(latch, low | kSharedSleeps, kSharedSleeper);
        current = state.load(std::memory_order_relaxed);
    }
    HeldLatches& held = heldByCaller();
    (void)myThread(held);  // the thread's end check
    addHeld(held, latch);
    return 0;
}

// The release of an exclusive hold with sleepers, or of one that is not the
// thread's latest: out of line, like the contended take.
[[gnu::noinline]] int releaseExclusiveSlow(HeldLatches& held, SQLO_LATCH* latch, uint64_t current) {
    if ((current >> 32) != myThread(held) || !removeHeld(held, latch)) {
        misuse(2, "A latch is released by a thread that does not hold it:", latch);
        return SQLO_LATCH_NOT_HELD;
    }
    std::atomic_ref<uint64_t> state(latch->state);
    // Only the sleepers' bits can change under an exclusive hold.
    for (;;) {
        const uint32_t low = static_cast<uint32_t>(current);
        if (state.compare_exchange_weak(current, keptWhenFreed(low), std::memory_order_release)) {
            wakeAfter(latch, low & kSleeps);
            return 0;
        }
    }
}

// The thread's latest hold, with no one asleep on it: one locked instruction.
// A sleeper that marks the latch meanwhile makes the swap fail, and the slow
// path wakes it.
inline int releaseExclusive(SQLO_LATCH* latch, uint64_t current) {
    HeldLatches& held = heldByCaller();
    const int top = held.count - 1;
    if (top >= 0 && held.latches[top] == latch && current == (kExclusive | (static_cast<uint64_t>(held.tid) << 32)) &&
        std::atomic_ref<uint64_t>(latch->state).compare_exchange_strong(current, 0, std::memory_order_release)) {
        held.count = top;
        return 0;
    }
    return releaseExclusiveSlow(held, latch, current);
}

int releaseShared(SQLO_LATCH* latch, uint64_t current) {
    if (!removeHeld(heldByCaller(), latch)) {
        misuse(2, "A latch is released by a thread that does not hold it:", latch);
        return SQLO_LATCH_NOT_HELD;
    }
    std::atomic_ref<uint64_t> state(latch->state);
    for (;;) {
        const uint32_t low = static_cast<uint32_t>(current);
        const bool last = (low & kSharedCount) == 1;
        if (state.compare_exchange_weak(current, last ? keptWhenFreed(low) : current - 1,
                                        std::memory_order_release)) {
            if (last) wakeAfter(latch, low & kSleeps);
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
