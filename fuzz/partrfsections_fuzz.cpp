// libFuzzer target: the read-file, clean-up and restart-state sub-agents'
// sections received from arbitrary bytes (see partrfsectionscheck.h).
#include "fuzztarget.h"
#include "partrfsectionscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("partrf sections", checkPartRfSectionsInput(data, size));
}
