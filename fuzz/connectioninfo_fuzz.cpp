// libFuzzer target: random connection information through the promotion's
// triple readers (see connectioninfocheck.h).
#include "connectioninfocheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("connection information", checkConnectionInfo(data, size));
}
