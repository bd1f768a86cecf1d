// The engine clock inside the layer: engine time for the layer's readings.
// The controls are in kvtclock.h; the layer's timed waits (pauses, polls, queue
// reads, wait/post and the named lock's time limit) measure against it.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kvt {

// Engine time: microseconds since 1970-01-01 00:00:00 UTC.
int64_t engineNowMicros();

// The monotonic time at which engine time reaches `engineDeadline`, as the
// clock runs now; none under the manual clock, which only kvtClockAdvance
// moves. A timed wait waits until then and looks again: a listener tells
// it when the clock changes.
std::optional<std::chrono::steady_clock::time_point> realTimeOf(int64_t engineDeadline);

// Told whenever the clock is moved, rescaled, switched or reset, after the
// change and outside the clock's lock. A timed wait registers one (while it
// holds none of its own locks) so that its deadline is looked at again; its
// clockMoved takes the waiter's lock and wakes it.
class ClockListener {
public:
    virtual void clockMoved() = 0;

protected:
    ~ClockListener() = default;
};
void addClockListener(ClockListener* listener);
void removeClockListener(ClockListener* listener);

// poll(2) on the engine clock: waits at most `waitMillis` of engine time
// (-1: no limit) for an event on the descriptors. Answers as poll does: the
// number of descriptors with events, 0 when the time ran out, -1 with errno
// (EINTR included: a signal ends the wait).
int pollOnClock(pollfd* fds, nfds_t count, int32_t waitMillis);

}  // namespace kvt
