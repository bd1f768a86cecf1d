// libFuzzer target: random and mutated statement texts through the SQL
// store's statement classifier (see storestatementclasscheck.h).
#include "fuzztarget.h"
#include "storestatementclasscheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("statement classifier", checkStoreStatementClassInput(data, size));
}
