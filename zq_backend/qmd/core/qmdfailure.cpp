/*
 * Builds the metadata domain's failure records through makeFailure and fillFailure, and tabulates
 * the codes by expanding qmdcodes.def. failure starts a fresh record, while retCode and
 * duplicateKey rework a record taken by value, so the caller must use the returned one.
 */
#include "qmdfailure.h"

#include "sqlerrors.h"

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

ZQRC retCode(ZQRC rc, int code, int secondary, const char* module, const ZQSTRING& method,
             const ZQSTRING& systemMessage) {
    FailureTokens tokens;
    // fillFailure is handed a whole token set, so the record's own tokens are copied out first and
    // passed back in.
    for (int i = 0; i < ZQRC::kTokens; ++i) tokens[i] = rc.token(i);
    fillFailure(rc, {.code = code,
                     .secondary = secondary,
                     .domain = ZQRC::WhsQMD,
                     .method = method,
                     .origin = moduleOrigin(module),
                     .tokens = tokens});
    rc.SetSystemMessage(systemMessage);
    return rc;
}

ZQRC duplicateKey(ZQRC rc, const char* module, const char* method, const FailureTokens& tokens) {
    // A record with any other secondary code, success included, skips this block, so a statement's
    // result can be passed through untested.
    if (rc.GetSecondaryCode() == kSqlDuplicateKey)
        fillFailure(rc, {.code = kDuplicateName,
                         .secondary = kSqlDuplicateKey,
                         .domain = ZQRC::WhsQMD,
                         .method = method,
                         .origin = moduleOrigin(module),
                         .tokens = tokens});
    return rc;
}

}  // namespace qmd
