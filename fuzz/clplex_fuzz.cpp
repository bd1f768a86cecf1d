// libFuzzer target: random statement texts through the command line's lexer
// in both modes (see clplexcheck.h for the properties checked).
#include "clplexcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("command line lexer", checkClpLexInput(data, size));
}
