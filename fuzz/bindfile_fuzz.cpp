// libFuzzer target: bind files and lists through the static-SQL bind's
// reader (see bindfilecheck.h).
#include "bindfilecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("bind file reader", checkBindFileInput(data, size));
}
