// libFuzzer target: byte streams cut at random points, fed to the DSS
// chain tracker and compared with a reference that follows the framing byte
// by byte (see dsstrackercheck.h).
#include "dsstrackercheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("DSS tracker", checkDssTrackerInput(data, size));
}
