// libFuzzer target: random parameter areas through promote's parameter
// reader and writer (see promoteparameterscheck.h).
#include "fuzztarget.h"
#include "promoteparameterscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("promote parameters", checkPromoteParameters(data, size));
}
