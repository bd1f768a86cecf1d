// libFuzzer target: random constraint paths, media objects and column
// descriptors through the provider's parser and list builders (see
// constraintpathcheck.h).
#include "constraintpathcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("constraint path", checkConstraintPathInput(MGMTPROV_SCHEMA, data, size));
}
