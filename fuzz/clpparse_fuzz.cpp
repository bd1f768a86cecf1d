// libFuzzer target: random statements through the command line's parser
// with the front end's grammar (see clpparsecheck.h for the properties).
#include "clp_grammar.h"
#include "clpparsecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("command line parser", checkClpParseInput(data, size, clp_install));
}
