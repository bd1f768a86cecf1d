// The restore's token map: which kinds of which object ids a table space's
// image brought back, so that the end of a restore can empty the objects
// of a file-system-managed table space that the image did not hold.
#pragma once

#include <cstdint>

#include "imageformat.h"
#include "restoreagent.h"

struct SQLU_BAGT_CB;
struct SQLU_BUFMAN_CB;

inline constexpr uint32_t SQLUD_TOKEN_MAP_FIRST = 256;

// The bit of an object kind in a map byte (0 for a kind with no bit).
uint8_t sqludTokenBit(uint8_t kind);

extern "C" {
// Records one restored object record under the details' latch: 0, or the
// memory failure's sqlcode (reported into the buffer manipulator's record).
int32_t sqludAddObjectToTokenMap(SQLU_BUFMAN_CB* bm, SQLUD_TABLESPACE_DETAILS* details, const sqluboh* object);
// Truncates, in every file-system-managed table space of the restore, the
// objects of ids 2 to the highest restored that the map does not name; the
// first failure, after trying all.
int32_t sqludDropObjectsFromTokenMap(SQLU_BAGT_CB* agent);
}
