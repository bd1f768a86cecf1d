// libFuzzer target: random table-space descriptor objects through the
// provider's readers, clause builder and engine record (see
// tablespacedescriptorcheck.h).
#include "fuzztarget.h"
#include "tablespacedescriptorcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("table-space descriptor", checkTableSpaceDescriptorInput(MGMTPROV_SCHEMA, data, size));
}
