// libFuzzer target: random answers of a SOCKS server through the SOCKS
// version 4 client's exchange and verdict (see socksreplycheck.h).
#include "fuzztarget.h"
#include "socksreplycheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the SOCKS reply", checkSocksReplyInput(data, size));
}
