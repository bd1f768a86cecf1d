// libFuzzer target: the receiving side of the partitioning sub-agent's
// request from arbitrary bytes (see partsarequestcheck.h).
#include "fuzztarget.h"
#include "partsarequestcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("partitioning request", checkPartSARequestInput(data, size));
}
