// The latch-tracking records inside the layer: what the EDU dump prints of
// a thread's latches.
#pragma once

#include <sys/types.h>

#include <string>

namespace kvt {

// The lines of thread `tid`'s tracking record: "Waiting for latch 0x...",
// then "Holding latch 0x... mode 0x..." per latch held; empty when the
// thread has no record or the record is empty.
std::string trackedLatches(pid_t tid);

}  // namespace kvt
