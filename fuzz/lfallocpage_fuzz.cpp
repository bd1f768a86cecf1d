// libFuzzer target: a long-field object's first allocation page through
// the backup reader's size computation and group walk (see
// lfallocpagecheck.h).
#include "fuzztarget.h"
#include "lfallocpagecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the long-field allocation page", checkLfAllocPageInput(data, size));
}
