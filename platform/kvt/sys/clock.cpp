#include "clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "kvtclock.h"
#include "kvtexport.h"
#include "sqlotime.h"

namespace kvt {
namespace {

using Steady = std::chrono::steady_clock;

// The clock's state. Engine time is `anchorEngine` plus `scale` times the
// monotonic time passed since `anchorReal`; the manual clock stands at
// `manualNow`. Every change re-anchors, so engine time never jumps back.
struct Clock {
    std::mutex mutex;
    std::condition_variable moved;  // sleepers of sqlorest wait here
    bool manual = false;
    double scale = 1.0;
    int64_t anchorEngine = 0;
    Steady::time_point anchorReal;
    int64_t manualNow = 0;
    int sleepers = 0;
    int64_t restsBegun = 0;  // sqlorest calls so far

    Clock() { reset(); }

    int64_t now() const {
        if (manual) return manualNow;
        auto passed = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - anchorReal).count();
        return anchorEngine + static_cast<int64_t>(static_cast<double>(passed) * scale);
    }

    // The monotonic time at which engine time reaches `deadline`; none under
    // the manual clock.
    std::optional<Steady::time_point> realDeadline(int64_t deadline) const {
        if (manual) return std::nullopt;
        auto real = static_cast<double>(deadline - anchorEngine) / scale;
        return anchorReal + std::chrono::microseconds(static_cast<int64_t>(real) + 1);
    }

    void anchor(double k) {
        anchorEngine = now();
        anchorReal = Steady::now();
        scale = k;
        manual = false;
    }

    void reset() {
        manual = false;
        anchorEngine = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        anchorReal = Steady::now();
        scale = 1.0;
        if (const char* text = std::getenv("KVT_TIME_SCALE")) {
            char* end = nullptr;
            double k = std::strtod(text, &end);
            if (end != text && *end == '\0' && k > 0) scale = k;
        }
    }
};

Clock& theClock() {
    static Clock clock;
    return clock;
}

// The listeners of the layer's timed waits, under a lock of their own: a
// listener takes its waiter's lock, and a waiter reads the clock under it.
struct Listeners {
    std::mutex mutex;
    std::unordered_set<ClockListener*> set;
};

Listeners& listeners() {
    static Listeners* l = new Listeners;  // never destroyed: waits may run during exit
    return *l;
}

void clockChanged() {
    theClock().moved.notify_all();  // sqlorest's sleepers
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    for (ClockListener* listener : l.set) listener->clockMoved();
}

}  // namespace

std::optional<std::chrono::steady_clock::time_point> realTimeOf(int64_t engineDeadline) {
    Clock& c = theClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.realDeadline(engineDeadline);
}

void addClockListener(ClockListener* listener) {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    l.set.insert(listener);
}

void removeClockListener(ClockListener* listener) {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    l.set.erase(listener);
}

int64_t engineNowMicros() {
    Clock& c = theClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.now();
}

int pollOnClock(pollfd* fds, nfds_t count, int32_t waitMillis) {
    if (waitMillis < 0) return poll(fds, count, -1);
    Clock& c = theClock();
    const int64_t deadline = engineNowMicros() + static_cast<int64_t>(waitMillis) * 1000;
    for (;;) {
        int slice = 0;  // real milliseconds to the deadline; a manual clock is looked at every 10
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            if (c.now() >= deadline) return poll(fds, count, 0);
            std::optional<Steady::time_point> real = c.realDeadline(deadline);
            slice = real ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*real - Steady::now()).count())
                         : 10;
        }
        int n = poll(fds, count, std::clamp(slice, 1, 10000));
        if (n != 0) return n;
    }
}

}  // namespace kvt

using kvt::clockChanged;
using kvt::theClock;

extern "C" KVT_EXPORT int kvtClockSetScale(double k) {
    if (!(k > 0)) return -1;
    auto& c = theClock();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.anchor(k);
    }
    clockChanged();  // sleepers work out their real deadline again
    return 0;
}

extern "C" KVT_EXPORT void kvtClockUseManual(int64_t startMicros) {
    auto& c = theClock();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.manualNow = startMicros ? startMicros : c.now();
        c.manual = true;
    }
    clockChanged();
}

extern "C" KVT_EXPORT int kvtClockAdvance(int64_t micros) {
    auto& c = theClock();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.manual || micros < 0) return -1;
        c.manualNow += micros;
    }
    clockChanged();
    return 0;
}

extern "C" KVT_EXPORT void kvtClockReset(void) {
    auto& c = theClock();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.reset();
    }
    clockChanged();
}

extern "C" KVT_EXPORT int kvtClockSleepers(void) {
    int waits = 0;
    {
        auto& l = kvt::listeners();
        std::lock_guard lock(l.mutex);
        waits = static_cast<int>(l.set.size());
    }
    auto& c = theClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.sleepers + waits;
}

extern "C" KVT_EXPORT int64_t kvtClockRestsBegun(void) {
    auto& c = theClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.restsBegun;
}

extern "C" KVT_EXPORT void sqlorest(uint32_t milliseconds) {
    auto& c = theClock();
    std::unique_lock<std::mutex> lock(c.mutex);
    const int64_t deadline = c.now() + static_cast<int64_t>(milliseconds) * 1000;
    ++c.sleepers;
    ++c.restsBegun;
    while (c.now() < deadline) {
        // An advance, a reset or a new scale wakes it to look again.
        if (std::optional<std::chrono::steady_clock::time_point> real = c.realDeadline(deadline))
            c.moved.wait_until(lock, *real);
        else
            c.moved.wait(lock);
    }
    --c.sleepers;
}
