// libFuzzer target: the load delete phase's block reader, merge and exception rows (see deletephasecheck.h).
#include "deletephasecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("delete phase", checkDeletePhaseInput(data, size));
}
