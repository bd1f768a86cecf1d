// libFuzzer target: descriptors and allocation, bitmap, block-map and header
// pages through the long-field, LOB and block-map readers (see
// lobobjectcheck.h for the input layout and the properties checked).
#include "fuzztarget.h"
#include "lobobjectcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the LOB object", checkLobObjectInput(data, size));
}
