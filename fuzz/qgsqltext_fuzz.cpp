// libFuzzer target: statement texts with quotes, colons and digits through
// the federated framework's marker services, against a reference scanner
// (see qgsqltextcheck.h).
#include "fuzztarget.h"
#include "qgsqltextcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("federated SQL text", checkQgSqlTextInput(data, size));
}
