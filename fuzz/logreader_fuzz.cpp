// libFuzzer target: log pages, log control files and before-image journals
// through their readers (see logreadercheck.h for the input layout and the
// properties checked).
#include "fuzztarget.h"
#include "logreadercheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the log reader", checkLogReaderInput(data, size));
}
