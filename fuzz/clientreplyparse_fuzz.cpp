// libFuzzer target: arbitrary reply bytes through the client layer's reply
// parsers (see clientreplyparsecheck.h).
#include "clientreplyparsecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("client reply parse", checkClientReplyParse(data, size));
}
