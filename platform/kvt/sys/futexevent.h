// Futexes inside the layer, and an event built on one that stands in for a
// condition variable: the layer's waits (queue reads, the EDU registry, the
// wait/post areas) use these rather than pthread condition variables, so
// that a wake-up depends on one word that the kernel compares, nothing more.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>

namespace kvt {

using MonotonicDeadline = std::optional<std::chrono::steady_clock::time_point>;

// `privacy` is FUTEX_PRIVATE_FLAG for a word of this process, 0 for one in
// memory that processes share.
inline void futexWake(uint32_t* word, int count, int privacy = FUTEX_PRIVATE_FLAG) {
    syscall(SYS_futex, word, FUTEX_WAKE | privacy, count, nullptr, nullptr, 0);
}

// Sleeps while *word is `seen`, at most until `until` (the steady clock's
// time, CLOCK_MONOTONIC; none: no limit). Any wake, signal or time-out
// returns; the caller looks again.
inline void futexWait(uint32_t* word, uint32_t seen, MonotonicDeadline until, int privacy = FUTEX_PRIVATE_FLAG) {
    if (!until) {
        syscall(SYS_futex, word, FUTEX_WAIT | privacy, seen, nullptr, nullptr, 0);
        return;
    }
    const auto since = until->time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec at{static_cast<time_t>(seconds.count()),
                static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    // FUTEX_WAIT_BITSET takes an absolute time on CLOCK_MONOTONIC.
    syscall(SYS_futex, word, FUTEX_WAIT_BITSET | privacy, seen, &at, nullptr, FUTEX_BITSET_MATCH_ANY);
}

// A condition variable on a futex word. The state it signals is guarded by
// a mutex; the notifier changes the state (under the mutex), then notifies
// (under the mutex or after it). The word moves on at each notify that finds
// a waiter, so a waiter that has read it under the mutex cannot miss one.
class FutexEvent {
public:
    // One wait: releases `lock`, sleeps until a notify or `until`, takes
    // `lock` again. The caller tests its state before and after.
    void waitOnce(std::unique_lock<std::mutex>& lock, MonotonicDeadline until = std::nullopt) {
        sleepers_.fetch_add(1);
        const uint32_t seen = word_.load();
        lock.unlock();
        futexWait(reinterpret_cast<uint32_t*>(&word_), seen, until);
        lock.lock();
        sleepers_.fetch_sub(1);
    }

    template <class Ready>
    void wait(std::unique_lock<std::mutex>& lock, Ready ready) {
        while (!ready()) waitOnce(lock);
    }

    void notifyOne() { notify(1); }
    void notifyAll() { notify(INT_MAX); }

private:
    // A waiter counts itself and reads the word under the mutex, after it
    // found the state unchanged; a notify follows a state change made under
    // that mutex, so it sees the count of every waiter that may sleep.
    // Without one it touches nothing else.
    void notify(int count) {
        if (sleepers_.load() == 0) return;
        word_.fetch_add(1);
        futexWake(reinterpret_cast<uint32_t*>(&word_), count);
    }

    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word is the atomic's own");
    std::atomic<uint32_t> word_{0};
    std::atomic<uint32_t> sleepers_{0};
};

}  // namespace kvt
