// The restore half of the transfer buffers: a restore buffer manipulator
// takes the buffers the media readers fill, walks them to the next object
// header or the tail, reads the header of any image level, decompresses a
// compressed piece, and writes the data back: table objects, long-field and
// LOB data and their gaps, table-space pages, and the few files of the
// database folder an image carries.
//
// Every length from image bytes is bounded before it is used: a piece that
// passes its buffer's used bytes, a decompressed length beyond the work
// buffer, a position or count that passes the object size of its header is
// -2054, never a read or write past a buffer or an object.
#pragma once

#include <cstdint>

struct SQLU_BUFMAN_CB;
struct SQLU_POOL_LIST_ENTRY;

inline constexpr uint8_t SQLUD_KIND_TAIL = 13;
inline constexpr int32_t SQLUD_SQLCODE_DAMAGED = -2054;
inline constexpr int32_t SQLUD_SQLCODE_WRITE = -2025;
inline constexpr int32_t SQLUD_SQLCODE_NO_SPACE = -2544;
inline constexpr int32_t SQLUD_SQLCODE_DECOMPRESS = -2079;
inline constexpr int32_t SQLUD_SQLCODE_FILE = -2048;
inline constexpr int32_t SQLUD_SQLCODE_SECTION = -2530;
inline constexpr uint32_t SQLUD_GAP_AREA = 65536;

// Buffers: the next full one (0; the not-a-buffer flag set when the listen
// queue holds a message instead; -2044 "2"), and the held one back to the
// empty-buffer queue (-2044 "3").
int32_t sqludGetFullBuffer(SQLU_BUFMAN_CB* bm);
int32_t sqludReturnBuffer(SQLU_BUFMAN_CB* bm);
// The next object header or the tail: 0 with its kind (13 the tail).
int32_t sqludFindNextHeader(SQLU_BUFMAN_CB* bm, uint8_t* kind);
// The same, without reading the current object; its fields are cleared.
int32_t sqludSkipObject(SQLU_BUFMAN_CB* bm, uint8_t* kind);
// Copies the header at the position into the block.
int32_t sqludReadObjHeader(SQLU_BUFMAN_CB* bm);
// The next object with its data (decompressed when stored so): 0, the
// block's kind 13 at the tail.
int32_t sqludGetNextObject(SQLU_BUFMAN_CB* bm);

// Writes: by kind (0-4, 6, 16, 17 objects; 23, 24 gaps; other kinds -2054).
int32_t sqludWriteObject(SQLU_BUFMAN_CB* bm);
int32_t sqludWriteObjectData(SQLU_BUFMAN_CB* bm);
int32_t sqludWriteGap(SQLU_BUFMAN_CB* bm);
int32_t sqludWritePoolPages(SQLU_BUFMAN_CB* bm);
// The incremental page-range check: 0 write, 1 skip, -2054 past the image.
int32_t sqludCheckPageRange(SQLU_BUFMAN_CB* bm, uint32_t poolLimit, uint32_t start, uint32_t* count);
// The pages the image holds for a table space (0 when the list has none).
uint32_t sqludPagesInImage(const SQLU_POOL_LIST_ENTRY* pools, uint32_t count, uint16_t poolId);
// Retries a page write held by a rebalance: the last result.
int32_t sqludWaitRebalance(SQLU_BUFMAN_CB* bm, uint16_t poolId);
// The current object into "<database folder><name>.RESTORED".
int32_t sqludWriteRestoredFile(SQLU_BUFMAN_CB* bm);
// The current object's piece into the database folder's file of its name
// (the allow-list's names only); its first piece starts the file anew.
int32_t sqludWriteDatabaseFile(SQLU_BUFMAN_CB* bm);
// Removes the database folder's file of the current object's name (the
// allow-list's names only); a file not there is no failure.
int32_t sqludDeleteDatabaseFile(SQLU_BUFMAN_CB* bm);
// The DATALINK configuration section: linked files are off here, so only
// the section's absence and the skip of its pieces are handled.
int32_t sqludRestoreDatalinkCfg(SQLU_BUFMAN_CB* bm);
// Whether an image may name a file of the database folder: the allow-list.
bool sqludRestorableFileName(const char* name);
