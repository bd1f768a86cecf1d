// libFuzzer target: a client's push-mode stream through the load's
// client-data reader (see clientstreamcheck.h for the input layout and the
// properties checked).
#include "clientstreamcheck.h"
#include "fuzztarget.h"
#include "sqlt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sqltSetDiagLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the client stream", checkClientStreamInput(data, size));
}
