// libFuzzer target: random statements and mutations of the golden ones
// through the engine dialect's DDL parser (see sqlfrontparsecheck.h for the
// properties).
#include "fuzztarget.h"
#include "sqlfrontparsecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("DDL parser", checkSqlFrontParseInput(data, size));
}
