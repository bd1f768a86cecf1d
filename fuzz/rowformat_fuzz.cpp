// libFuzzer target: random tables and rows through the load's row builders
// (see rowformatcheck.h for the input layout and the properties checked).
#include "fuzztarget.h"
#include "rowformatcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("row formatting", checkRowFormatInput(data, size));
}
