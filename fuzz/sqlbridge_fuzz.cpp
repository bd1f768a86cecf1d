// libFuzzer target: statements of a small grammar through the SQL bridge
// beside SQLite's own table (see sqlbridgecheck.h).
#include "fuzztarget.h"
#include "sqlbridgecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the SQL bridge", checkSqlBridgeInput(data, size));
}
