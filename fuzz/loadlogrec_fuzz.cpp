// libFuzzer target: the readers of the load's log-record bodies and of the
// location file's content (see loadlogreccheck.h).
#include "fuzztarget.h"
#include "loadlogreccheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("load log record", checkLoadLogRecInput(data, size));
}
