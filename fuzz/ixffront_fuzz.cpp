// libFuzzer target: the front of an IXF file and the record fetch (see
// ixffrontcheck.h).
#include "fuzztarget.h"
#include "ixffrontcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("IXF front", checkIxfFrontInput(data, size));
}
