// libFuzzer target: the readers of a load's pending entries (see pendingentrycheck.h).
#include "fuzztarget.h"
#include "pendingentrycheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("pending entry", checkPendingEntryInput(data, size));
}
