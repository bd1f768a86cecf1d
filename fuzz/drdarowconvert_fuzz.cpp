// libFuzzer target: fetched row texts through the DRDA wrapper's readers
// (see drdarowconvertcheck.h).
#include "drdarowconvertcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("DRDA row conversion", checkDrdaRowConvertInput(data, size));
}
