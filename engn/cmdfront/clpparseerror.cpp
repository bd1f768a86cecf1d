// The parse-error routine: the SQL code of a failed parse or of a class
// table that could not be set up, into the shared sqlca. The syntax-error
// report with its tokens, and the statements passed on as SQL, come with the
// parser driver.
#include <cstring>

#include "clpfront.h"
#include "clplexer.h"
#include "sqlz.h"

namespace {

constexpr const char* kModule = "clpprs  ";  // sqlerrp's 8 bytes
constexpr int32_t kSyntaxError = -104, kInvalidCharacter = -7, kInternalError = -7099;

// The SQL code of a parse result.
int32_t sqlcodeOf(int result) {
    switch (result) {
    case 2:
    case 8: return kSyntaxError;
    case CLP_LEX_INVALID: return kInvalidCharacter;
    case 4: return -952;
    case CLP_LEX_LONG_UNTERMINATED: return -10;
    case CLP_LEX_NO_BUFFER: return -930;
    case 19: return -968;
    case 57: return -1204;
    case 3:
    case 9:
    case CLP_LEX_TOO_LONG: return kInternalError;
    default: break;
    }
    if ((result >= 12 && result <= 15) || (result >= 21 && result <= 29)) return kInternalError;
    return result;
}

bool isReasonCode(int result) { return result < -999999 || result > 999999; }

}  // namespace

int32_t clp_parse_error(int result, sqlca* ca) {
    if (ca->sqlcode != 0) return ca->sqlcode;
    if (isReasonCode(result)) {
        // A failure of the layer (no code page, no class map): its own SQL code.
        sqlzRcToSqlca(result, ca);
        std::memcpy(ca->sqlerrp, kModule, sizeof ca->sqlerrp);
        return ca->sqlcode;
    }
    const int32_t code = sqlcodeOf(result);
    clp_set_sqlca(ca, code, kModule, 0, nullptr, nullptr);
    if (code == kSyntaxError) std::memcpy(ca->sqlstate, "42601", sizeof ca->sqlstate);
    return code;
}
