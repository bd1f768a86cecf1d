// libFuzzer target: random bytes through every payload-list reader (see
// payloadlistcheck.h for the input layout and the properties checked).
#include <cstdio>
#include <cstdlib>

#include "payloadlistcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PayloadListCheck result = checkPayloadListInput(data, size);
    if (!result.failure.empty()) {
        std::fprintf(stderr, "payload list kind %d: %s\n", result.kind, result.failure.c_str());
        std::abort();
    }
    return 0;
}
