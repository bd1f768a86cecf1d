// libFuzzer target: random result files of the instance commands through
// the management provider's reader (see resultfilecheck.h).
#include "fuzztarget.h"
#include "resultfilecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("result file reader", checkResultFileInput(data, size));
}
