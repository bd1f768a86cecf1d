/*
 * Pairs an atomic flag with a condition variable; set changes the flag under the mutex, so a
 * thread in within cannot miss the wake-up between its check and its sleep.
 */
#include "StopEvent.h"

#include <chrono>

void StopEvent::set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

bool StopEvent::within(unsigned ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_.load(); });
}

void StopEvent::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}
