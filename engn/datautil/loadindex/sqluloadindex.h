// The load's index keys: the sort interface and its selection, the
// data-manager sort over the engine's sort, the key comparison by compare
// code, and the key extraction that feeds the sort.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqld.h"
#include "sqli.h"
#include "sqlomem.h"
#include "sqls.h"
#include "sqlusort.h"
#include "sqlv.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqlucacb;
struct squeduessentials;
struct sqle_agent_privatecb;

// ------------------------------------------------ key comparison

// Compare answers: 1 equal, 2 the first greater, 3 the first less (the
// engine's SQLV_EQUAL, SQLV_GREATER, SQLV_LESS); a failed collation call
// passes through and counts as unequal.
#define SQLU_CMP_EQUAL 1
#define SQLU_CMP_GREATER 2
#define SQLU_CMP_LESS 3

// What a key comparison needs of a sort's key description: its ordering
// parts (column, order, compare code) and the collation context.
typedef struct sqluDMSortKeyDesc {
    uint32_t partCount;
    const SQLV_KEY_PART* parts;
    const SQLRXNLS* nls;
} sqluDMSortKeyDesc;

// Compares the first `parts` ordering parts of two keys given as fetch
// areas (the value of column c at key[c].value). 1, 2 or 3.
int sqluDMSortKeyCompare(struct sqle_agent_privatecb* agent, const sqluDMSortKeyDesc* desc,
                         const SQLS_FETCH_COLUMN* first, const SQLS_FETCH_COLUMN* second, uint32_t parts);
// One value pair by the routine of `compareType` (0 to 38). 1, 2, 3, or a
// collation failure; a code without a routine answers SQLV_NO_COMPARE_ROUTINE.
int sqluCompareValues(const SQLRXNLS* nls, int32_t compareType, const sqlz_value* first, const sqlz_value* second);
// Puts `source` into the shape `target` declares (its type and length).
int sqluValueConvert(const SQLRXNLS* nls, const sqlz_value* source, sqlz_value* target);
// The double-byte blank of a code page into blank[2].
void sqluGetDBCSBlank(unsigned char* blank, uint32_t codepage, uint32_t secondCodePage);
// The collation a sort's character parts compare under (SQLV_COLLATE_*):
// binary without a context or with identity weights, else by weight with
// tie-break, as the engine's sort assigns its codes.
int32_t sqluSortCollationOf(const SQLRXNLS* nls);

// ------------------------------------------------ data-manager sort

// Per index of the data-manager sort.
typedef struct sqluDMSortIndex {
    int32_t numKeyCols;      // ordering and include columns
    int32_t numSortCols;     // numKeyCols + the row id (+ table-space row id, + origin)
    int32_t numOrderParts;   // ordering parts + the last part (+ the origin part)
    int32_t definedParts;    // the definition's ordering parts
    int32_t noDuplicates;
    SQLS_KEY_DEF* keyDefCopy;
    SQLS_FIELD* fieldDescs;
    SQLD_VALUE** valueRefs;  // numSortCols pointers, then numSortCols values
    SQLS_FETCH_COLUMN* keyBuf[2];
    int32_t curKeyBuf;
    SQLS_SORT* sortId;
    SQLD_CCB* fetchCursor;
    int32_t fetchMode;       // 2 after init; 3 after the first fetch of a build
    int32_t sortOpen;
    int32_t originCol;
    uint8_t originByte;
    uint8_t rowIdSlot[5];    // the row id most significant byte first, then the flag byte
    int32_t tsRowIdSlot;     // the page from the page header << 8 | slot
    sqluDMSortKeyDesc order; // the ordering parts of the duplicate check
    SQLV_KEY_PART orderParts[SQLS_MAX_KEY_COLUMNS];
    int32_t fetched;         // keys fetched since the sort opened
} sqluDMSortIndex;

// The data-manager sort's handle.
typedef struct sqluDMSortCB {
    struct sqle_agent_privatecb* privatecb;
    SQLO_MEM_POOL memPool;
    int32_t sortIdxCount;
    sqluDMSortIndex** indexes;
    int32_t tsRelativeOpt, shadowOpt, mdcOpt;
    int32_t rowOrigin;       // set by the key builder before the keys of a row
    struct sqlca* sqlca;
    const SQLRXNLS* nls;
} sqluDMSortCB;

#define SQLU_DMSORT_MAX_KEY_COLUMNS 20

int sqluDMSortCheckLvl(const char* level);
int sqluDMSortInit(void** handle, const SQLU_SORT_KEYDESC* keyDesc, int32_t workDirCount, char* const* workDirs,
                   int32_t sortPages, const char* dbText, int32_t dbWord, uint32_t options, void* context,
                   void* memPool, const SQLU_SORT_INDEX_SET* indexes, struct sqlca* ca, uint32_t indexPageSize,
                   uint32_t tablePageSize, struct sqle_agent_privatecb* agent);
int sqluDMSortAdd(void* handle, sqlz_value* keyValues, uint8_t* keyData, int32_t keyDataType, int32_t keyDataLength,
                  int32_t index);
int sqluDMSortComplete(void* handle);
int sqluDMSortFetch(void* handle, sqlz_value* keyValues, uint8_t* keyData, void* work, int32_t index);
int sqluDMSortTerminate(void** handle);
// Sets the row-id slot of every index (the row id most significant byte
// first, then the flag byte) and the table-space row id.
void sqluDMSortSetRowId(sqluDMSortCB* sort, uint32_t rid, uint8_t flag, int32_t tsRid);
// The same for one index (a block index's row id is its block's).
void sqluDMSortSetIndexRowId(sqluDMSortCB* sort, int32_t index, uint32_t rid, uint8_t flag);
// The row id and flag byte of an index's last fetched key.
uint32_t sqluDMSortFetchedRowId(const sqluDMSortCB* sort, int32_t index, uint8_t* flag);
// The completed sort of index `index` as the source of a bottom-up build:
// the engine's sort, its open cursor and the column of the row-id slot
// (most significant byte first). SQLU_SORT_END when the index's sort is
// not open, SQLO_CALL_FAILED for a sort whose rows carry more than the key
// and the slot (an MDC origin, a table-space row id) or a shadow build.
// The build consumes the rows; sqluDMSortEndIndex then closes and drops
// the index's sort, as a fetch at its end does.
int sqluDMSortBuildSource(sqluDMSortCB* sort, int32_t index, SQLS_SORT** engineSort, SQLD_CCB** cursor,
                          uint32_t* ridColumn);
int sqluDMSortEndIndex(sqluDMSortCB* sort, int32_t index);

// ------------------------------------------------ the sort interface

// Fills the sort interface of the load (mode 0): the data-manager sort, or
// the library DUVODAV names. 0 or the sqlcode set in `ca`.
int sqluSortSelect(int32_t mode, struct sqlucacb* cacb, struct sqlca* ca);
// A loader or resolver code into `ca`: the sqlcode and its one token.
int32_t sqluSortLibErrToSqlca(int32_t code, const char* library, const char* entry, struct sqlca* ca);
// Whether a sort library file may be loaded into the engine: an absolute
// path to a regular file owned by the instance owner or root and not
// writable by group or others. 0, or -1109.
int32_t sqluSortLibCheckFile(const char* path);
// Allocates the key areas, selects the sort and initialises it (skipped
// for DEFERRED). 0 or the sort's failure, in the load's sqlca.
int sqlulSortInit(struct sqlucacb* cacb, struct squeduessentials* essentials, void* context);
// Terminates the sort and closes the ".rid" file.
int sqlulSortTerm(struct sqlucacb* cacb, struct sqlca* ca);
// The encode type of a database code page for an outside library: 0 to 4,
// or -2038 for a class outside them (UTF-8).
int32_t sqluSortEncodeType(uint32_t codepage);

// ------------------------------------------------ index mode

// Index modes: the request's 0 AUTOSELECT, and the build's three.
#define SQLU_INDEX_AUTOSELECT 0
#define SQLU_INDEX_REBUILD 1
#define SQLU_INDEX_INCREMENTAL 2
#define SQLU_INDEX_DEFERRED 3

// Sets *indexMode from the request (AUTOSELECT by the growth from
// startPages to endPages) and writes message 3213 with its name. 0, or
// -2038 for a request outside 0 to 3.
int sqlulChooseIndexMode(struct sqlucacb* cacb, int32_t* indexMode, struct sqle_agent_privatecb* agent,
                         uint32_t startPages, uint32_t endPages);
int32_t sqlulAutoSelectIndexMode(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent, uint64_t sizeBefore,
                                 uint64_t sizeAfter);
// The rule: REBUILD for a bad index object, an empty table or height 0,
// else INCREMENTAL while the growth in percent is within the height's row.
int32_t sqlulAutoSelectRule(uint64_t sizeBefore, uint64_t sizeAfter, uint32_t height, int32_t indexBad);
// The levels of the first index of the table with an id (0: none).
int sqlulGetTreeHeight(struct sqlucacb* cacb, uint32_t* height);
// The index manager's block of an index of the load's table (with its
// root from the meta-index when `withRoot`); `object` is the copy it uses.
int sqlulIndexBlockOf(struct sqlucacb* cacb, const SQLD_IDEF* def, SQLB_OBJECT_DESC* object, SQLI_IXCB* block,
                      int32_t withRoot);

// ------------------------------------------------ keys and the build

// Every index's key of one stored row (the record with its header, as the
// data manager writes it) into the sort: `rowValues` is a work area of a
// value a table column. A block index's key (SQLD_IDEF_BLOCK) names the
// row's block (its first row id), given for an MDC load's first row in
// each block. 0, -2038 for a table with dimensions and an index that is
// not a block index, or a key column of an unsupported type, or the sort's
// failure.
int sqlulGenIndexKeys(struct sqlucacb* cacb, sqlz_value* rowValues, uint32_t rid, const uint8_t* record,
                      uint32_t length, uint8_t rowState);
// The ".rid" file of the duplicates (the load's path and ".rid"); one
// duplicate {row id, index id} (-3007 when a full block cannot be
// written); the last block written.
int sqlulSetupRidFile(struct sqlucacb* cacb);
int sqlulAddDupRid(struct sqlucacb* cacb, uint32_t rid, uint32_t indexId);
int sqlulFlushRidList(struct sqlucacb* cacb);
// The index object's invalid flag set (with control-file bit 29) or cleared.
int sqlulMarkIndexes(struct sqlucacb* cacb, int32_t invalid);
// The index object made empty: page 0, the meta-index, an empty root per index.
int sqluliix(struct sqlucacb* cacb, struct squeduessentials* essentials);
// The free space of a rebuilt index: the catalogue's percentage when its
// look-up (`lookup` 0) gave one of 0-100, else 10.
int32_t sqlulIndexFreeSpace(int lookup, int32_t catalogue);
// The empty root of index `def` with the catalogue's free space and
// minimum percent used.
int sqluliixFormatRoot(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent, const SQLD_IDEF* def);
// Tests: called after each key the build inserted, with the index's count so far.
extern void (*sqlulIndexKeyHook)(struct sqlucacb* cacb, uint64_t keys);
// The sorted keys of the index at `pos` into its tree.
int sqlulInsertSortedKeys(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent, int32_t pos, uint64_t* inserted);
// REBUILD with the data-manager sort: the index at `pos` built bottom-up
// from its sort through the create-index block `*build` (made at the first
// call; the caller finishes the object and frees it). 1 when the sort
// cannot be the build's source (the caller inserts the keys instead).
int sqlulBuildIndexBottomUp(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent, int32_t pos,
                            SQLI_CRIDX_CB** build);
// The keys of the table's rows before `endRid` into the sort, read through
// the data manager on the calling thread (a build restarted without a
// pipeline).
int sqlulScanTableKeys(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent, uint32_t endRid);
// The placing thread's re-reading of the rows before the load's first
// page: the keys of one data page's rows (pointer records followed to
// their rows; nothing for load mode 'A'); the existing-page scan, which
// asks the agent for a table scan of pages 1 to `lastPage` with `option`
// (1 the table scanner only; 0, object initialisation's, also the
// long-field and LOB scanners of a RESTART with a copy) and keys every
// page of the buffers that come back on the RIDder's second input queue,
// each checked first, until the agent's end of data (0, -3530/-3531/-3533
// from a terminate, -2044 "2"/"3" for a queue, or the first page's or
// key's failure, the rest of the scan drained); option 0 keys only for a
// REBUILD. The REBUILD's step that runs it once, and the scan that a
// RESTART with a copy owes its copy (sqlulInitObjects) when no REBUILD
// ran it: the pages before the restart's first, copied, not keyed.
struct SQLU_PAGE_STATE;
int sqlulAddPageKeys(struct sqlucacb* cacb, struct SQLU_PAGE_STATE* pages, const uint8_t* page, uint32_t pageNumber);
int sqlulScanExistingPages(struct sqlucacb* cacb, struct SQLU_PAGE_STATE* pages, int32_t option, uint32_t lastPage);
int sqlulPrefetchIndexKeys(struct sqlucacb* cacb, struct SQLU_PAGE_STATE* pages);
int sqlulScanOwedCopyPages(struct sqlucacb* cacb, struct SQLU_PAGE_STATE* pages);
// Tests: called by the existing-page scan on its thread before its request
// (stage 0, `pages` the last page asked for, `rows` the option) and at its
// end (stage 1, the pages and rows it keyed).
extern void (*sqlulExistingScanHook)(struct sqlucacb* cacb, int32_t stage, uint32_t pages, uint64_t rows);
// The build phase; startPages and endPages the table's pages before and after.
int sqlulIndexBuild(struct sqlucacb* cacb, struct squeduessentials* essentials, uint32_t startPages, uint32_t endPages);

// The load agent's calls: the sort set up before the pipeline starts (and
// the placing thread's key hand-off), the build after every EDU ended when
// `build` says the data is complete (else only the sort's end).
int sqlulLoadIndexStart(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent);
int sqlulLoadIndexes(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent, int32_t build);
// A RESTART of a load stopped in its build phase: its rows are in the
// table and no data is read; the build takes every row's key from the table.
int sqlulRestartsInBuild(const struct sqlucacb* cacb);

// The start of a load resumed to copy its indexes (action 13): the phase
// "INDEX COPY" (word 4 of the load-list element), no load copy, the table
// lock raised (0x1400 when the options' force word is 1), the data object
// flushed and given the log's end as its life LSN, the index object
// purged, the data object's first page in `indexCopyPage` of the load
// block. 0, -3011 ("SQLUVTLD") or the sqlca's negative sqlcode.
struct SQLU_LOAD_TABLE_OPTIONS;
int sqlulIndexCopyStart(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent,
                        const struct SQLU_LOAD_TABLE_OPTIONS* options, uint16_t poolId, uint16_t tableId,
                        struct sqlca* ca);

// The keyValues area: one value a key column.
#define SQLU_KEY_VALUES_SIZE (SQLS_MAX_KEY_COLUMNS * sizeof(sqlz_value))

#ifdef __cplusplus
}  // extern "C"
#endif
