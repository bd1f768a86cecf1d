// libFuzzer target: a disk-file medium through the media reader's header
// read and its tail search (see mediareadcheck.h for the input layout and
// the properties checked).
#include "fuzztarget.h"
#include "mediareadcheck.h"
#include "sqlt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sqltSetDiagLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the media read", checkMediaReadInput(data, size));
}
