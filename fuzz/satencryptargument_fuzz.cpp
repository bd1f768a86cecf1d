// libFuzzer target: random arguments through satencrypt (see
// satencryptargumentcheck.h). No instance is set, so the key is the
// setting's default.
#include "fuzztarget.h"
#include "satencryptargumentcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("satencrypt argument", checkSatEncryptArgument(data, size));
}
