// The index manager (libkvteng.so): the indexes of a table in its index
// object (.INX). Page 0 is the free-page map (one byte a page, 0x10 in use;
// every SQLI_MAP_SPAN pages a further map page), which also carries the
// object header and the invalid flag; page 1 the meta-index, the roots of
// the object's indexes by index id; each index is a B+tree whose root page
// never moves. Leaves hold {key, row id} in key order with the row id as
// the last part, so equal keys of a non-unique index are ordered and
// deletable one by one; leaves are linked both ways; interior pages hold
// {separator key and row id, child}. Page layouts are those of
// tables/sortindex.def, documented in platform/kvt/README.md; every page
// carries the page store's checksum, and a page read is checked (entry
// counts and keys within the page, children within the object, levels
// falling by one) before it is followed: one that fails answers
// SQLI_BAD_INDEX_PAGE with a diagnostic entry. The calls of one index
// object take its latch (changes exclusive, reads shared), so units on
// many threads may insert into and scan one index at once. Codes of
// tables/reasoncodes.def.
#pragma once

#include <stdint.h>

#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqls.h"
#include "sqlv.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;
struct SQLD_TCB;

// A key column of an index (24 bytes): the table column it takes its value
// from, its order (0 ascending), type, length word, flags
// (SQLS_FIELD_NULLABLE), code page and compare code (set by
// kvtIndexInitCB from the type and flags).
typedef struct SQLI_KEY_PART {
    uint16_t column;
    uint16_t order;
    uint16_t type;
    int16_t length;
    uint16_t flags;
    uint16_t codepage;
    int32_t compareType;
    uint8_t reserved[8];
} SQLI_KEY_PART;

// The index control block: 192 bytes, then 24 bytes a key column
// (ordering parts first, then include columns; at most SQLI_MAX_KEY_PARTS).
typedef struct SQLI_IXCB {
    SQLB_OBJECT_DESC* object;  // 0: the table's index object
    SQLB_GLOBALS* globals;     // 8: its page store
    struct SQLD_TCB* table;    // 16: the table, whose unit of work journals the changes (null: none)
    const SQLRXNLS* nls;       // 24: the collation context (null: binary)
    uint32_t rootPage;         // 32: the root, which never moves
    uint16_t indexId;          // 36
    uint16_t partCount;        // 38: ordering parts
    uint16_t keyColumnCount;   // 40: ordering parts and include columns
    uint16_t flags;            // 42: SQLI_IXCB_UNIQUE
    int32_t minPctUsed;        // 44: a leaf used below this merges with its right neighbour (0: only empty leaves go)
    int32_t pctFree;           // 48: room a bottom-up build leaves on each page
    uint32_t levels;           // 52: the tree's levels, 1 for a root leaf
    SQLP_LSN rootLSN;          // 56: the LSN of the root vector
    uint8_t reserved62[130];   // 62: up to 192
    SQLI_KEY_PART parts[SQLI_MAX_KEY_PARTS];
} SQLI_IXCB;

// The bytes of a control block of `parts` key columns.
#define SQLI_IXCB_BYTES(parts) (192 + 24 * (parts))

// Sets the compare codes of the block's parts; SQLI_KEY_TOO_LONG when the
// longest key does not fit a quarter of a page, SQLS_REQUEST_NOT_VALID for
// a part of a type no key holds or a count outside 1 to SQLI_MAX_KEY_PARTS.
int kvtIndexInitCB(SQLI_IXCB* index);

// Makes the index object empty: page 0 a free-page map in the newer format
// (pages 0 and 1 in use), page 1 an empty meta-index; `creationLSN` (may be
// null) goes into the object header. The object must exist (sqlbCreateObject).
int kvtIndexFormatObject(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, const SQLP_LSN* creationLSN);
// Adds an empty index: a root page from the free-page map, formatted as an
// empty leaf with the block's root vector, recorded in the meta-index
// (sqliakn). The block's rootPage is set; an id the meta-index holds
// already answers SQLI_DUPLICATE_KEY.
int kvtIndexCreate(struct sqle_agent_privatecb* agent, SQLI_IXCB* index);
// Drops an index: every page of its tree back to the free-page map, its
// meta-index entry gone.
int kvtIndexDrop(struct sqle_agent_privatecb* agent, SQLI_IXCB* index);
// The root page of index `indexId` from the meta-index; SQLI_INDEX_NOT_FOUND.
int kvtIndexFindRoot(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, uint16_t indexId, uint32_t* rootPage);

// The root vector of a new root: minimum percent used, free space, LSN.
typedef struct SQLI_ROOT_VECTOR {
    uint16_t minPctUsed;
    uint16_t pctFree;
    SQLP_LSN lsn;
} SQLI_ROOT_VECTOR;
int sqliBldRootVector(SQLI_ROOT_VECTOR* vector, int32_t minPctUsed, int32_t pctFree, const SQLP_LSN* lsn);
// Formats `page` (a page of the index object) as an empty index page:
// flags SQLI_IPG_LEAF and SQLI_IPG_ROOT (0x200 + 0xD for the load's root).
int sqliipg(SQLB_PAGE* page, uint32_t pageSize, uint32_t flags);
// Reads the block's root page and fills levels, minPctUsed, pctFree and
// rootLSN from it.
int sqliLoadIDXCBFromRootPage(SQLI_IXCB* index);
// Inserts {index id → root page} into the meta-index; SQLI_DUPLICATE_KEY
// when the id is there already.
int sqliakn(struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, uint16_t indexId,
            uint32_t rootPage);

// What an index build knows of a key beside its values: the row id it
// names and its flags (SQLI_KEYDATA_FULL: a block index's key whose block
// is full).
typedef struct SQLI_KEYDATA {
    uint32_t rid;
    uint32_t flags;
} SQLI_KEYDATA;

// Inserts {key, row id}: `key` holds keyColumnCount values. A unique index
// that holds an entry of equal ordering parts answers SQLI_DUPLICATE_KEY
// and changes nothing; so does any other index for an entry it holds,
// except a block index (SQLI_IXCB_BLOCK), which answers 0. The flags are
// the caller's insertion option.
int sqliaddk(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, const sqlz_value* key, uint32_t rid,
             uint32_t flags);
// Deletes the entry {key, row id}; SQLI_KEY_NOT_FOUND when it is not there.
// The lock-mode word is the caller's.
int sqlidelk(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, const sqlz_value* key, uint32_t rid,
             uint32_t lockMode);

// A range scan over an index, in key order, between a start and a stop key
// (null: the first or last entry; each of `partCount` ordering values,
// inclusive or not). It holds no latch between calls: a next that finds
// its leaf changed goes on after the last entry it gave.
typedef struct KVT_INDEX_SCAN KVT_INDEX_SCAN;
int kvtIndexScanOpen(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, const sqlz_value* start,
                     int startInclusive, const sqlz_value* stop, int stopInclusive, KVT_INDEX_SCAN** scan);
// The next entry: its key values (keyColumnCount of them, pointing into the
// scan's own copy, valid until the next call) and row id; SQLD_NO_MORE_ROWS
// at the end.
int kvtIndexScanNext(KVT_INDEX_SCAN* scan, sqlz_value* key, uint32_t* rid);
int kvtIndexScanClose(KVT_INDEX_SCAN* scan);
// Restarts the scan at its start key.
int sqldmRestartIndexScan(KVT_INDEX_SCAN* scan);

// The index object's size in pages (its high-water mark).
int sqliGetObjectSize(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, uint32_t* pages);
// Sets the invalid flag of page 0 (indexes to be rebuilt), or clears it.
int kvtIndexSetInvalid(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, int invalid);
int kvtIndexIsInvalid(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, int* invalid);

// Bottom-up builds. sqliSetupCridxCB gives the create-index block, which
// holds the page buffer of `pageSize` bytes runs are built in; the caller
// names the sorted keys' source (kvtIndexSetBuildSource: a sort whose
// first keyColumnCount columns are the key and whose column `ridColumn`
// holds the row id in its first four bytes, machine order) and what a
// duplicate of a unique index does (kvtIndexSetBuildDuplicates: the
// callback gets its row id and the build goes on; none: the build stops
// with SQLI_DUPLICATE_KEY). sqlicri fills the index's leaves to 100 - the
// request's free space percent, builds each interior level from the first
// keys of the level below and puts the top level in the root, which stays
// where it is; the index must be empty. With SQLI_CRI_LOAD in the request's
// flags and a send hook set, each run of finished pages goes to the hook
// (the load's buffer manipulators write them) and a page written so is read
// back through the read hook; otherwise the pages go through the page
// cache. The index object's invalid flag is set while it builds; a build
// that the interrupt hook stops answers SQLI_BUILD_INTERRUPTED and leaves
// it set. sqliLoadFinishUp writes the object out and clears the flag.
typedef struct SQLI_CRIDX_CB SQLI_CRIDX_CB;
typedef struct SQLI_CRIDX_REQUEST {
    uint32_t flags;          // SQLI_CRI_*
    int32_t pctFree;         // room left on each leaf, percent
    int32_t level2PctFree;   // room left on each interior page, percent (-1: as the leaves)
    uint32_t reserved[2];
    uint8_t reserved2[236];
} SQLI_CRIDX_REQUEST;
int sqliSetupCridxCB(struct sqle_agent_privatecb* agent, uint32_t pageSize, uint32_t shadow, SQLI_CRIDX_CB** block);
int kvtIndexSetBuildSource(SQLI_CRIDX_CB* block, SQLS_SORT* sort, SQLD_CCB* cursor, uint32_t ridColumn);
int kvtIndexSetBuildDuplicates(SQLI_CRIDX_CB* block, void (*duplicate)(void* context, uint32_t rid), void* context);
int sqlicri(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, SQLI_CRIDX_CB* block,
            const SQLI_CRIDX_REQUEST* request);
int sqliLoadFinishUp(struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object,
                     SQLI_CRIDX_CB* block);
int kvtIndexFreeCridxCB(SQLI_CRIDX_CB* block);
// For the tests: the pages and keys the block's builds wrote.
int kvtIndexBuildStats(const SQLI_CRIDX_CB* block, uint32_t* pages, uint64_t* keys);

// The load's hooks of the index build, set by the code that loads the
// load's library: the send of a run of finished pages (the load's common
// area, the pages, their count), the read of one page back, and the
// application's interrupt (non-zero: stop). Null clears a hook.
typedef int (*SQLI_SEND_BUFFER)(void* commonArea, void* pages, uint32_t count);
typedef int (*SQLI_DIRECT_READ_IX_PG)(void* commonArea, uint32_t objectPage, void* page);
typedef int (*SQLI_INTERRUPTED)(struct sqle_agent_privatecb* agent);
void kvtIndexSetBuildHooks(SQLI_SEND_BUFFER sendBuffer, SQLI_DIRECT_READ_IX_PG directRead,
                           SQLI_INTERRUPTED interrupted);
// The load's common area the send and read hooks get (the block's).
int kvtIndexSetBuildCommonArea(SQLI_CRIDX_CB* block, void* commonArea);

// The index object's pseudo-insert LSN (the LSN from which a load's keys
// go in one by one), in page 0's object header (the object's LSN words),
// of the shadow object too when one is given, flushed; the flag and the
// index-copy switch are taken as the load passes them.
int sqliWritePILSN(struct sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* object, SQLB_OBJECT_DESC* shadow,
                   uint32_t flag, int indexCopy, const SQLP_LSN* lsn);
int kvtIndexReadPILSN(struct sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* object, SQLP_LSN* lsn);
// Ends the incremental indexing of a terminated load (the LSN it began at
// taken as passed): the keys it added cannot be told from the others, so
// the table's indexes get the invalid flag (they are rebuilt) and the
// pseudo-insert LSN is zero again. 0 for a table without indexes.
int sqliTerminateIncIndexing(struct sqle_agent_privatecb* agent, struct SQLD_TCB* table, const SQLP_LSN* lsn);
// Copies every page the table's index object has used (the free-page map,
// the meta-index and the trees) into `target`, an object of the same page
// size in the index-copy table space, and flushes it.
int sqliCopyIndexes(struct sqle_agent_privatecb* agent, struct SQLD_TCB* table, SQLB_OBJECT_DESC* target);

// Statistics of one index: sqliInitStatsStruct starts them, each entry in
// the index's order goes through sqliProcessColStats (as a build or a scan
// meets it), sqliPostProcessStats adds the tree's shape and ends them.
// firstKeyCard counts distinct first parts, fullKeyCard distinct keys over
// the ordering parts; clusterRatio is the percentage of entries (after the
// first) whose row lies on the page of the entry before or after it, -1
// with fewer than two entries or before the post-processing.
typedef struct SQLI_STATS {
    uint16_t indexId;
    uint16_t partCount;
    uint32_t leafPages;
    uint32_t levels;
    int32_t clusterRatio;
    uint64_t keys;
    uint64_t firstKeyCard;
    uint64_t fullKeyCard;
    uint64_t clusteredSteps;
    struct SQLI_STATS_STATE* state;  // between the start and the post-processing
} SQLI_STATS;
int sqliInitStatsStruct(const SQLI_IXCB* index, SQLI_STATS* stats);
int sqliProcessColStats(SQLI_STATS* stats, const sqlz_value* key, uint32_t rid);
int sqliPostProcessStats(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, SQLI_STATS* stats);
// All three over a scan of the whole index (the statistics of an index
// that is there already).
int kvtIndexCollectStats(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, SQLI_STATS* stats);

// Checks one index: every page reached is sound, entries in key order
// across the leaves (and unique ones unique), separators bounding their
// children, the sibling chain whole both ways, every page of the tree in
// use in the free-page map and no page in two places. Each fault found goes
// to `report` (may be null) as one line, and *entries (may be null) gets
// the leaf entries counted; answers the number of faults (0 clean).
typedef void (*KVT_INDEX_REPORT)(void* context, const char* line);
int kvtIndexCheck(SQLI_IXCB* index, KVT_INDEX_REPORT report, void* context, uint64_t* entries);

// A table's indexes as its descriptor lists them (indexCount, indexDefs,
// its index object), kept with its rows by the data manager's row calls.
// Before a row change: SQLI_DUPLICATE_KEY when a unique index of the table
// holds the new row's key for another row than `rid` (SQLD_NO_RID: any).
int kvtIndexRowCheck(struct sqle_agent_privatecb* agent, struct SQLD_TCB* table, const uint8_t* record,
                     uint32_t length, uint32_t rid);
// After a row change: the old row's entries out (a null record: an insert),
// the new row's in (null: a delete), index by index. An insert that a
// unique index refuses (SQLI_DUPLICATE_KEY) leaves every index as it was.
int kvtIndexRowChange(struct sqle_agent_privatecb* agent, struct SQLD_TCB* table, const uint8_t* oldRecord,
                      uint32_t oldLength, uint32_t oldRid, const uint8_t* newRecord, uint32_t newLength,
                      uint32_t newRid);
// Tells the index manager that a rollback or a restart put page images
// back: what an open index scan read ahead of its position is read again.
void kvtIndexPagesRestored(void);
// Tells the index manager that index objects may have changed without it
// (a database opened or closed): index blocks kept from earlier row calls
// are loaded again.
void kvtIndexForgetBlocks(void);
// Checks the table's indexes (all with id 0, else the one): each index's
// tree (kvtIndexCheck), and one entry per row whose key is the row's, none
// without a row. One line a fault to `report`; answers the faults counted,
// or a negative code when the table cannot be read.
int kvtIndexCheckTable(struct sqle_agent_privatecb* agent, struct SQLD_TCB* table, uint16_t indexId,
                       KVT_INDEX_REPORT report, void* context);

#ifdef __cplusplus
}  // extern "C"
#endif
