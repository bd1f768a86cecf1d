// libFuzzer target: the partitioned load's input and output sub-agents'
// sections received from arbitrary bytes (see partiosectionscheck.h).
#include "fuzztarget.h"
#include "partiosectionscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("partio sections", checkPartIOSectionsInput(data, size));
}
