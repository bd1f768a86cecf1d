// libFuzzer target: the readers of the load's pages and RID blocks (see
// loadpagecheck.h).
#include "fuzztarget.h"
#include "loadpagecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("load pages", checkLoadPage(data, size));
}
