// libFuzzer target: random copy location files and control blocks through
// the load copy restore's look-up and block check (see loadrecfilecheck.h).
#include "fuzztarget.h"
#include "loadrecfilecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the copy location file", checkLoadrecFileInput(data, size));
}
