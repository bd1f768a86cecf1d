// libFuzzer target: random catalog values through the builders of the
// definition statements (see catalogstatementscheck.h).
#include "catalogstatementscheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("catalog statements", checkCatalogStatements(data, size));
}
