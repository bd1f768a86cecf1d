// The load pipeline's mapping of an engine reason code into an sqlcode with
// its tokens (sqlulZrcToSqlcode), and sqlulers, which applies it to an
// sqlca that holds no error yet. The message-file writer of the pipeline
// (pipeline/sqlulmsg.cpp) builds on both.
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

// The codes whose message names the reason value rather than anything else.
bool reasonValueCode(int32_t sqlcode) { return sqlcode == 997 || sqlcode == -1614 || sqlcode == -998; }

}  // namespace

extern "C" int32_t sqlulZrcToSqlcode(sqlca* ca, const char* probe, int32_t code, int32_t* sqlcode, int32_t* count,
                                     uint16_t* length, const char** token, char* buffer) {
    int32_t n = 0;
    const char* text = nullptr;
    if (ca->sqlcode < 0) {
        if (sqlcode) *sqlcode = ca->sqlcode;
        if (count) *count = 0;
        return ca->sqlcode;
    }
    sqluCopyProbe(ca->sqlerrp, probe);
    int32_t severity = 0, reason = 0, mapped = 0;
    sqlzGetZRCInfo(code, &severity, &reason, &mapped, nullptr);
    ca->sqlerrd[0] = code;
    ca->sqlerrd[1] = reason;
    // Severity 3 counts as severe, and so does the generic system error.
    if (severity == 0x03000000 || mapped == SQLZ_GENERIC_SQLCODE) severity = SQLZ_SEVERITY_SEVERE;
    if (mapped > 0) {
        // A warning is no answer to a failed call: an internal error naming it.
        ca->sqlerrd[0] = mapped;
        std::snprintf(buffer, SQLU_ZRC_TOKEN_SIZE, "%d", mapped);
        text = buffer;
        n = 1;
        mapped = SQLU_SQLCODE_INTERNAL;
    } else if (mapped == 0) {
        // Nor is a code that maps to no error: the number itself is the token.
        std::snprintf(buffer, SQLU_ZRC_TOKEN_SIZE, "%d", code);
        text = buffer;
        n = 1;
        mapped = SQLU_SQLCODE_INTERNAL;
    }
    if (severity == SQLZ_SEVERITY_SEVERE || reasonValueCode(mapped)) {
        std::snprintf(buffer, SQLU_ZRC_TOKEN_SIZE, "%d", reason);
        text = buffer;
        n = 1;
    }
    const uint16_t l = text ? uint16_t(std::strlen(text)) : 0;
    sqlegsca(mapped, n, n ? &l : nullptr, n ? &text : nullptr, ca);
    if (sqlcode) *sqlcode = mapped;
    if (count) *count = n;
    if (length) *length = l;
    if (token) *token = text;
    return ca->sqlcode;
}

extern "C" KVT_EXPORT int32_t sqlulers(sqlca* ca, const char* probe, int32_t code) {
    if (!ca || ca->sqlcode < 0) return 0;
    char buffer[SQLU_ZRC_TOKEN_SIZE];
    return sqlulZrcToSqlcode(ca, probe, code, nullptr, nullptr, nullptr, nullptr, buffer);
}
