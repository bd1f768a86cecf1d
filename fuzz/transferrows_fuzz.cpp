// libFuzzer target: transfer rows of a cursor load parsed from arbitrary
// bytes cut into buffers (see transferrowscheck.h).
#include "fuzztarget.h"
#include "transferrowscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("transfer rows", checkTransferRowsInput(data, size));
}
