// libFuzzer target: a node's file frames answered by the client in
// file-access mode (see clientfilescheck.h for the input layout and the
// properties checked).
#include "clientfilescheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the client's file answers", checkClientFilesInput(data, size));
}
