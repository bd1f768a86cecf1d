// libFuzzer target: pool tables and DMS container heads through the page
// store's open path (see pooltablecheck.h for the input layout and the
// properties checked).
#include "fuzztarget.h"
#include "pooltablecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the pool table", checkPoolTableInput(data, size));
}
