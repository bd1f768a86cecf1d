// What the section writers of sqlubsfp share: the object set for a
// section, the piece loop of a file-like object and a whole object.
#pragma once

#include <cstdint>
#include <functional>

#include "sqlubsfp.h"

namespace sqlubsfp {

// The current object: a special section (table space and number 0).
void setObject(SQLU_BUFMAN_CB* bm, uint8_t type, const char* name, uint32_t length);
// Reports -2048 with the object's name and `reason`.
int32_t failed(SQLU_BUFMAN_CB* bm, uint32_t probe, const char* reason);
// Reports an engine reason code.
int32_t failedZrc(SQLU_BUFMAN_CB* bm, uint32_t probe, int rc);

// Reads up to `room` bytes at object offset `offset` into `into`; `got`
// the bytes read (0 ends the object early). 0, or a reported sqlcode.
using PieceReader = std::function<int32_t(uint64_t offset, uint32_t room, uint8_t* into, uint32_t* got)>;
// The piece loop: room of at least `minimum` bytes each round, cut to a
// multiple of `granule`, filled by `read` and put at its object offset
// until `length` bytes are written.
int32_t pieceLoop(SQLU_BUFMAN_CB* bm, uint64_t length, uint32_t minimum, uint32_t granule, const PieceReader& read);
// A whole object of `length` bytes in one slot, never compressed: -2048
// reason 5 when even an empty buffer cannot hold it.
int32_t wholeObject(SQLU_BUFMAN_CB* bm, const void* data, uint32_t length);
// One piece without data at offset 0.
int32_t emptyObject(SQLU_BUFMAN_CB* bm);
// The database folder's file `name`.
void folderFile(const SQLU_BUFMAN_CB* bm, const char* name, char* path, size_t size);

}  // namespace sqlubsfp
