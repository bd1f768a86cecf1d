// libFuzzer target: random texts through the tag language's value encodings
// (see tagescapecheck.h for the properties checked).
#include <cstdio>
#include <cstdlib>

#include "tagescapecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TagEscapeCheck result = checkTagEscapeInput(data, size);
    if (!result.failure.empty()) {
        std::fprintf(stderr, "tag escapes: %s\n", result.failure.c_str());
        std::abort();
    }
    return 0;
}
