// libFuzzer target: one or more media of a backup image through the
// utility library's image readers and through kvtimg's walker (see
// imagewalkcheck.h for the input layout and the properties checked).
#include "fuzztarget.h"
#include "imagewalkcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the image walk", checkImageWalkInput(data, size));
}
