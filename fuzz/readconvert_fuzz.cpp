// libFuzzer target: LOB files read in converted chunks (see
// readconvertcheck.h for the input layout and the properties checked).
#include "fuzztarget.h"
#include "readconvertcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("LOB file reading", checkReadConvertInput(data, size));
}
