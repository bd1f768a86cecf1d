// libFuzzer target: random bytes through the unpacking of every message
// class (see messagecheck.h for the input layout and the properties checked).
#include <cstdio>
#include <cstdlib>

#include "messagecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MessageCheck result = checkMessageInput(data, size);
    if (!result.failure.empty()) {
        std::fprintf(stderr, "message kind %d: %s\n", result.kind, result.failure.c_str());
        std::abort();
    }
    return 0;
}
