// libFuzzer target: the unload scanners' sizes and runs over page data
// (see unloadobjectscheck.h for the properties checked).
#include "fuzztarget.h"
#include "unloadobjectscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the unload scanners' computations", checkUnloadObjectsInput(data, size));
}
