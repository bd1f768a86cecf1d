// libFuzzer target: random bytes through the readers of the INI and directory files (see instfilecheck.h for the input layout and
// the properties checked).
#include "instfilecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the INI and directory files", checkInstFileInput(data, size));
}
