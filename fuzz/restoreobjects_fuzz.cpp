// libFuzzer target: transfer buffers through the restore's object walk and
// ".BRI" files through its reader (see restoreobjectscheck.h).
#include "fuzztarget.h"
#include "restoreobjectscheck.h"
#include "sqlt.h"

// The damaged buffers the walk meets are dumped to the diagnostic log:
// the fuzzer keeps none of it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sqltSetDiagLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the restore's readers", checkRestoreObjectsInput(data, size));
}
