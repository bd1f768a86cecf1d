// libFuzzer target: the load control file's open path (see
// ctlfileopencheck.h for the input layout and the properties checked).
#include "ctlfileopencheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the control file", checkCtlFileOpenInput(data, size));
}
