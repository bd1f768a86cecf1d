// libFuzzer target: the field texts of the load's readers (see
// fieldtextcheck.h).
#include "fieldtextcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("field text", checkFieldTextInput(data, size));
}
