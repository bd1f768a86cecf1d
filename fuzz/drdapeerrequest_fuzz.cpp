// libFuzzer target: arbitrary request chains into the DRDA peer's reader
// and its session (see drdapeerrequestcheck.h).
#include "drdapeerrequestcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("DRDA peer request", checkDrdaPeerRequest(data, size));
}
