// The long-field and LOB managers of the data manager (libkvteng.so): the
// values of LONG VARCHAR, LONG VARGRAPHIC, BLOB, CLOB and DBCLOB columns,
// which live outside the row; the row holds their descriptor.
//
// Long fields live in the table's long-field object (.LF) in 512-byte
// sectors: groups of one allocation page and E segments of P pages (a
// segment is 64 sectors, 32 KB; E and P by page size, sqldlGeometry). Page 0
// is the first allocation page; its data header (page body offset 0) holds
// the segment count. An allocation page holds per segment an entry of
// SQLD_LF_ENTRY_SIZE bytes at data header + 40 + entry size x (n mod E):
// the sectors in use and those freed by a unit of work not yet ended.
// A value takes contiguous sectors of one segment; its 20-byte descriptor
// {u32 length at 0, u32 first sector at 4, u16 sectors at 8, u16 column at
// 10, u32 flags at 12, u32 check at 16}; the empty descriptor is all zeros.
//
// LOBs live in the LOB data object (.LOB) in 1 KB blocks behind its first
// page (the header: object version SQLD_LOB_VERSION), with the LOB
// allocation object (.LBA) beside it: page 0 (kind 4) the version and the
// blocks in use, pages 1 on (kind 2) a bitmap each of blocks in use and of
// blocks freed by a unit not yet ended. A value takes one contiguous run of
// blocks (COMPACT: its length rounded up to whole blocks; else a power of
// two of blocks, at most a segment of SQLD_LOB_SEGMENT_BLOCKS, then whole
// segments). A hole (a piece written with no bytes) is a sparse region of
// the object's file: it reads as zeros and takes no disk blocks.
// The 24-byte descriptor {u8 flags at 0, u8 version at 1, u16 column at 2,
// u32 reserved, u32 length at 8, u32 first block at 12, u32 blocks at 16,
// u16 check at 20, u16 descriptor length at 22}; the empty descriptor (the
// system default area's) is zeros with 24 in its word at 22.
//
// Every descriptor, allocation page and header is checked before use: a
// descriptor that fails answers SQLD_BAD_LOB_DESCRIPTOR; an allocation page
// or header that fails marks the object in error (sqldMarkObjInErr) and
// answers SQLD_BAD_LOB_OBJECT. Allocation pages change under the agent's
// unit of work (their before images journaled); data is written only into
// blocks the unit allocated, and the objects are forced at commit. Blocks a
// unit frees are taken again only after it ended.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqld.h"

#ifdef __cplusplus
extern "C" {
#endif

// Store modes: a new row (no old row given), an update, the load's writes
// (through the load callbacks instead of the page store).
#define SQLD_STORE_NEW 1
#define SQLD_STORE_LOAD 2
#define SQLD_STORE_UPDATE 4

// A LOB column's options word (SQLD_LOB_COLUMN.options).
#define SQLD_LOB_LOGGED 0x1
#define SQLD_LOB_COMPACT 0x2

#define SQLD_LOB_VERSION 810
#define SQLD_LOB_BLOCK 1024
#define SQLD_LOB_SEGMENT_BLOCKS 2048
#define SQLD_LOB_MAX_LENGTH 2147483647u
#define SQLD_LF_SECTOR 512
#define SQLD_LF_SEGMENT_SECTORS 64
#define SQLD_LF_MAX_LENGTH 32700u
#define SQLD_LF_ENTRY_SIZE 16
#define SQLD_LF_ENTRIES_AT 40

// The long-field object's layout for a page size: E segments per
// allocation page, P pages per segment, G pages per group.
typedef struct SQLD_LF_GEOMETRY {
    uint32_t pageSize;
    uint32_t segmentsPerGroup;  // E
    uint32_t pagesPerSegment;   // P
    uint32_t pagesPerGroup;     // G
} SQLD_LF_GEOMETRY;
// SQLB_REQUEST_NOT_VALID for a page size other than 2, 4, 8, 16 or 32 KB.
int sqldlGeometry(uint32_t pageSize, SQLD_LF_GEOMETRY* geometry);
// Segment n's allocation page (G x (n / E)) and first page (n x P + n / E + 1).
uint32_t sqldlAllocPageOf(const SQLD_LF_GEOMETRY* geometry, uint32_t segment);
uint32_t sqldlSegmentPageOf(const SQLD_LF_GEOMETRY* geometry, uint32_t segment);

// The load's routines the managers call in store mode SQLD_STORE_LOAD
// (datautil hands them over when it loads the library; tests set their
// own). An empty slot makes such a store answer SQLD_LOAD_CALLBACK_MISSING
// with the routine's name as token.
struct SQLD_LF_WORKAREA;
struct SQLDX_LOB_WORKAREA;
typedef struct KVT_LOB_LOAD_CALLBACKS {
    // sqlul_load_write_lf (work area, first sector, length, data)
    int (*writeLongField)(struct SQLD_LF_WORKAREA* area, uint32_t sector, uint32_t length, const void* data);
    // sqlullfb (common area, work area, out segment count before the new segment)
    int (*addSegment)(void* common, struct SQLD_LF_WORKAREA* area, uint32_t* segments);
    // sqlulNextAllocPg (common area, work area, page, new flag)
    int (*nextAllocPage)(void* common, struct SQLD_LF_WORKAREA* area, uint32_t page, uint32_t isNew);
    // sqlul_load_write_lob (work area, first block, length, data)
    int (*writeLob)(struct SQLDX_LOB_WORKAREA* area, uint32_t block, uint32_t length, const void* data);
    // sqlul_load_read_apg (work area, page, in/out page, new flag, kind 2 or 4, buffer index)
    int (*readAllocPage)(struct SQLDX_LOB_WORKAREA* area, uint32_t page, void** pageImage, uint32_t isNew,
                         uint32_t kind, uint32_t index);
    // sqlul_load_pop_apg (work area, write flag, in/out page, two words, cache entry)
    int (*popAllocPage)(struct SQLDX_LOB_WORKAREA* area, uint32_t write, void** pageImage, int32_t a, int32_t b,
                        void* entry);
} KVT_LOB_LOAD_CALLBACKS;
// Sets the slots (null: empties them all); a null member empties its slot.
void kvtLobSetLoadCallbacks(const KVT_LOB_LOAD_CALLBACKS* callbacks);

// A work area of one agent and table, from Init to Term. `loadContext` and
// `loadCommon` are the load's, handed to its routines untouched.
typedef struct SQLD_LF_WORKAREA {
    struct sqle_agent_privatecb* agent;
    SQLD_TCB* table;
    uint32_t options;
    uint32_t reserved;
    void* loadCommon;
    void* loadContext;
    void* state;  // the manager's
} SQLD_LF_WORKAREA;
typedef struct SQLDX_LOB_WORKAREA {
    struct sqle_agent_privatecb* agent;
    SQLD_TCB* table;
    uint32_t options;
    uint32_t reserved;
    void* loadCommon;
    void* loadContext;
    void* state;  // the manager's: the value being appended
} SQLDX_LOB_WORKAREA;

// Long fields. Init makes the long-field object and its page 0 when the
// table has none yet (table->longDesc names it). InsertData stores `length`
// bytes (at most SQLD_LF_MAX_LENGTH, else SQLD_VALUE_TOO_LONG) and writes
// the descriptor at `descriptor` (SQLD_LONG_DESCRIPTOR_SIZE bytes); answers
// 0 (1 is a warning no store here gives). Read copies the value into
// `buffer` (`room` bytes; SQLO_AREA_TOO_SMALL) with `length` its length.
// Delete frees its sectors. FindFreeSpace gives the first run of `sectors`
// free sectors on allocation page `page` (SQLD_NO_FREE_SPACE when none).
int sqldlInitWorkArea(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t options, SQLD_LF_WORKAREA* area);
int sqldlTermWorkArea(SQLD_LF_WORKAREA* area);
int sqldlInsertData(SQLD_LF_WORKAREA* area, uint32_t storeMode, uint32_t column, uint32_t length, const void* data,
                    void* descriptor);
int sqldlReadData(SQLD_LF_WORKAREA* area, const void* descriptor, void* buffer, uint32_t room, uint32_t* length);
int sqldldl(SQLD_LF_WORKAREA* area, const void* descriptor);
int sqldlFindFreeSpace(SQLD_LF_WORKAREA* area, uint32_t page, uint32_t sectors, uint32_t* firstSector);
// The value length a long-field descriptor holds, checked (SQLD_BAD_LOB_DESCRIPTOR).
int sqldlDescriptorLength(const void* descriptor, uint32_t* length);

// LOBs. Init makes the LOB data and allocation objects with their first
// pages when the table has none yet. CreateLob stores the first `length`
// bytes of a value of `totalLength` bytes (data null: a hole) and writes
// its descriptor at `descriptor` (its length in its word at 22); a value
// of 0 bytes gets the empty descriptor. AppendLob writes the next piece of
// the value the work area is creating (data null: a hole), never past its
// total length. Both answer 0 or a negative code. Read copies `length`
// bytes at `offset` of the value (the rest of the buffer untouched; a hole
// reads as zeros). Delete frees its blocks. FindFreeSpace gives the first
// run of `blocks` free blocks (the object grows when none is free).
int sqldxInitWorkArea(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t options,
                      SQLDX_LOB_WORKAREA* area);
int sqldxTermWorkArea(SQLDX_LOB_WORKAREA* area);
int sqldxCreateLob(SQLDX_LOB_WORKAREA* area, uint32_t storeMode, uint32_t column, uint32_t length,
                   uint32_t totalLength, const void* data, uint32_t options, void* descriptor);
int sqldxAppendLob(SQLDX_LOB_WORKAREA* area, uint32_t storeMode, uint32_t column, uint32_t length, const void* data,
                   void* descriptor);
int sqldxReadLob(SQLDX_LOB_WORKAREA* area, const void* descriptor, uint32_t offset, uint32_t length, void* buffer);
int sqldxLobDelete(SQLDX_LOB_WORKAREA* area, const void* descriptor);
int sqldxFindFreeSpace(SQLDX_LOB_WORKAREA* area, uint32_t blocks, uint32_t* firstBlock);
// The chunk in which a piece list of `total` bytes streams into
// sqldxCreateLob and sqldxAppendLob: three times the total, at most
// SQLD_LOB_MAX_CHUNK bytes and at most the agent's size word less 512
// rounded down to 4096, but never below 4096 (a size word under 4608 would
// otherwise give 0 and a store that never ends).
#define SQLD_LOB_MAX_CHUNK 131072u
#define SQLD_LOB_MIN_CHUNK 4096u
uint32_t sqldxPieceChunk(uint64_t total, uint32_t sizeWord);
// The value length a LOB descriptor holds, checked; `empty` 1 for the empty descriptor.
int sqldxDescriptorLength(const void* descriptor, uint32_t* length, int* empty);
// The LOB data object's regions of data for a backup, in 1 KB units: the
// first region at or after `*start` into `*start` and `*length`; a start
// of -1 when no data follows. Regions come from the file system's record
// of data and holes (a region of real zeros is data).
int sqldx_read_LOB_file(struct sqle_agent_privatecb* agent, SQLD_TCB* table, int64_t* start, int64_t* length);

// The piece list of a LOB or long-field value that a row is given instead
// of its bytes (sqllf_cso): a count, the code page the value is wanted in
// (A), then the pieces one after the other, each a 40-byte header and its
// `extra` bytes. The first piece's header names the value's source: its
// code page (B), the partition that holds it, its kind and options; its
// extra bytes hold the data's address (SQLLF_CSO_MEMORY*), the data itself
// (SQLLF_CSO_INLINE) or a LOB file's object address and the 64-bit offset
// of the value in the file (SQLLF_CSO_FILE). A piece's data lies `offset`
// bytes into its data area.
#define SQLLF_CSO_MEMORY 1
#define SQLLF_CSO_FILE 3
#define SQLLF_CSO_INLINE 5
#define SQLLF_CSO_MEMORY7 7
#define SQLLF_CSO_MEMORY8 8
#define SQLLF_CSO_HANDLE 6  // extra bytes: the 32-bit LOB handle (sqlrh_create_handle) that holds the value
#define SQLLF_CSO_MATERIALIZE 0x01  // options: the data must be materialised (sqlrimso)
#define SQLLF_CSO_HEADER_SIZE 40
typedef struct sqllf_cso_piece {
    uint32_t fileLength;   // 0: the value's length in its file (first piece: the whole value's)
    uint32_t extra;        // 4: bytes after the header
    uint32_t reserved8;
    uint32_t length;       // 12: the piece's length (first piece of a LOB file value: its converted length)
    uint32_t offset;       // 16: where the piece's data begins in its data area
    uint8_t reserved20[8];
    uint16_t codepage;     // 28: first piece: the code page of the data (B)
    int16_t partition;     // 30: first piece: the partition where the data lies
    uint8_t kind;          // 32: first piece: SQLLF_CSO_*
    uint8_t reserved33;
    uint8_t options;       // 34: first piece: SQLLF_CSO_MATERIALIZE
    uint8_t reserved35[5];
} sqllf_cso_piece;
typedef struct sqllf_cso {
    int32_t count;         // 0: pieces; 0 or less: an empty value
    uint16_t codepage;     // 4: the code page the value is wanted in (A)
    uint16_t reserved6;
    // 8: the pieces
} sqllf_cso;
// A LOB file as a piece list names it: the file's name 12 bytes in.
typedef struct sqllf_lob_file {
    uint8_t reserved[12];
    char name[256];
} sqllf_lob_file;
#define SQLLF_CSO_PIECES 8
SQLD_LAYOUT(sizeof(sqllf_cso_piece) == SQLLF_CSO_HEADER_SIZE && offsetof(sqllf_cso_piece, length) == 12 &&
                offsetof(sqllf_cso_piece, codepage) == 28 && offsetof(sqllf_cso_piece, kind) == 32 &&
                offsetof(sqllf_cso_piece, options) == 34 && sizeof(sqllf_cso) == SQLLF_CSO_PIECES,
            "a piece list: its count and code page, then 40-byte piece headers");
// The first piece of a piece list, and the piece after `piece`.
static inline sqllf_cso_piece* sqllfFirstPiece(const sqllf_cso* cso) {
    return (sqllf_cso_piece*)((char*)cso + SQLLF_CSO_PIECES);
}
static inline sqllf_cso_piece* sqllfNextPiece(const sqllf_cso_piece* piece) {
    return (sqllf_cso_piece*)((char*)piece + SQLLF_CSO_HEADER_SIZE + piece->extra);
}
// The extra bytes of a piece.
static inline unsigned char* sqllfPieceExtra(const sqllf_cso_piece* piece) {
    return (unsigned char*)piece + SQLLF_CSO_HEADER_SIZE;
}
// The value's length: the sum of its pieces' lengths (0 for no pieces).
static inline uint64_t sqllfTotalLength(const sqllf_cso* cso) {
    uint64_t total = 0;
    const sqllf_cso_piece* p = sqllfFirstPiece(cso);
    for (int32_t i = 0; i < cso->count; ++i, p = sqllfNextPiece(p)) total += p->length;
    return total;
}

#ifdef __cplusplus
}  // extern "C"
#endif
