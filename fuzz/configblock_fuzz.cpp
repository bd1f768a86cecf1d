// libFuzzer target: random bytes through the reader of the configuration block (see configblockcheck.h for the input layout and
// the properties checked).
#include "configblockcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the configuration block", checkConfigBlockInput(data, size));
}
