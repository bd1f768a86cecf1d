// libFuzzer target: random bytes as a configuration profile through the
// configuration library's read and contents (see profilereadcheck.h).
#include "fuzztarget.h"
#include "profilereadcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the profile read", checkProfileReadInput(data, size));
}
