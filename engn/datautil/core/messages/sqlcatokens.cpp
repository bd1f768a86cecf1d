// sqluPutSqlcaTokens: the one rule by which message tokens enter an sqlca.
#include <cstring>

#include "sqluint.h"

extern "C" void sqluPutSqlcaTokens(sqlca* ca, int32_t count, const uint16_t* lengths, const char* const* tokens) {
    char joined[SQLU_TOKEN_ROOM + 1];
    size_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const size_t length = lengths[i];
        // A token that would pass the room ends the list: the tokens before
        // it stay whole.
        if (total + length + 1 > SQLU_TOKEN_ROOM) break;
        if (length) std::memcpy(joined + total, tokens[i], length);
        total += length;
        joined[total++] = SQLCA_TOKEN_SEPARATOR;
    }
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, joined, total);
    ca->sqlerrml = static_cast<int16_t>(total ? total - 1 : 0);
}
