// libFuzzer target: random column paths and column property sets through
// the provider's path scan and column clauses (see columnpathcheck.h).
#include "columnpathcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("column path", checkColumnPathInput(MGMTPROV_SCHEMA, data, size));
}
