// libFuzzer target: load parameter objects built from arbitrary requests
// and parameter sections received from arbitrary bytes (see
// loadparmscheck.h).
#include "fuzztarget.h"
#include "loadparmscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("load parms", checkLoadParmsInput(data, size));
}
