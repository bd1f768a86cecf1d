// libFuzzer target: index object pages (leaves, interior pages, the
// meta-index, the free-page map) through the index manager's page checks,
// its check walker, scans and changes (see indexpagecheck.h).
#include "fuzztarget.h"
#include "indexpagecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the index page", checkIndexPageInput(data, size));
}
