// libFuzzer target: random bodies through the frame reader to the history
// route-ins, and random history files through the automatic restore's
// scan and matrix (see historyrequestscheck.h).
#include "fuzztarget.h"
#include "historyrequestscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the history requests", checkHistoryRequestsInput(data, size));
}
