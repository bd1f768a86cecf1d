// libFuzzer target: modifier texts, classes and code pages through the
// delimiter options of delimited files (see delimiteroptionscheck.h).
#include "delimiteroptionscheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("delimiter options", checkDelimiterOptionsInput(data, size));
}
