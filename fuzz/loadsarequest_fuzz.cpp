// libFuzzer target: the receiving side of the load sub-agent's request
// from arbitrary bytes (see loadsarequestcheck.h).
#include "fuzztarget.h"
#include "loadsarequestcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("load sub-agent request", checkLoadSARequestInput(data, size));
}
