// The load's half of a multidimensionally clustered (MDC) table: the
// formatters' cell directory (records of one cell linked together), the
// cell table (what the load keeps per cell, a temporary table of the engine
// keyed by the dimension values), the MDC log records, and the placing
// thread's partial-extent cache with the block-map updates, repair and the
// replay hooks the engine calls (sqluMDCInitBlock, sqluModifyBlockMap).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqldbmap.h"
#include "sqli.h"
#include "sqlk.h"
#include "sqlultbuf.h"
#include "sqlv.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;
struct SQLU_RECLIST_REC;
struct SQLI_IXCB;

// ------------------------------------------------------------------ numbers

#define SQLU_RC_CELL_NOT_FOUND ((int32_t)0x80040001)  // the cell has no row in the cell table
#define SQLU_RC_CELL_NO_HASH ((int32_t)0x8016000A)    // the dimension values cannot be hashed
#define SQLU_RC_MDC_INTERNAL SQLD_INTERNAL_ERROR      // a record or type the MDC code cannot describe (-901)
#define SQLU_MDC_MAX_BUCKETS 4097
#define SQLU_MDC_ENTRY_BYTES 40  // the cell entry: ten 4-byte values
#define SQLU_MDC_FIXED_COLUMNS 10
#define SQLU_MDC_BUFFER_KIND 3  // a buffer of the partial-extent cache
#define SQLU_MDC_FULL 1         // the buffer's state word: filled
#define SQLU_MDC_NO_RECEIVER (-1)
// The diagnostic numbers of the partial-extent cache.
#define SQLU_MDC_DIAG_FEW_BUFFERS 1583
#define SQLU_MDC_DIAG_CACHE_OVER 834
#define SQLU_MDC_DIAG_NO_PAGE_BUFFER 1728
#define SQLU_MDC_DIAG_NO_VICTIM 676
#define SQLU_MDC_DIAG_NO_OLDEST 813
#define SQLU_MDC_DIAG_BELOW_THRESHOLD 823
#define SQLU_MDC_DIAG_MAP_UPDATE 2165
#define SQLU_MDC_DIAG_LOAD_CB 4201
#define SQLU_MDC_DIAG_RIDDER_CB 4217
// The MDC log records' bodies: component, record type (byte 1).
#define SQLU_MDC_LOG_COMPONENT 10
#define SQLU_MDC_LOG_BLOCK_MAP 8
#define SQLU_MDC_LOG_EXTENT_ALLOC 9
#define SQLU_MDC_LOG_EXTENT_FREE 10
// The modes of sqluMDCCleanupBlockMap.
#define SQLU_MDC_CLEANUP_TERMINATE 'T'
#define SQLU_MDC_CLEANUP_RESTART ' '
#define SQLU_MDC_CLEANUP_END 'E'

// ----------------------------------------------------------- cell directory

// The directory's entry of one cell: the next of its bucket, its value
// array (the dimension values of its first record), its last record.
typedef struct SQLU_CELL_DIR_ENTRY {
    struct SQLU_CELL_DIR_ENTRY* next;
    sqlz_value* values;
    struct SQLU_RECLIST_REC* lastRecord;
} SQLU_CELL_DIR_ENTRY;

// The dimensions of a table: how many, and the column of each.
typedef struct SQLU_MDC_DIMS {
    uint16_t count;
    const uint16_t* columns;
} SQLU_MDC_DIMS;

// One formatter's directory: n buckets (0 .. n-2 cells with dimension
// values, n-1 the one group of records without them), the hash's key
// columns and buffer, the value array of the current record.
typedef struct SQLU_CELL_DIR {
    uint32_t bucketCount;
    SQLU_CELL_DIR_ENTRY** buckets;
    SQLK_KEY_COLUMN* keyColumns;  // one per dimension
    uint8_t* keyBuffer;
    uint32_t keyBufferLength;
    sqlz_value* values;  // one per column of the table
    uint16_t columnCount;
    const SQLD_TCB* table;
    const SQLRXNLS* nls;                // the database's collation
    struct SQLU_RECLIST_REC* listHead;  // the list the formatter builds (its tail in listTail)
    struct SQLU_RECLIST_REC* lastLinked;
} SQLU_CELL_DIR;

// The record header's words the directory uses: reserved0 carries the
// cell-head flag (1: the first record of its cell in this list).
#define SQLU_CELL_HEAD 1

// Makes the directory for `table` and its dimensions; `dataBufferSize` sets
// the bucket count (at least 2, at most 4097). 0 or the engine's code.
int sqlulCellDirCreate(const SQLD_TCB* table, const SQLU_MDC_DIMS* dims, uint32_t dataBufferSize, const SQLRXNLS* nls,
                       SQLU_CELL_DIR* dir);
// Links a formatted record into the directory's list next to its cell.
int sqlulCellDirInsert(struct SQLU_RECLIST_REC* rec, struct sqle_agent_privatecb* agent, SQLU_CELL_DIR* dir,
                       const SQLU_MDC_DIMS* dims, int32_t noDimension);
// 1 found (*entry), 2 not found (*hash the bucket), or a failure code.
int sqlulCellDirLookup(struct sqle_agent_privatecb* agent, const SQLU_MDC_DIMS* dims, const sqlz_value* values,
                       SQLU_CELL_DIR* dir, uint32_t* hash, SQLU_CELL_DIR_ENTRY** entry, int32_t noDimension);
int sqlulCellDirNewEntry(SQLU_CELL_DIR* dir, const SQLU_MDC_DIMS* dims, uint32_t hash, const sqlz_value* values,
                         SQLU_CELL_DIR_ENTRY** entry, int32_t noDimension);
// 1 all dimensions equal; 3 (row shorter) or 2 (row longer) for a varying
// character value equal under the collation but of another length; else
// the comparison's result.
int sqlulCellDirCompare(const SQLRXNLS* nls, const SQLD_TCB* table, const SQLU_MDC_DIMS* dims,
                        const sqlz_value* entryValues, const sqlz_value* rowValues);
void sqlulCellDirClear(SQLU_CELL_DIR_ENTRY** buckets, uint32_t n);
void sqlulCellDirFree(SQLU_CELL_DIR* dir);
// The record's values (either row format) into `values` (one per column):
// 0, or SQLU_RC_MDC_INTERNAL for a record that does not read or a dimension
// of a type no cell can have ("Unsupported data type (%d)").
int sqlulRecordValues(const SQLD_TCB* table, const SQLU_MDC_DIMS* dims, const uint8_t* record, uint32_t length,
                      sqlz_value* values);
// 0 when every dimension column's type can be a cell's; else the internal
// error.
int sqlulDimensionTypesKnown(const SQLD_TCB* table, const SQLU_MDC_DIMS* dims);
// The values of the columns up to the last dimension column, of a table
// whose dimension types were found known before (the placing thread's
// form of sqlulRecordValues, once per row): 0 or the internal error.
int sqlulDimensionValues(const SQLD_TCB* table, const SQLU_MDC_DIMS* dims, const uint8_t* record, uint32_t length,
                         sqlz_value* values);

// --------------------------------------------------------------- cell table

// The cell entry: ten 4-byte values, the fixed columns in order.
typedef struct SQLU_CELL_ENTRY {
    uint32_t word[SQLU_MDC_FIXED_COLUMNS];
} SQLU_CELL_ENTRY;

// The cell table: a temporary table of the agent with the ten fixed columns
// and one column per dimension, a unique index on the dimensions and the
// buffers of the look-ups.
typedef struct sqluCellTableCB {
    SQLD_TCB tcb;  // the temporary table
    SQLD_COLUMN* columns;
    struct SQLI_IXCB* index;  // its index on the dimension columns
    SQLB_OBJECT_DESC indexObject;
    SQLB_GLOBALS* globals;
    int32_t indexMade;
    SQLD_VALUE* values;  // one per column: what an insert or update gives
    SQLD_VALUE** valuePtrs;
    uint8_t* valueArea;     // the fixed columns' bytes
    sqlz_value* keyValues;  // the search key, one per dimension
    sqlz_value* rowValues;  // a loaded row's values, one per column of the loaded table
    uint8_t* fetched;       // the row a find fetched
    uint32_t fetchRoom;
    sqlz_value* fetchedValues;  // and its values
    SQLU_CELL_ENTRY entry;
    int32_t varyingKey;  // a dimension is VARCHAR or VARGRAPHIC
    struct SQLD_SCAN* cursor;
    int32_t cursorOpen;
    const SQLD_TCB* loaded;  // the table being loaded
    SQLU_MDC_DIMS dims;
    uint32_t lastRid;  // the row the last find fetched
    // Tests: the close of the cursor answers this code once when not 0.
    int32_t failCursorClose;
} sqluCellTableCB;

int sqluCellTableCreate(struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, const SQLD_TCB* loaded,
                        const SQLU_MDC_DIMS* dims, sqluCellTableCB** handle);
// Inserts or updates the row of the record's cell: include[i] 1 takes
// column i's value (column 0 from `first`, 1 to 9 from `values`).
int sqluCellTableUpdate(sqluCellTableCB* h, struct sqle_agent_privatecb* agent, const uint8_t* record, uint32_t length,
                        uint32_t first, const uint32_t values[9], const uint8_t include[10]);
// The entry of the record's cell: 0, or SQLU_RC_CELL_NOT_FOUND.
int sqluCellTableLookup(sqluCellTableCB* h, struct sqle_agent_privatecb* agent, const uint8_t* record, uint32_t length,
                        SQLU_CELL_ENTRY* entry);
int sqluCellTableDrop(struct sqle_agent_privatecb* agent, sqluCellTableCB* h);
// The search key of a record's dimensions (into h->keyValues): 0 or the
// internal error.
int sqluCellTableSetKey(sqluCellTableCB* h, const uint8_t* record, uint32_t length);
// The same for a row being placed: only the columns up to the last
// dimension column are read (the handle's dimension types were checked
// when it was made), so a row whose dimensions read gives their key.
int sqluCellTableSetKeyOfRow(sqluCellTableCB* h, const uint8_t* record, uint32_t length);

// ---------------------------------------------------------- MDC log records

// Each in savepoint 2 of the agent; *lsn (may be null) gets the record's LSN.
int sqluMDCLogBlockMapUpdate(struct sqle_agent_privatecb* agent, uint16_t pool, uint16_t object, uint32_t value,
                             SQLP_LSN* lsn);
int sqluMDCLogExtentAlloc(struct sqle_agent_privatecb* agent, uint16_t pool, uint16_t object, uint32_t block,
                          SQLP_LSN* lsn);
int sqluMDCLogExtentFree(struct sqle_agent_privatecb* agent, uint16_t pool, uint16_t object, const uint32_t four[4],
                         SQLP_LSN* lsn);

// ----------------------------------------------------- partial-extent cache

// The cache of one placing thread: the partial extents and the page
// buffers that keep two pages (first and current) of evicted extents.
typedef struct SQLU_MDC_CACHE {
    SQLU_TBUF* extentHead;
    SQLU_TBUF* pageHead;
    int32_t extentCount;
    int32_t pageCount;
    int32_t threshold;   // the fewest partial extents kept
    int32_t maximum;     // buffers of both lists together
    int32_t oldestPage;  // the page cache's oldest pair, -1 none
    uint8_t* scratch;    // two pages
    uint32_t pageSize;
    uint64_t clock;      // the extents' joins, counted (their mdcUse)
} SQLU_MDC_CACHE;

// What the placing thread keeps of the block map and its extents.
typedef struct SQLU_MDC_RIDDER_INFO {
    uint32_t highPage;  // the highest page handed out
    SQLDB_WORK mapWork;
    uint32_t highWritten;  // the highest page number written
    int32_t nextReceiver;
    int32_t noFreeBlock;  // the map had no free block once: no more searches
    int32_t searches;     // block-map searches made (diagnostics)
    int32_t extents;      // new extents laid out
} SQLU_MDC_RIDDER_INFO;

typedef struct sqluMDCLoadCB {
    int32_t word;
    SQLU_MDC_CACHE* cache;
    SQLU_MDC_RIDDER_INFO* ridderInfo;
} sqluMDCLoadCB;

// The fields of a transfer buffer the cache uses: ptrNext the list link
// (mdcPrev back, mdcList the list's head: taking a buffer out, and adding
// one at the tail, cost the same however long the list),
// mdcLastPage and mdcLastIndex the current page and its index,
// mdcFirstIndex the extent's first page, mdcBlockNumber and mdcBlockPages
// its block and pages, bmIndex the receiver (-1 none yet), mdcKind the
// extent kind, mdcPageCount a page buffer's fill counter and an extent
// buffer's first page held (0; k for an extent resumed at its page k, whose
// pages before k are on disk and are not written again).
//
// The placing thread's MDC stage: the table and its objects, the current
// extent, and where buffers come from and go (the pipeline's queues, or a
// test's callbacks).
typedef struct SQLU_MDC_STAGE {
    struct sqlucacb* cacb;
    struct sqle_agent_privatecb* agent;
    SQLD_TCB* table;
    SQLB_GLOBALS* globals;
    SQLB_OBJECT_DESC dataObj;
    uint32_t pageSize;
    uint32_t extentSize;
    int32_t extentMapping;  // extents come from the table space (sqlbLoadGetExtent)
    int32_t receivers;      // buffer manipulators
    uint8_t loadLSN[6];
    uint32_t highWaterPage;  // the table's pages before the load
    sqluMDCLoadCB* load;
    sqluCellTableCB* cells;
    SQLU_TBUF* current;  // the current extent
    uint8_t* firstPage;
    uint8_t* currentPage;
    uint32_t nextPage;
    int32_t bufferSize;  // a page buffer's data area
    int (*getBuffer)(struct SQLU_MDC_STAGE* stage, SQLU_TBUF** buf);
    int (*putBuffer)(struct SQLU_MDC_STAGE* stage, SQLU_TBUF* buf);
    // The cell table's side of the cache: an evicted extent's pair (first
    // page, current page and its index) registered for its cell, a pair's
    // place given up, an extent entered in the cache.
    int (*registerPair)(struct SQLU_MDC_STAGE* stage, uint8_t* first, uint8_t* current, int32_t currentIndex);
    int (*releasePair)(struct SQLU_MDC_STAGE* stage, uint8_t* first);
    int (*insertCell)(struct SQLU_MDC_STAGE* stage, SQLU_TBUF* buf);
    void* context;  // the callbacks' own
} SQLU_MDC_STAGE;

int sqluMDCCreateLoadCB(SQLO_MEM_POOL pool, sqluMDCLoadCB** out);
void sqluMDCFreeLoadCB(sqluMDCLoadCB* load);
// The cache for `buffers` transfer buffers: -1 with 1583 when fewer than 3.
int sqluMDCAllocCacheEntries(int32_t buffers, uint32_t pageSize, SQLU_MDC_CACHE** cache, SQLO_MEM_POOL pool);
void sqluMDCFreeCacheEntry(SQLU_MDC_CACHE* cache);
// The load's page buffers against the cache's sizing: 0, or 1 with a
// diagnostic warning when an MDC load has fewer than the 3 it needs.
int sqluMDCCheckTransferBuffers(const struct sqlucacb* c);
// Where the row at `rid` whose keys are asked for comes from: the row the
// placement is placing now, a row the placement placed and keyed already
// (a REBUILD's scan of the table's earlier blocks meets it where the load
// went on filling an earlier load's block, or in a block it took below its
// first page: it is not keyed again), a row an earlier attempt of the load
// placed (a RESTART's build reads it back), or a row the table had. The
// load's rows sort behind the equal keys of the table's rows, which a
// unique index keeps: in an MDC table the load's rows do not all follow
// the table's in row-id order.
#define SQLU_MDC_ROW_OF_TABLE 0
#define SQLU_MDC_ROW_PLACING 1
#define SQLU_MDC_ROW_PLACED 2
#define SQLU_MDC_ROW_OF_LOAD 3
int sqluMDCRowSource(const struct sqlucacb* c, uint32_t rid);
// The page-buffer count an MDC load takes when its parameters give none,
// for page buffers of `pageBufferSize` bytes: enough for the cache to keep
// the partly filled extents of 1,000 cells (the cache is 0.4 of the page
// buffers), within 192 MB of them (a page buffer holds an extent, at least
// 64 KB: only an extent's pages of it are ever written to). With fewer,
// nearly every row of a load whose cells come in random order writes a
// page out and lays its cell's pages out again.
int32_t sqluMDCDefaultPageBuffers(int32_t pageBufferSize);
// The partial extent with the highest current-page index, or null. On a
// tie, the one that joined the cache first: the lower mdcUse, then the
// nearer the head. An extent taken for a row is none.
SQLU_TBUF* sqluMDCPickVictim(const SQLU_MDC_CACHE* cache);
// A cell's extent leaves the cache for one of its rows (0; -1 when it is
// not there). It keeps its place in the list, marked taken, so that the
// row costs no relinking of its neighbours; sqluMDCCacheInsert brings it
// back as the newest, as if it had been taken out and added at the tail,
// and sqluMDCCacheLetGo takes it out for good.
int sqluMDCCacheTake(SQLU_MDC_CACHE* cache, SQLU_TBUF* buf);
// A taken extent that leaves the cache (full, or its row failed): out of
// the list, not counted again. Nothing for an extent not taken.
void sqluMDCCacheLetGo(SQLU_MDC_CACHE* cache, SQLU_TBUF* buf);
void sqluMDCListAppend(SQLU_TBUF** head, int32_t* count, SQLU_TBUF* buf);
SQLU_TBUF* sqluMDCListTail(SQLU_TBUF* head);
// Takes `buf` out of the list: 0, or -1 when it is not in it.
int sqluMDCListRemove(SQLU_TBUF** head, SQLU_TBUF* buf, int32_t* count);
// Room for two more pages in a page buffer.
int sqluMDCHasRoom(const SQLU_MDC_STAGE* stage, const SQLU_TBUF* buf);
// The page buffer and page of page-cache index `index`.
int sqluMDCLocatePage(const SQLU_MDC_STAGE* stage, const SQLU_MDC_CACHE* cache, int32_t index, SQLU_TBUF** buf,
                      uint8_t** page);
// The next oldest pair: 0, or -1 with "The oldest page is not in page cache".
int sqluMDCAdvanceOldest(const SQLU_MDC_STAGE* stage, SQLU_MDC_CACHE* cache);
// The buffer manipulator (receiver) of a buffer that has none: the one of
// its block. Every buffer of a block goes to one manipulator, which writes
// them in the order sent, so a block sent again (a cell goes on in it after
// the cache let it go) never has a later page overwritten by an earlier one;
// and the blocks of a run of SQLU_BM_GATHER_BYTES go to the same one, which
// writes the run's buffers queued side by side with one request. The runs
// take the manipulators in turn.
int sqluMDCAssignWriter(SQLU_MDC_STAGE* stage, SQLU_TBUF* buf);
int sqluMDCFinishExtent(SQLU_MDC_STAGE* stage, SQLU_TBUF* buf);
int sqluMDCCacheInsert(SQLU_MDC_STAGE* stage, SQLU_TBUF* buf, SQLU_MDC_CACHE* cache);
// The data of record k of a page (k from 0 to its record count - 1).
int sqluMDCCopyRecord(const uint8_t* page, uint32_t pageSize, int32_t k, const uint8_t** data, uint32_t* length);
// The page where the next new extent starts.
int sqluMDCFindFreeBlock(SQLU_MDC_STAGE* stage, uint32_t* firstPage);
int sqluMDCGetNewExtent(SQLU_MDC_STAGE* stage, uint32_t firstPage, int32_t updateMap);
// Lays out a new data page of the table (page header made by sqlbpini).
void sqluMDCInitPageHeader(uint8_t* page, uint32_t pageSize, uint32_t pageNumber, const SQLD_TCB* table,
                           uint32_t extentSize);
// The extent's page `k`'s free bytes into its control record and its bit
// into the bitmap (both on the extent's first page).
void sqluMDCNotePage(uint8_t* firstPage, uint32_t firstPageNumber, uint32_t pageSize, uint32_t extentSize, uint32_t k,
                     const uint8_t* page);
int sqluMDCUpdateBlockMap(SQLU_MDC_STAGE* stage, uint32_t firstPage, int32_t full);
int sqluMDCFlushCellList(SQLU_MDC_STAGE* stage, SQLU_MDC_CACHE* cache);
void sqluMDCUpdateHighWater(SQLU_MDC_STAGE* stage, const SQLU_TBUF* buf);
// Repairs the block map at the load's end: `mode` SQLU_MDC_CLEANUP_*;
// `lastValid` for a restart is the ".min" file's value (0: it could not be
// read, and the map is not shrunk).
int sqluMDCCleanupBlockMap(struct sqle_agent_privatecb* agent, SQLD_TCB* table, int32_t mode, uint32_t minValue,
                           uint32_t highWaterPage);
// A RESTART that loads every row again: the blocks below `startPage` that
// the killed attempt took from the table's free ones (the load bit 0x10)
// are laid out empty and free again, as a TERMINATE leaves them, so that
// its rows there are not the table's twice. Nothing for a table whose
// blocks in use carry 0xF0 (no bit tells a load's block).
int sqluMDCFreeAttemptBlocks(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t startPage);

// Pages first to end - 1 of the table laid out empty through the buffer pool.
int sqluMDCLayOutPages(SQLD_TCB* table, SQLB_GLOBALS* globals, uint32_t first, uint32_t end);

// The replay hooks (exported): every page of a block laid out anew, and the
// map's page count and one map page's entry count set; in redo mode a page
// whose LSN is not older than `lsn` is left alone.
int sqluMDCInitBlock(SQLD_TCB* table, SQLB_GLOBALS* globals, SQLP_LSN* lsn, uint32_t block, int redo);
int sqluModifyBlockMap(SQLD_TCB* table, SQLDB_WORK* work, SQLP_LSN* lsn, int samePages, uint32_t mapPages,
                       unsigned long mapPage, int entries, int redo);
// The index build's hook for a block index's key: for the cell's block
// index (index flags SQLD_IDEF_BLOCK and SQLD_IDEF_CELL), SQLI_KEYDATA_FULL
// is set in the key's flags when its block's map entry has SQLDB_FULL.
// `load` (may be null) lends its map work area. 0, or the map's failure.
int sqluMDCSetFullBit(sqluMDCLoadCB* load, SQLD_TCB* table, SQLI_KEYDATA* key, unsigned indexFlags);

#ifdef __cplusplus
}  // extern "C"
#endif
