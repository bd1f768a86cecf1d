// The block map of a multidimensionally clustered table (libkvteng.so): one
// block-map object (.BLK) per table, a byte per block (extent) of the data
// object. Map page 0 holds no entries: its body word at 4 is the number of
// map pages (page 0 included); every map page keeps its entry count in its
// body word at 8 and its entries from body offset 16, block b on map page
// b / entries per page + 1. An entry's bits: 0x80 and 0x10 a block in use
// by a cell (0x90, or 0xF0 for a table with SQLD_TCB2_MDC_ALL_BITS), 0x08
// full, 0 free.
//
// Every change is made inside savepoint 2 of the agent's unit of work (the
// caller's when it holds one), its map page journaled, with its log record:
// 85 a block's bits {10, 8, pool, object, -, block << 8 | bits}, 82 an
// appended block {10, 9, pool, object, -, block}, 78 a shrink {10, 10,
// pool, object, -, first page, first entry, last page, last entry}. A map
// page whose counts do not fit it marks the object in error
// (SQLD_BAD_LOB_OBJECT).
#pragma once

#include <stdint.h>

#include "sqlb.h"
#include "sqld.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLDB_IN_USE 0x90
#define SQLDB_IN_USE_ALL 0xF0
#define SQLDB_FULL 0x08
#define SQLDB_FREE 0x00
#define SQLDB_ENTRIES_AT 16
// A bit of the table descriptor's second flag word: blocks in use take 0xF0.
#define SQLD_TCB2_MDC_ALL_BITS 0x2

// The search kinds of sqldb_searchMap.
#define SQLDB_SEARCH_FREE 2

// The work area of one agent and MDC table: the search position.
typedef struct SQLDB_WORK {
    struct sqle_agent_privatecb* agent;
    SQLD_TCB* table;
    uint32_t searchFrom;   // the block the next search starts at
    uint32_t mapPages;     // as map page 0 said at the last look
    uint32_t entriesPerPage;
    uint32_t reserved;
} SQLDB_WORK;

// Makes the block-map object and its page 0 when the table has none.
int sqldbInitWork(struct sqle_agent_privatecb* agent, SQLD_TCB* table, SQLDB_WORK* work);
// The first of `count` consecutive blocks whose entries are free (kind
// SQLDB_SEARCH_FREE; the attribute is taken as the callers pass it), from
// the work area's position on; SQLD_NO_FREE_SPACE when none is.
int sqldb_searchMap(SQLDB_WORK* work, uint32_t kind, uint32_t attribute, uint32_t count, uint32_t* block);
// Changes one entry of a map page image the caller holds fixed: bits
// `clear` off, then `set` on; `old` (may be null) gets the entry as it was.
int sqldb_updateBlkOnPage(uint8_t* page, uint32_t pageSize, uint32_t entry, uint8_t set, uint8_t clear,
                          uint8_t* old);
// The bits of a block: set (`on` 1) or cleared (0) with their log record.
int sqldb_updateBitsForBlockNum(SQLDB_WORK* work, uint32_t block, uint8_t bits, int on);
// Appends a block with `bits` behind the last one; `block` gets its number.
int sqldbAppendBlock(SQLDB_WORK* work, uint8_t bits, uint32_t* block);
// A block's entry; SQLD_RECORD_NOT_FOUND past the map.
int sqldbBlockBits(SQLDB_WORK* work, uint32_t block, uint8_t* bits);
// The blocks the map holds.
int sqldbBlockCount(SQLDB_WORK* work, uint32_t* blocks);
// Drops the blocks from `first` on (the map shrinks; the record 78 names
// the bounds of what went).
int sqldbTruncate(SQLDB_WORK* work, uint32_t first);

// The load's block-map routines the engine's replay calls (datautil hands
// them over when it loads the library; tests set their own).
typedef struct KVT_BLOCKMAP_LOAD_CALLBACKS {
    // sqluMDCInitBlock (table, globals, LSN, block, redo)
    int (*initBlock)(SQLD_TCB* table, SQLB_GLOBALS* globals, SQLP_LSN* lsn, uint32_t block, int redo);
    // sqluModifyBlockMap (table, work, LSN, same pages, map pages, map page, entries, redo)
    int (*modifyBlockMap)(SQLD_TCB* table, SQLDB_WORK* work, SQLP_LSN* lsn, int samePages, uint32_t mapPages,
                          unsigned long mapPage, int entries, int redo);
    // sqluMDCSetFullBit (load block, table, key data, index flags)
    int (*setFullBit)(void* loadBlock, SQLD_TCB* table, void* keyData, uint32_t indexFlags);
} KVT_BLOCKMAP_LOAD_CALLBACKS;
void kvtBlockMapSetLoadCallbacks(const KVT_BLOCKMAP_LOAD_CALLBACKS* callbacks);
// The slots as set (every member null when none are).
void kvtBlockMapLoadCallbacks(KVT_BLOCKMAP_LOAD_CALLBACKS* callbacks);

// The replay of a record 85, 82 or 78 of a block map (restart's and the
// roll-forward's redo): a page changes only when it is older than the
// record; 82 lays out again (initBlock, redo) only a block whose entry is
// free; 78 sets the counts (modifyBlockMap, redo). Other records of those
// kinds and tables dropped since answer 0.
int kvtBlockMapRedo(struct sqle_agent_privatecb* agent, const void* body, uint32_t length, const SQLP_LSN* lsn,
                    void* recoveryInfo);

#ifdef __cplusplus
}  // extern "C"
#endif
