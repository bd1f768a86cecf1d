// libFuzzer target: random database directory entries built into instances
// (see direntrycheck.h for the properties checked).
#include "direntrycheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("directory entry", checkDirEntryInput(MGMTPROV_SCHEMA, data, size));
}
