// The engine's request block of a load or unload request as the load
// parameters read it: a triplet k is present when k is below the block's
// count and its address and length are set; the load parameters are numbered from a
// base the caller gives (9 for an unload, 45 for a load). A request of 166
// triplets or more is a new request, whose row counters are 64-bit.
#pragma once

#include <stdint.h>

#include "sqle.h"

#define SQLU_REQUEST_NEW_COUNT 166

// The triplet, or null when it is absent.
const sqle_kvtra_triplet* sqluRequestTriplet(const sqle_kvtra* request, uint32_t k);
inline const sqle_kvtra_triplet* sqluRequestParm(const sqle_kvtra* request, uint32_t base, uint32_t n) {
    return sqluRequestTriplet(request, base + n);
}
inline bool sqluRequestIsNew(const sqle_kvtra* request) { return request->count >= SQLU_REQUEST_NEW_COUNT; }

// A row counter of triplet base + n into `*value`: 64 bits of a new request,
// the low 32 (high half 0) of an old one. False, and `*value` unchanged,
// when the triplet is absent or shorter than the counter.
bool sqluRequestCounter(const sqle_kvtra* request, uint32_t base, uint32_t n, uint64_t* value);
// A 32-bit value of triplet base + n: false when absent or shorter.
bool sqluRequestWord(const sqle_kvtra* request, uint32_t base, uint32_t n, uint32_t* value);
