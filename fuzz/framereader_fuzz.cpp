// libFuzzer target: peers' bytes over loopback connections through the
// transport's frame reader (see framereadercheck.h for the input layout and
// the properties checked).
#include <cstdio>
#include <cstdlib>

#include "framereadercheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FrameReaderCheck result = checkFrameReaderInput(data, size);
    if (!result.failure.empty()) {
        std::fprintf(stderr, "frame reader, %d connection(s): %s\n", result.connections, result.failure.c_str());
        std::abort();
    }
    return 0;
}
