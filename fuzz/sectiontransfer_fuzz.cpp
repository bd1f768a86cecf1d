// libFuzzer target: section trees received from arbitrary bytes (see
// sectiontransfercheck.h).
#include "fuzztarget.h"
#include "sectiontransfercheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("section transfer", checkSectionTransferInput(data, size));
}
