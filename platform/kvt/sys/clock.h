// The engine clock inside the layer: engine time for the layer's readings.
// The controls are in kvtclock.h; the layer's timed waits (pauses and the
// named lock's time limit now; queue reads and wait/post later) measure
// against it.
#pragma once

#include <cstdint>

namespace kvt {

// Engine time: microseconds since 1970-01-01 00:00:00 UTC.
int64_t engineNowMicros();

}  // namespace kvt
