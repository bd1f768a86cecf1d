// libFuzzer target: bytes through the readers of the DDL that a database
// over several nodes carries between them (see partddlcheck.h).
#include "fuzztarget.h"
#include "partddlcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the DDL records between nodes", checkPartDdlInput(data, size));
}
