// The engine's latch: 8 bytes that the records holding one keep in place.
// The calls that take and release it come with the latch services.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SQLO_LATCH {
    uint64_t state;
} SQLO_LATCH;

#ifdef __cplusplus
static_assert(sizeof(SQLO_LATCH) == 8, "a latch keeps its 8 bytes");
}  // extern "C"
#endif
