// libFuzzer target: random and mutated object paths through the provider's
// two path parsers (see objectpathcheck.h for the properties checked).
#include "fuzztarget.h"
#include "objectpathcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("object path parser", checkObjectPathInput(data, size));
}
