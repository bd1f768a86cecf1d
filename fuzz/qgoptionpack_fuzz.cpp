// libFuzzer target: arbitrary bytes as a packed option list of the
// federated framework (see qgoptionpackcheck.h).
#include "fuzztarget.h"
#include "qgoptionpackcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("federated option pack", checkQgOptionPackInput(data, size));
}
