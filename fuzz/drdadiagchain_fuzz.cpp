// libFuzzer target: chains of diagnostic records through the DRDA
// wrapper's error mapping (see drdadiagchaincheck.h).
#include "drdadiagchaincheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("DRDA diagnostic chain", checkDrdaDiagChainInput(data, size));
}
