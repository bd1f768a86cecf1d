// libFuzzer target: random UTILITY bodies through the frame reader to the
// rollforward's request-block entry (see rollforwardrequestcheck.h).
#include "fuzztarget.h"
#include "rollforwardrequestcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the rollforward request", checkRollforwardRequestInput(data, size));
}
