// libFuzzer target: the receiving side of the init and catalog requests
// from arbitrary bytes (see coordrequestcheck.h).
#include "coordrequestcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("coordinator request", checkCoordRequestInput(data, size));
}
