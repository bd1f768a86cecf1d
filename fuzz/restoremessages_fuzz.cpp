// libFuzzer target: message records of every kind from a scripted peer
// into the restore agent's handlers (see restoremessagescheck.h).
#include "fuzztarget.h"
#include "restoremessagescheck.h"
#include "sqlt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sqltSetDiagLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the restore agent's handlers", checkRestoreMessagesInput(data, size));
}
