// libFuzzer target: hostile records and attached blocks through the back
// end's record readers (see bprecordcheck.h for the properties).
#include "bprecordcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("back-end records", checkBpRecordInput(data, size));
}
