// The engine clock inside the layer: engine time and the real-time deadline
// of an engine-time wait, for the layer's timed waits (pauses, queue reads,
// wait/post, latches, named locks). The controls are in kvtclock.h.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace kvt {

// Engine time: microseconds since 1970-01-01 00:00:00 UTC.
int64_t engineNowMicros();

// The monotonic real time at which engine time reaches `deadlineMicros`;
// none while the clock is manual (it moves only when told).
std::optional<std::chrono::steady_clock::time_point> realDeadline(int64_t deadlineMicros);

// Waits on `cv` under `lock` until `done()` holds or engine time reaches
// `deadlineMicros`; answers done(). Under the manual clock the wait looks
// again every real millisecond, since an advance cannot reach every waiter's
// condition variable.
template <class Done>
bool waitUntilEngineTime(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMicros,
                         Done done) {
    while (!done() && engineNowMicros() < deadlineMicros) {
        std::optional<std::chrono::steady_clock::time_point> real = realDeadline(deadlineMicros);
        if (real)
            cv.wait_until(lock, *real);
        else
            cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace kvt
