// libFuzzer target: arbitrary bytes as a fixture file of the CLI's fixture
// data source (see clifixturecheck.h).
#include "clifixturecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("CLI fixture file", checkCliFixtureInput(data, size));
}
