// libFuzzer target: pool blocks and db.cfg blocks of a backup image through
// a restore's writers (see poolblockcheck.h for the input layout and the
// properties checked).
#include "fuzztarget.h"
#include "poolblockcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the restored block", checkPoolBlockInput(data, size));
}
