// libFuzzer target: module sources through the precompiler's reader (see
// sqlmodulecheck.h).
#include "fuzztarget.h"
#include "sqlmodulecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("module source reader", checkSqlModuleInput(data, size));
}
