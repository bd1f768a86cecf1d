// libFuzzer target: hostile control blocks and message lines through the
// readers of the back end's replies (see clpreplycheck.h for the properties).
#include "clpreplycheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("command line replies", checkClpReplyInput(data, size));
}
