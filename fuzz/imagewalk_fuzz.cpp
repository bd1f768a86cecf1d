// libFuzzer target: one or more media of a backup image through the
// utility library's image readers and through kvtimg's walker (see
// imagewalkcheck.h for the input layout and the properties checked).
#include "fuzztarget.h"
#include "imagewalkcheck.h"
#include "sqlt.h"

// The damaged buffers the walk meets are dumped to the diagnostic log:
// the fuzzer keeps none of it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sqltSetDiagLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the image walk", checkImageWalkInput(data, size));
}
