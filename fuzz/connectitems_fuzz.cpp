// libFuzzer target: random texts through the connect-string item reader
// (see connectitemscheck.h for the properties checked).
#include <cstdio>
#include <cstdlib>

#include "connectitemscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConnectItemsCheck result = checkConnectItemsInput(data, size);
    if (!result.failure.empty()) {
        std::fprintf(stderr, "connect items: %s\n", result.failure.c_str());
        std::abort();
    }
    return 0;
}
