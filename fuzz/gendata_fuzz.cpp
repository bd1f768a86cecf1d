// libFuzzer target: the load's gendata caches and the identity shrink
// (see gendatacheck.h).
#include "fuzztarget.h"
#include "gendatacheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("gendata and identity rows", checkGenData(data, size));
}
