// libFuzzer target: random and mutated schema texts through the schema
// reader (see mofschemacheck.h for the properties checked).
#include "fuzztarget.h"
#include "mofschemacheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("schema reader", checkMofSchemaInput(data, size));
}
