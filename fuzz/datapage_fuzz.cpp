// libFuzzer target: data pages, page 0, control pages and rows through the
// data manager's readers, its page changes and its fetches and scans (see
// datapagecheck.h for the input layout and the properties checked).
#include "datapagecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the data page", checkDataPageInput(data, size));
}
