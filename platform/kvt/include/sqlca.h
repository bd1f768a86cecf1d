// The SQL communication area: the result record of the engine's calls. Its
// 136 bytes are a fixed layout that callers copy whole (into messages, files
// and Java byte arrays), so every field sits at the offset checked below.
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert in C11
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct sqlca {
    char sqlcaid[8];      // eye-catcher "SQLCA   "
    int32_t sqlcabc;      // length of the record: 136
    int32_t sqlcode;      // 0 success, negative error, positive warning
    int16_t sqlerrml;     // bytes used in sqlerrmc
    char sqlerrmc[70];    // the message tokens, each followed by 0xFF
    char sqlerrp[8];      // the module (probe) that set the code
    int32_t sqlerrd[6];   // counters of the call
    char sqlwarn[11];     // warning flags, blank or 'W'
    char sqlstate[5];     // SQLSTATE, not terminated
};

#ifdef __cplusplus
}  // extern "C"
#endif

// The token separator of sqlerrmc.
#define SQLCA_TOKEN_SEPARATOR ((char)0xFF)

static_assert(sizeof(struct sqlca) == 136, "the sqlca is 136 bytes");
static_assert(offsetof(struct sqlca, sqlcabc) == 8, "sqlcabc");
static_assert(offsetof(struct sqlca, sqlcode) == 12, "sqlcode");
static_assert(offsetof(struct sqlca, sqlerrml) == 16, "sqlerrml");
static_assert(offsetof(struct sqlca, sqlerrmc) == 18, "sqlerrmc");
static_assert(offsetof(struct sqlca, sqlerrp) == 88, "sqlerrp");
static_assert(offsetof(struct sqlca, sqlerrd) == 96, "sqlerrd");
static_assert(offsetof(struct sqlca, sqlwarn) == 120, "sqlwarn");
static_assert(offsetof(struct sqlca, sqlstate) == 131, "sqlstate");
