// libFuzzer target: the SQL frames of a node's channel through the driver's
// and the node's readers (see odbcframescheck.h for the input layout and the
// properties checked).
#include "fuzztarget.h"
#include "odbcframescheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the SQL frame readers", checkOdbcFramesInput(data, size));
}
