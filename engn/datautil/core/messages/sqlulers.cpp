// sqlulers: the load pipeline's mapper of a reason code into an sqlca, used
// after the engine's own mapper left SQLCODE 0. The pipeline's module adds
// its other routines beside it.
#include <cstdio>
#include <cstring>

#include "sqluint.h"
#include "sqlz.h"

extern "C" int32_t sqlulers(sqlca* ca, const char* probe, int32_t code) {
    if (!ca || ca->sqlcode < 0) return 0;
    sqluCopyProbe(ca->sqlerrp, probe);
    ca->sqlerrd[0] = code;
    int32_t sqlcode = 0;
    sqlzGetZRCInfo(code, nullptr, nullptr, &sqlcode, nullptr);
    if (sqlcode < 0) {
        sqlzRcToSqlca(code, ca);
        return ca->sqlcode;
    }
    // A code that maps to no error still reports a failure here: an internal
    // error with the number as its token, never a success.
    char number[16];
    std::snprintf(number, sizeof number, "%d", code);
    const char* token = number;
    sqlegsca(SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, ca);
    return SQLU_SQLCODE_INTERNAL;
}
