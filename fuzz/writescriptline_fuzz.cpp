// libFuzzer target: random texts through the promotion's script line writer
// (see writescriptlinecheck.h).
#include "fuzztarget.h"
#include "writescriptlinecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("script line", checkWriteScriptLine(data, size));
}
