// libFuzzer target: random bytes through the text forms' readers (see
// cfgtextformcheck.h for the input layout and the properties checked).
#include "cfgtextformcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the text forms", checkTextFormInput(data, size));
}
