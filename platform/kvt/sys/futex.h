// The kernel wait under the layer's in-place objects (latches, synchronisation
// sets): a thread sleeps on a 32-bit word while it holds a given value and is
// woken by another that changed it. The words may lie in memory that several
// processes share, so the waits are not process-private.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace kvt {

// Sleeps while `*word` holds `expected`. It may come back early (a signal, a
// wake meant for another); callers look at their state again and loop.
inline void futexWait(uint32_t* word, uint32_t expected) {
    syscall(SYS_futex, word, FUTEX_WAIT, expected, nullptr, nullptr, 0);
}

// Wakes every thread sleeping on `word`.
inline void futexWakeAll(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

// Wakes at most one thread sleeping on `word`.
inline void futexWakeOne(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

// A lock in one 32-bit word of the caller's object: 0 free, 1 held, 2 held
// with sleepers. Held only over a few loads and stores, never across a wait.
class WordLock {
public:
    explicit WordLock(uint32_t& word) : m_address(&word) {}

    void lock() {
        std::atomic_ref<uint32_t> word(*m_address);
        uint32_t state = 0;
        if (word.compare_exchange_strong(state, 1, std::memory_order_acquire)) return;
        if (state != 2) state = word.exchange(2, std::memory_order_acquire);
        while (state != 0) {
            futexWait(m_address, 2);
            state = word.exchange(2, std::memory_order_acquire);
        }
    }

    void unlock() {
        if (std::atomic_ref<uint32_t>(*m_address).exchange(0, std::memory_order_release) == 2) futexWakeOne(m_address);
    }

private:
    uint32_t* m_address;
};

}  // namespace kvt
