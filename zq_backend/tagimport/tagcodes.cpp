#include "tagcodes.h"

#include "DIRBase.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "tagcodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> tagCodes() { return kCodes; }

ZQRC tagFailure(int code, const char* module, const char* method, const FailureTokens& tokens) {
    return makeFailure({.code = code,
                        .domain = ZQRC::WhsImport,
                        .method = method,
                        .origin = moduleOrigin(module),
                        .tokens = tokens});
}

void tag_set_rc(ZQRC& rc, int code, const char* module, const char* method) {
    rc.SetCode(code);
    rc.SetDomain(ZQRC::WhsImport);
    rc.SetExecutableName(module);
    rc.SetMethodName(method);
}

void throwIfFailed(const ZQRC& rc) {
    if (rc != 0) throw rc;
}

void throwUnlessEnd(const ZQRC& rc) {
    if (rc != 0 && !DIRBase::isNotFound(rc)) throw rc;
}
