// A lock in one 32-bit word of an object in the caller's memory (the
// synchronisation sets), over the layer's futexes (futexevent.h). The words
// of such objects may lie in memory that processes share, so their waits
// and wakes are not process-private.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>

#include "futexevent.h"

namespace kvt {

// Sleeps while `*word` holds `seen`, without a time limit; any wake or
// signal returns, the caller looks again.
inline void sharedFutexWait(uint32_t* word, uint32_t seen) { futexWait(word, seen, std::nullopt, 0); }
// Wakes every thread sleeping on `word`.
inline void sharedFutexWakeAll(uint32_t* word) { futexWake(word, INT_MAX, 0); }

// 0 free, 1 held, 2 held with sleepers. Held only over a few loads and
// stores, never across a wait: a taker that finds it held looks again a
// short while before it sleeps, since the holder is about to let it go.
class WordLock {
public:
    explicit WordLock(uint32_t& word) : m_address(&word) {}

    void lock() {
        std::atomic_ref<uint32_t> word(*m_address);
        uint32_t state = 0;
        if (word.compare_exchange_strong(state, 1, std::memory_order_acquire)) return;
        for (int look = 0; look < kSpinLooks && state != 2; ++look) {
            pause();
            state = word.load(std::memory_order_relaxed);
            if (state == 0 && word.compare_exchange_weak(state, 1, std::memory_order_acquire)) return;
        }
        if (state != 2) state = word.exchange(2, std::memory_order_acquire);
        while (state != 0) {
            sharedFutexWait(m_address, 2);
            state = word.exchange(2, std::memory_order_acquire);
        }
    }

    void unlock() {
        if (std::atomic_ref<uint32_t>(*m_address).exchange(0, std::memory_order_release) == 2) futexWake(m_address, 1, 0);
    }

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

private:
    static constexpr int kSpinLooks = 64;
    uint32_t* m_address;
};

}  // namespace kvt
