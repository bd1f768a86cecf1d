// libFuzzer target: frame streams into the transport's reader of either
// side (see partframescheck.h for the input layout and the properties).
#include "fuzztarget.h"
#include "partframescheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the transport's frame reader", checkPartFramesInput(data, size));
}
