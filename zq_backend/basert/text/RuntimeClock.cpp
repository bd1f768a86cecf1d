#include "RuntimeClock.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

using Clock = std::chrono::system_clock;
using std::chrono::duration_cast;

constexpr auto kSlice = std::chrono::seconds(1);
constexpr auto kManualSlice = std::chrono::milliseconds(2);

// How the runtime's time relates to the system's: time runs `scale` times
// faster from `origin`; a manual clock stands at `manual`.
struct ClockState {
    bool manual = false;
    double scale = 1.0;
    Clock::time_point origin;
    Clock::time_point manualTime;
};

std::mutex g_mutex;
ClockState g_state;
bool g_loaded = false;
// Whether the clock is the plain system clock: then now() takes no lock.
std::atomic<bool> g_plain{false};

double scaleFromEnvironment() {
    const char* text = std::getenv("ZQ_TIME_SCALE");
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    return (*end == '\0' && scale > 0) ? scale : 1.0;
}

void loadLocked() {
    if (g_loaded) return;
    g_state = ClockState{.scale = scaleFromEnvironment(), .origin = Clock::now(), .manualTime = {}};
    g_loaded = true;
    g_plain = g_state.scale == 1.0;
}

Clock::time_point nowLocked() {
    loadLocked();
    if (g_state.manual) return g_state.manualTime;
    const Clock::time_point real = Clock::now();
    if (g_state.scale == 1.0) return real;
    return g_state.origin + duration_cast<Clock::duration>((real - g_state.origin) * g_state.scale);
}

}  // namespace

RuntimeClock::TimePoint RuntimeClock::now() {
    if (g_plain.load(std::memory_order_acquire)) return Clock::now();
    std::lock_guard lock(g_mutex);
    return nowLocked();
}

RuntimeClock::Duration RuntimeClock::realSlice(TimePoint until) {
    std::lock_guard lock(g_mutex);
    const TimePoint current = nowLocked();
    if (current >= until) return Duration::zero();
    if (g_state.manual) return kManualSlice;
    const Duration real = duration_cast<Duration>((until - current) / g_state.scale);
    // At least a tick, so that a remainder too small to scale still waits.
    return std::clamp<Duration>(real, Duration(1), kSlice);
}

void RuntimeClock::setManual(TimePoint start) {
    std::lock_guard lock(g_mutex);
    loadLocked();
    g_state.manual = true;
    g_state.manualTime = start;
    g_plain = false;
}

void RuntimeClock::step(Duration by) {
    std::lock_guard lock(g_mutex);
    g_state.manualTime += by;
}

void RuntimeClock::resetForTests() {
    std::lock_guard lock(g_mutex);
    g_loaded = false;
    loadLocked();
}
