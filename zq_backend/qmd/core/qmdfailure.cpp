#include "qmdfailure.h"

namespace qmd {

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "qmdcodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> codes() { return kCodes; }

ZQRC failure(int code, const char* module, const char* method, const FailureTokens& tokens) {
    return makeFailure({.code = code,
                        .domain = ZQRC::WhsQMD,
                        .method = method ? method : "",
                        .origin = moduleOrigin(module),
                        .tokens = tokens});
}

}  // namespace qmd
