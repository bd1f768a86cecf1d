// The engine clock inside the layer: engine time for the layer's readings.
// The controls are in kvtclock.h; the layer's timed waits (pauses now; queue
// reads, wait/post, latches and named locks later) measure against it.
#pragma once

#include <poll.h>

#include <cstdint>

namespace kvt {

// Engine time: microseconds since 1970-01-01 00:00:00 UTC.
int64_t engineNowMicros();

// poll(2) on the engine clock: waits at most `waitMillis` of engine time
// (-1: no limit) for an event on the descriptors. Answers as poll does: the
// number of descriptors with events, 0 when the time ran out, -1 with errno
// (EINTR included: a signal ends the wait).
int pollOnClock(pollfd* fds, nfds_t count, int32_t waitMillis);

}  // namespace kvt
