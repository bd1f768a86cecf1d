// libFuzzer target: random messages of the load copy restore's threads
// through its handlers (see loadcopymessagescheck.h).
#include "fuzztarget.h"
#include "loadcopymessagescheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("a load copy restore message", checkLoadCopyMessageInput(data, size));
}
