// libFuzzer target: random bytes through the node file's parser (see nodefilecheck.h for the input layout and
// the properties checked).
#include "nodefilecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the node file", checkNodeFileInput(data, size));
}
