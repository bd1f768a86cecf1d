// libFuzzer target: the receiving side of a load request descriptor's tree
// from arbitrary bytes (see tableinfocheck.h).
#include "fuzztarget.h"
#include "tableinfocheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("table info", checkTableInfoInput(data, size));
}
