// libFuzzer target: row texts through kvteng's canonical CSV reader and its
// writer (see canonicalcsvcheck.h for the input layout and the properties).
#include "canonicalcsvcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the canonical CSV", checkCanonicalCsvInput(data, size));
}
