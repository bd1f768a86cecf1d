// libFuzzer target: the formatter's FASTPARSE time and timestamp parsers
// (see datetimepackcheck.h).
#include "datetimepackcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("FASTPARSE time and timestamp", checkDateTimePack(data, size));
}
