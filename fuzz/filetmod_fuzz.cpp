// libFuzzer target: modifier texts, date and time formats and the text
// services (see filetmodcheck.h).
#include "filetmodcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("file type modifiers", checkFileTModInput(data, size));
}
