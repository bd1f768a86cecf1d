// libFuzzer target: table-description files through the sample program's
// reader (see tabledescriptioncheck.h for the properties checked).
#include <cstdio>
#include <cstdlib>

#include "tabledescriptioncheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = checkTableDescriptions(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "table description: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
