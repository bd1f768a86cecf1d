// Synchronisation sets: a barrier whose whole state lies in the caller's 56
// bytes. A word lock guards the counts on arrival; waiters sleep on the
// round counter, which moves on when a round ends, when the set is
// interrupted and when it ends. A woken waiter tells these apart without
// the lock, by the round that the interrupt or the end cut short (written
// before the state, which is written before the round moves on): its own
// round, or a later one that it did not wait in. Sleepers count themselves,
// so that a round whose waiters all spun through makes no system call.
#include <sched.h>

#include <atomic>
#include <cstdint>

#include "wordlock.h"
#include "kvtexport.h"
#include "kvtsyncbudget.h"
#include "kvtnumbers.h"
#include "sqlosync.h"

namespace {

constexpr uint32_t kMarker = 0x53594E43;  // "SYNC"
constexpr uint32_t kLive = 0;
constexpr uint32_t kInterrupted = 1;
constexpr uint32_t kEnded = 2;
// In the waiters' word: the set's end waits for them to leave.
constexpr uint32_t kEndingMark = 1u << 31;
constexpr int kSyncSpinLooks = KVT_SYNC_SPIN_LOOKS;
constexpr int kSyncYieldLooks = KVT_SYNC_YIELD_LOOKS;

std::atomic<uint32_t> g_incarnations{0};

std::atomic_ref<uint32_t> word(uint32_t& w) { return std::atomic_ref<uint32_t>(w); }

bool holdsSet(SQLO_SYNC_OBJ* set) { return set && word(set->marker).load(std::memory_order_acquire) == kMarker; }

// The sets the calling thread has left, so that a second leave is caught.
// A ring: only the latest leaves are remembered, which covers a thread's
// sets of one load many times over.
class LeftSets {
public:
    bool contains(const SQLO_SYNC_OBJ* set, uint32_t incarnation) const {
        for (const Entry& e : m_entries)
            if (e.set == set && e.incarnation == incarnation) return true;
        return false;
    }
    void add(const SQLO_SYNC_OBJ* set, uint32_t incarnation) {
        m_entries[m_next] = {set, incarnation};
        m_next = (m_next + 1) % kEntries;
    }

private:
    struct Entry {
        const SQLO_SYNC_OBJ* set = nullptr;
        uint32_t incarnation = 0;
    };
    static constexpr int kEntries = 64;
    Entry m_entries[kEntries];
    int m_next = 0;
};

thread_local LeftSets t_left;

// Ends the round: the lock is held; the caller wakes the waiters after
// giving the lock back.
void endRound(SQLO_SYNC_OBJ* set) {
    set->arrived = 0;
    word(set->round).fetch_add(1, std::memory_order_seq_cst);
}

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until the round counter moves on from `round`. Before it sleeps, a
// waiter gives its processor away a few times (and a spinning set's spins
// first): the last members are usually on their way, and a sleep costs its
// waker a system call for every sleeper.
void awaitRound(SQLO_SYNC_OBJ* set, uint32_t round) {
    if (set->kind == static_cast<uint32_t>(SQLO_SYNC_SPIN))
        for (int i = 0; i < kSyncSpinLooks && word(set->round).load(std::memory_order_acquire) == round; ++i) pause();
    for (int i = 0; i < kSyncYieldLooks && word(set->round).load(std::memory_order_acquire) == round; ++i)
        sched_yield();
    if (word(set->round).load(std::memory_order_acquire) != round) return;
    // Counted before the round is looked at again (both in one order with
    // the round's move and the look at the count in wakeRound).
    word(set->sleepers).fetch_add(1, std::memory_order_seq_cst);
    while (word(set->round).load(std::memory_order_seq_cst) == round) kvt::sharedFutexWait(&set->round, round);
    word(set->sleepers).fetch_sub(1, std::memory_order_relaxed);
}

// Wakes the sleepers of a round that endRound ended.
void wakeRound(SQLO_SYNC_OBJ* set) {
    if (word(set->sleepers).load(std::memory_order_seq_cst) != 0) kvt::sharedFutexWakeAll(&set->round);
}

// The answer of a waiter of `round` once the round moved on.
int outcome(SQLO_SYNC_OBJ* set, uint32_t round) {
    const uint32_t state = word(set->state).load(std::memory_order_acquire);
    if (state == kLive || word(set->interruptRound).load(std::memory_order_relaxed) != round) return 0;
    return state == kInterrupted ? static_cast<int>(word(set->code).load(std::memory_order_relaxed))
                                 : SQLO_INTERRUPTED;
}

// Cuts the present round short with `state`; the lock is held.
void cutRound(SQLO_SYNC_OBJ* set, uint32_t state) {
    word(set->interruptRound).store(word(set->round).load(std::memory_order_relaxed), std::memory_order_relaxed);
    word(set->state).store(state, std::memory_order_release);
    endRound(set);
}

}  // namespace

extern "C" KVT_EXPORT int sqloInitSyncObj(SQLO_SYNC_OBJ* set, uint32_t members, uint32_t kind) {
    if (!set || members == 0 || (kind != static_cast<uint32_t>(SQLO_SYNC_SLEEP) && kind != static_cast<uint32_t>(SQLO_SYNC_SPIN)))
        return SQLO_CALL_FAILED;
    if (holdsSet(set) && (word(set->waiters).load(std::memory_order_acquire) & ~kEndingMark) != 0)
        return SQLO_CALL_FAILED;
    set->lock = 0;
    set->incarnation = g_incarnations.fetch_add(1, std::memory_order_relaxed) + 1;
    set->kind = kind;
    set->members = members;
    set->arrived = 0;
    set->round = 0;
    set->state = kLive;
    set->interruptRound = 0;
    set->code = 0;
    set->waiters = 0;
    set->ending = 0;
    set->sleepers = 0;
    set->reserved = 0;
    word(set->marker).store(kMarker, std::memory_order_release);
    return 0;
}

extern "C" KVT_EXPORT int sqloSyncUp(SQLO_SYNC_OBJ* set) {
    if (!holdsSet(set)) return SQLO_CALL_FAILED;
    kvt::WordLock lock(set->lock);
    lock.lock();
    if (set->state != kLive) {
        int code = set->state == kInterrupted ? static_cast<int>(set->code) : SQLO_INTERRUPTED;
        lock.unlock();
        return code;
    }
    if (++set->arrived >= set->members) {
        endRound(set);
        lock.unlock();
        wakeRound(set);
        return 0;
    }
    const uint32_t round = word(set->round).load(std::memory_order_relaxed);
    word(set->waiters).fetch_add(1, std::memory_order_relaxed);
    lock.unlock();

    awaitRound(set, round);
    const int result = outcome(set, round);
    // The ending thread waits for the last waiter to leave, marked in the
    // same word, so that the leave reads nothing of the set afterwards (the
    // memory may be freed as soon as the count is 0).
    if (word(set->waiters).fetch_sub(1, std::memory_order_acq_rel) == (kEndingMark | 1))
        kvt::sharedFutexWakeAll(&set->waiters);
    return result;
}

extern "C" KVT_EXPORT int sqloInterruptSyncSet(SQLO_SYNC_OBJ* set, int32_t code) {
    if (!holdsSet(set)) return SQLO_CALL_FAILED;
    kvt::WordLock lock(set->lock);
    lock.lock();
    if (set->state != kLive) {
        // Interrupted already: its waiters are gone and later arrivals keep the first code.
        const bool ended = set->state == kEnded;
        lock.unlock();
        return ended ? SQLO_CALL_FAILED : 0;
    }
    word(set->code).store(static_cast<uint32_t>(code), std::memory_order_relaxed);
    cutRound(set, kInterrupted);
    lock.unlock();
    wakeRound(set);
    return 0;
}

extern "C" KVT_EXPORT int sqloDecrementSyncObjSet(SQLO_SYNC_OBJ* set) {
    if (!holdsSet(set)) return SQLO_CALL_FAILED;
    kvt::WordLock lock(set->lock);
    lock.lock();
    if (set->members == 0 || t_left.contains(set, set->incarnation)) {
        lock.unlock();
        return SQLO_SYNC_ALREADY_LEFT;
    }
    t_left.add(set, set->incarnation);
    --set->members;
    // The others may all be waiting for this member alone.
    const bool roundEnds = set->state == kLive && set->arrived > 0 && set->arrived >= set->members;
    if (roundEnds) endRound(set);
    lock.unlock();
    if (roundEnds) wakeRound(set);
    return 0;
}

extern "C" KVT_EXPORT int sqloTermSyncObj(SQLO_SYNC_OBJ* set) {
    if (!holdsSet(set)) return SQLO_CALL_FAILED;
    kvt::WordLock lock(set->lock);
    lock.lock();
    if (set->state == kLive) {
        // The end cuts the present round short. An interrupted set keeps its
        // state, so that its waiters still on their way out get its code.
        cutRound(set, kEnded);
    }
    set->ending = 1;
    word(set->waiters).fetch_or(kEndingMark, std::memory_order_acq_rel);
    lock.unlock();
    wakeRound(set);
    // The memory is the caller's to free once the last waiter has left it.
    for (;;) {
        lock.lock();
        const uint32_t waiters = word(set->waiters).load(std::memory_order_acquire);
        if (waiters == kEndingMark) {
            word(set->marker).store(0, std::memory_order_release);
            lock.unlock();
            return 0;
        }
        lock.unlock();
        kvt::sharedFutexWait(&set->waiters, waiters);
    }
}
