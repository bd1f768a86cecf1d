// libFuzzer target: the delimited and positional readers over their input
// (see delasccheck.h).
#include "delasccheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("DEL and ASC readers", checkDelAscInput(data, size));
}
