// libFuzzer target: random authority paths and authority instances through
// the provider's path parser and PutInstance planning (see authoritypathcheck.h).
#include "authoritypathcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("authority path", checkAuthorityPathInput(MGMTPROV_SCHEMA, data, size));
}
