// libFuzzer target: the column matching and the rows of an IXF file (see
// ixfrowscheck.h).
#include "fuzztarget.h"
#include "ixfrowscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("IXF rows", checkIxfRowsInput(data, size));
}
