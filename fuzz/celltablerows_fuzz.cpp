// libFuzzer target: the MDC load's record readers (see celltablerowscheck.h).
#include "celltablerowscheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("cell table rows", checkCellTableRows(data, size));
}
