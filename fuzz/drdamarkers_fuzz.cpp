// libFuzzer target: statement texts and value lists through the DRDA
// wrapper's marker handling (see drdamarkerscheck.h).
#include "drdamarkerscheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("DRDA markers", checkDrdaMarkersInput(data, size));
}
