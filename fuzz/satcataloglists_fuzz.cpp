// libFuzzer target: random lists through the satellite cataloging
// procedure's counted-field reader (see satcataloglistscheck.h).
#include "fuzztarget.h"
#include "satcataloglistscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("satellite catalog lists", checkSatCatalogLists(data, size));
}
