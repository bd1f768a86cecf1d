// The data manager (libkvteng.so): a table's rows on the data pages of its
// data object, over the page store (sqlb.h) and the values (sqlz.h).
//
// Rows come in two formats (SQLD_FORMAT_*): the standard record, a fixed part
// of column slots at the columns' offsets and a varying part, and the
// value-compression record, an offset array and the columns' data, where an
// offset with bit 15 marks one attribute byte (a null, or a system default).
// A record on a page is its 4-byte header {kind, 0, length} and the row; a
// row id is (page within the data object << 8) | slot, at most 255 slots a
// page. Page 0 holds the table's records (its information, a free-space
// control record, the table descriptor record) and no rows; every 500th page
// holds the free-space control record of the 500 pages it starts. A row that
// outgrows its page on an update moves, and its home slot points to it, so a
// row id stays valid until the row is deleted. The fields and numbers are
// those of tables/datarecords.def and dmoptions.def; codes those of
// reasoncodes.def (components 0x04, 0x16).
//
// Every page change fixes the page exclusively, changes it, stamps the LSN
// of kvtStorageNextLsn and releases it changed; a page read is checked
// (slot directory, offsets and lengths) before anything on it is followed,
// and one that fails marks the table's data object in error
// (SQLD_BAD_DATA_PAGE, then SQLD_OBJECT_IN_ERROR). Nothing is durable before
// sqldFlushTable (or, once the log stands behind the pages, the end of the
// unit of work); a crash at any point leaves every table readable, each row
// once. The row calls take no locks: their callers lock (sqldLockForWrite,
// sqldLockTable, sqlp.h), except a scan, which locks the table as its
// intent asks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqlolatch.h"
#include "sqlp.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

// A LOB column's entry of the table descriptor (12 bytes).
typedef struct SQLD_LOB_COLUMN {
    uint32_t maxLength;
    uint32_t reserved;
    uint32_t options;
} SQLD_LOB_COLUMN;

// A database's data manager: its page store, its lock table, its temporary
// pool and the LSN counter. One per database and process.
typedef struct SQLD_DATABASE SQLD_DATABASE;
// What the data manager keeps of an open table (its latch, its append hint).
typedef struct SQLD_TABLE_STATE SQLD_TABLE_STATE;

// A key column of an index definition (12 bytes).
typedef struct SQLD_IDEF_KEY {
    uint16_t column;      // 0: the column number, from 0
    uint16_t flags;       // 2: SQLD_IDEF_DESCENDING
    uint16_t type;        // 4: the column's type
    int16_t length;       // 6: its declared length
    uint32_t reserved;
} SQLD_IDEF_KEY;

// An index definition (200 bytes): word 0 bit 0 set makes the load's
// generated-key check pass the index over; the key count at 6, the keys
// from 8, 12 bytes apart.
typedef struct SQLD_IDEF {
    uint32_t flags;       // 0
    uint16_t indexId;     // 4
    uint16_t keyCount;    // 6
    SQLD_IDEF_KEY keys[SQLD_IDEF_MAX_KEYS];  // 8
} SQLD_IDEF;

// A table's descriptor. The catalog builds it (sqldFixTCB), one per table,
// shared by every agent that fixes it; tests of the data manager build it
// by hand. The data manager reads the columns and writes only `state` (and,
// for a temporary table, the data object). Fields at native widths; the
// page size at byte SQLD_TCB_PAGE_SIZE_OFFSET, where the load reads it.
typedef struct SQLD_TCB {
    uint32_t flags;                       // 0: SQLD_TCB_*
    int16_t poolId;                       // 4: the table's pool (table space)
    int16_t tableId;                      // 6: its object id
    uint32_t tableKind;                   // 8: SQLD_TABLE_KIND_COPY_LONGS or 0
    uint32_t maxRecordLength;             // 12: the longest row's data part (without the row header)
    uint32_t minRecordLength;             // 16: the room each record takes at least on its page
    uint16_t columnCount;                 // 20: 1 to SQLD_MAX_COLUMNS
    uint16_t fixedLength;                 // 22: the fixed part of a standard record (sqldLayoutColumns)
    const SQLD_COLUMN* columns;           // 24: columnCount descriptors
    const SQLD_LOB_COLUMN* lobColumns;    // 32: per column, or null
    const uint8_t* systemDefaults;        // 40: SQLD_SYSTEM_DEFAULT_SIZE bytes; null: sqldSystemDefaults()
    const sqlz_value* const* missingValues;  // 48: per column, or null: what a row that lacks the column gives
    const char* schema;                   // 56: the table's two names, for messages (may be null)
    const char* name;                     // 64
    uint16_t schemaLength;                // 72
    uint16_t nameLength;                  // 74
    uint32_t flags2;                      // 76: the second flag word
    uint32_t objectFlags;                 // 80: SQLD_TCB_OBJ_*
    uint32_t extentSize;                  // 84: the pool's extent size in pages
    int32_t percentFree;                  // 88: free space kept on a page, -1 the default
    uint32_t indexCount;                  // 92: entries of indexDefs (the active index list)
    const SQLD_IDEF* indexDefs;           // 96
    SQLB_OBJECT_DESC* indexObject;        // 104: the table's other objects, or null
    SQLB_OBJECT_DESC* longObject;         // 112
    SQLB_OBJECT_DESC* lobAllocObject;     // 120
    SQLD_TABLE_STATE* state;              // 128: the data manager's, from sqldTableInit or sqldTableOpen to sqldTableClose
    uint32_t pageSize;                    // 136: the data object's page size
    int32_t fixCount;                     // 140: fixes held; changed atomically (__atomic builtins)
    uint32_t metaRoot;                    // 144: the meta-index root page, 0 none
    uint32_t retiredIndexCount;           // 148: entries of retiredIndexDefs (the retired index list)
    const SQLD_IDEF* retiredIndexDefs;    // 152
    const uint16_t* lobColumnList;        // 160: the column numbers of LOB columns
    const uint16_t* longColumnList;       // 168: of long-field columns
    const uint16_t* datalinkColumnList;   // 176: of DATALINK columns
    const uint16_t* dimensionColumns;     // 184: an MDC table's dimensions, one column each
    uint16_t lobColumnCount;              // 192
    uint16_t longColumnCount;             // 194
    uint16_t datalinkColumnCount;         // 196
    uint16_t dimensionCount;              // 198
    uint32_t highWaterPages;              // 200: the data object's pages when the descriptor was built
    uint32_t reserved204;
    SQLB_OBJECT_DESC dataObject;          // 208: the six objects: data (pool, object id, kind SQLB_OBJ_DATA),
    SQLB_OBJECT_DESC indexDesc;           //      index, long field, LOB data, LOB allocation, block map;
    SQLB_OBJECT_DESC longDesc;            //      an object id of 0 where the table has none
    SQLB_OBJECT_DESC lobDesc;
    SQLB_OBJECT_DESC lobAllocDesc;
    SQLB_OBJECT_DESC blockMapDesc;
    uint8_t defaultArea[SQLD_SYSTEM_DEFAULT_SIZE];  // 616: the system default area the catalog fills
    uint16_t codepage;                    // 1232: the code page of its character data (0: the database's, 1208)
    // The cursors that deletes through other cursors reposition
    // (sqldCursorAttach), under the list latch; and the rows deleted
    // through cursors since the descriptor was built (changed atomically).
    struct SQLD_CCB* cursors;
    SQLO_LATCH cursorListLatch;
    uint64_t deleteCount;
} SQLD_TCB;

#ifdef __cplusplus
#define SQLD_LAYOUT(condition, text) static_assert(condition, text)
#else
#define SQLD_LAYOUT(condition, text) _Static_assert(condition, text)
#endif
SQLD_LAYOUT(sizeof(SQLD_IDEF_KEY) == 12 && sizeof(SQLD_IDEF) == SQLD_IDEF_SIZE &&
                offsetof(SQLD_IDEF, keyCount) == 6 && offsetof(SQLD_IDEF, keys) == 8,
            "an index definition is 200 bytes: the key count at 6, the keys from 8, 12 bytes apart");
SQLD_LAYOUT(offsetof(SQLD_TCB, pageSize) == SQLD_TCB_PAGE_SIZE_OFFSET, "the page size word lies at byte 136");
SQLD_LAYOUT(offsetof(SQLD_TCB, blockMapDesc) == offsetof(SQLD_TCB, dataObject) + 5 * sizeof(SQLB_OBJECT_DESC),
            "the six object descriptors lie one after the other");
SQLD_LAYOUT(SQLD_DEFAULT_LOB + SQLD_RECORD_HEADER_SIZE + SQLD_LOB_DESCRIPTOR_SIZE <= SQLD_SYSTEM_DEFAULT_SIZE,
            "every slot of the system default area lies inside it");


// A row of a scan: its row id and its bytes, valid until the next fetch.
typedef struct SQLD_ROW {
    uint32_t rid;
    uint32_t length;
    const uint8_t* record;
} SQLD_ROW;

typedef struct SQLD_SCAN SQLD_SCAN;

// The database: the data manager of a database folder over its open page
// store (`globals`; null: locks only, for a program that keeps tables apart
// without opening them). Reads LOCKTIMEOUT from db.cfg, makes <db>/locks and
// the temporary pool (an SMS pool on <db>/tmp) when missing, and drops the
// temporary tables a process before left there. Close drops what agents left.
int sqldOpenDatabase(const char* folder, SQLB_GLOBALS* globals, SQLD_DATABASE** db);
int sqldCloseDatabase(SQLD_DATABASE* db);
// An agent of the database: its locks and temporary tables are its own;
// sqldTermAgent drops its temporary tables and releases all its locks.
int sqldInitAgent(struct sqle_agent_privatecb* agent, SQLD_DATABASE* db);
int sqldTermAgent(struct sqle_agent_privatecb* agent);

// Row formats. The builders take the values (in any order; a later value of
// a column wins) and build the whole row into `record` (at most `room`
// bytes); `length` gets its length, the 4-byte header included. Columns
// without a value take sqldGetMissingZValue. Refusals: SQLD_NULL_NOT_ALLOWED
// (with a token naming pool, table and column for sqlzelsc),
// SQLD_VALUE_TOO_LONG, sqlrxciu's codes for a value that does not convert,
// SQLD_RECORD_TOO_LONG before the row would pass the table's maximum record
// length or the room, SQLD_INTERNAL_ERROR for a column number past the
// table's columns or a column type no row holds.
int sqldFastFormatFixedVar(const SQLD_TCB* table, SQLD_VALUE* const* values, uint32_t count, uint8_t* record,
                           uint32_t room, uint32_t* length);
int sqldFastFormatValCompress(const SQLD_TCB* table, SQLD_VALUE* const* values, uint32_t count, uint8_t* record,
                              uint32_t room, uint32_t* length);
// The value of a column that a row lacks (an older row version, or a row
// built without it): the table's missing value for it, else null for a
// nullable column, else its type's system default. `record` may be null.
int sqldGetMissingZValue(const SQLD_TCB* table, const uint8_t* record, const SQLD_COLUMN* column, sqlz_value* value,
                         uint32_t columnNumber);
// Reads a row of either format into `count` values (columns 0 to count - 1),
// whose bytes point into the record (or the defaults). Every offset and
// length is checked against the record first: SQLD_BAD_DATA_PAGE for a row
// that fails, SQLD_INTERNAL_ERROR for a count past the table's columns.
int sqldRowToValues(const SQLD_TCB* table, const uint8_t* record, uint32_t length, sqlz_value* values,
                    uint32_t count);
// Gives each column its slot in the standard record's fixed part, in column
// order (the data, then the null-indicator byte of a nullable column; a
// varying column's slot holds offset and length); `fixedLength` gets the
// part's length. SQLD_INTERNAL_ERROR for a type no row holds.
int sqldLayoutColumns(SQLD_COLUMN* columns, uint32_t count, uint16_t* fixedLength);
// The system default area (SQLD_SYSTEM_DEFAULT_SIZE bytes) of a database in
// a Unicode code page: blanks, zeros, 0001-01-01 00:00:00, empty values.
const uint8_t* sqldSystemDefaults(void);

// Tables. Init makes the data object (when missing) and its page 0 for the
// descriptor's columns and opens the table; Open opens a table whose page 0
// exists (SQLD_BAD_DATA_PAGE when it names another table); Close forgets
// the state. Flush makes every change of the table durable.
int sqldTableInit(SQLD_DATABASE* db, SQLD_TCB* table);
int sqldTableOpen(SQLD_DATABASE* db, SQLD_TCB* table);
int sqldTableClose(SQLD_TCB* table);
int sqldFlushTable(SQLD_TCB* table);
// The data object's pages (page 0 included), as page 0 records them.
int sqldTablePageCount(SQLD_TCB* table, uint32_t* pages);
// Reads page 0 anew into the open table's state (its pages, its first free
// page): for a caller that wrote the table's pages past the data manager,
// as a load's placement does, and reads its rows before its unit ends.
int sqldTableReload(SQLD_TCB* table);
// A temporary table of the agent in the database's temporary pool: the
// descriptor's columns; its pool, id and data object are filled in. It is
// dropped by sqldTableDrop, the agent's end, or the next database open.
int sqldTableCreateTemp(struct sqle_agent_privatecb* agent, SQLD_TCB* table);
// Deletes the table's data object and closes the table.
int sqldTableDrop(struct sqle_agent_privatecb* agent, SQLD_TCB* table);

// Rows. Insert builds the row (the table's format) and places it where the
// free-space control records and the append hint find room, on a new page
// when none has it (SQLD_MAX_PAGE_REACHED past the pool's last page);
// `rid` gets its row id. Fetch copies the row of `rid` into `record`
// (SQLO_AREA_TOO_SMALL when `room` is short; `length` gets its length),
// SQLD_RECORD_NOT_FOUND for an empty or deleted slot, a slot past the
// page's count, or a page past the table's end. Update builds the new row
// from the values, the columns not given keeping theirs; it stays in place
// when it fits its page, else it moves and its home slot points to it.
// Delete frees the slot.
int sqldRowInsert(struct sqle_agent_privatecb* agent, SQLD_TCB* table, SQLD_VALUE* const* values, uint32_t count,
                  uint32_t* rid);
int sqldFetchDirect(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t rid, uint8_t* record,
                    uint32_t room, uint32_t* length);
int sqldRowUpdate(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t rid, SQLD_VALUE* const* values,
                  uint32_t count);
int sqldDeleteRow(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t rid);
// Locks the row for write: the table in IX, the row ('R': pool, table, row
// id) in X, until the unit of work ends; nothing for a temporary table.
// When the agent holds the table in X or Z already, no other agent can
// reach the row, and no row lock is taken. `info` (may be null) gets the
// row's request as granted, or the table's when it covers the row.
int sqldLockForWrite(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t rid, SQLP_LOCK_REQUEST* info);
// Whether the agent may change the table as `kind` says (SQLD_ACCESS_DELETE:
// a row delete through a cursor), asked for a table with any flag of
// SQLD_TCB_ACCESS_CHECKED. A table whose load is pending or runs online is
// changed only by the agent whose table lock keeps every other writer out
// (U, SIX, X or Z: the load holds its table so for its span); any other
// agent gets SQLD_TABLE_STATE_REFUSED. The other flags allow the delete: it
// breaks no constraint, a DATALINK value gives its link up in the delete,
// and a temporary table is its agent's alone. The access mode and the IUD
// flags are taken as the caller passes them; SQLB_REQUEST_NOT_VALID for
// another kind.
int sqldCheckTableAccess(struct sqle_agent_privatecb* agent, const SQLD_TCB* table, uint32_t kind,
                         uint32_t accessMode, uint32_t iudFlags);

// Scans in row-id order from `startRid` (SQLD_NO_RID: the first row); a
// moved row comes at its home's row id. The intent (SQLD_SCAN_*) locks the
// table first. Fetch answers SQLD_NO_MORE_ROWS after the last row; close
// frees the scan.
int sqldScanOpen(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t intent, uint32_t startRid,
                 SQLD_SCAN** scan);
int sqldRowFetch(SQLD_SCAN* scan, SQLD_ROW* row);
int sqldmclo(SQLD_SCAN* scan);

// Locks of a pool ('p') and a table ('T') through the lock manager (sqlp.h);
// the last argument is taken as the engine's callers pass it, with no effect.
int sqldLockPool(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request, int32_t option);
int sqldLockTable(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request, int32_t option);
int sqldUnlockTable(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);

// Reports a refusal of the table's state: keeps the table's full name
// ("schema.name", either part when the other is empty) as the thread's
// message token for its next sqlzelsc, writes a diagnostic entry naming the
// routine and its probe number, and answers `code`.
int sqldSetupSQLCA(int32_t code, int16_t poolId, int16_t tableId, uint32_t tableKind, const char* name1,
                   uint16_t length1, const char* name2, uint16_t length2, const char* routine, int32_t probe);
// Marks an object of the table (SQLB_OBJ_*) in error: later row calls and
// scans answer SQLD_OBJECT_IN_ERROR; a diagnostic entry names the table, the
// reason bits and the caller's component, function and probe.
int sqldMarkObjInErr(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t kind, uint32_t reason,
                     uint32_t component, uint32_t function, uint32_t probe);
// Gives an object of the table (kind 0 data, 1 index, 2 long field, 4 LOB
// allocation) a new life LSN: its descriptor and its object table record,
// durably. The option is taken, with no effect.
int sqldChangeLifeLSN(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t kind, const SQLP_LSN* lsn,
                      uint32_t option);

// A restore's drop of the cached table control blocks of a pool (every
// pool with SQLD_ALL_POOLS): the next fix of each reads the table anew.
int sqldDelTCBsInPool(struct sqle_agent_privatecb* agent, uint16_t poolId);

// Table descriptors, built from the catalog of the agent's database (it
// must be open: kvtcatalog.h). Fix answers the table's descriptor, shared
// and cached, fixed until its unfix: 0, or SQLD_TCB_NOT_FOUND when the
// catalog's current snapshot has no table of that pool and id (the
// reserved word and the mode are taken as the engine's callers pass them).
// A fixed descriptor stays valid after a DDL that drops or changes the
// table; the next fix gives the new one. FixTCBObj fixes the table of an
// object descriptor and gives the TCB's own descriptor of that object.
// UnFixAndDel releases and drops the cached entry.
int sqldFixTCB(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, uint32_t reserved,
               uint32_t mode, SQLD_TCB** tcb);
int sqldFixTCBObj(struct sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* object, SQLD_TCB** tcb,
                  SQLB_OBJECT_DESC** objectDesc, uint32_t mode);
int sqldUnfixTCB(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb);
int sqldUnFixAndDelTCB(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb);
// Drops the cached descriptor of a table (the next fix builds it anew).
int sqldRemoveCachedTableEntry(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId);
// "schema.name" of a table into `text` (at most `room` bytes with the
// terminating zero); SQLD_TCB_NOT_FOUND, SQLO_AREA_TOO_SMALL.
int sqldGetTableName(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, char* text,
                     uint32_t room);
// The table's lock (the request's mode, duration and attributes; its name
// filled in: 'T', pool, table; null: none) and its descriptor's fix in one
// call, as the load starts; the numeric arguments between are taken as the
// load passes them.
int sqldLockTableFixTCB(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, uint32_t reserved,
                        uint32_t mode, uint32_t value5, uint32_t value6, uint32_t value7, uint32_t fixFlags,
                        uint32_t value9, uint32_t value10, const char* schema, uint16_t schemaLength,
                        const char* name, uint16_t nameLength, SQLP_LOCK_REQUEST* lock, SQLD_TCB** tcb);
// Changes a table's state: kind SQLD_ALTER_LOAD_STATE sets its load-state
// bits (SQLD_TCB_LOAD_PENDING, SQLD_TCB_ONLINE_LOAD) to those of `flags`,
// kept in the catalog across restarts (its row of TABLES) and shown at once
// in the fixed descriptor given (may be null); kind
// SQLD_ALTER_RECONCILE_STATE sets the reconcile-state bits that `flags2`
// names to their values in `flags`. A unit of the catalog's own, except
// when the agent's unit holds the catalog already (check pending set in
// it), whose change it then joins. SQLB_REQUEST_NOT_VALID for another kind
// or other bits.
int sqldTableAlter(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, uint32_t reserved,
                   uint32_t kind, uint32_t flags, uint32_t flags2, SQLD_TCB* tcb, const char* schema,
                   uint16_t schemaLength, const char* name, uint16_t nameLength);
// The same change made inside the agent's unit of work, as its DDL is:
// published at its commit (a restart keeps it once the commit record is
// durable), undone by its rollback. The load's end clears load pending
// this way, so that the state changes with the commit that makes the load
// permanent. Without a log the change is made at once.
int kvtTableAlterInUnit(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, uint32_t kind,
                        uint32_t flags, uint32_t flags2, SQLD_TCB* tcb);
// The six object descriptors of a fixed table (data, index, long field,
// LOB data, LOB allocation, block map) into `objects`; an object id of 0 where
// the table has none. LoadTableName answers 0 for a descriptor that
// carries its names (every one the catalog builds), SQLB_REQUEST_NOT_VALID
// for one without.
int sqldGetTableObjects(struct sqle_agent_privatecb* agent, const SQLD_TCB* tcb, SQLB_OBJECT_DESC* objects);
int sqldLoadTableName(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb);
// Writes the descriptor to the diagnostic log (its fields and bytes);
// `level` is taken, 1 the whole descriptor.
int sqldDumpTCB(const SQLD_TCB* tcb, uint32_t level);
// A cursor control block: a cursor's position on a row of its table (the
// row id, the table's pool and object, SQLD_CCB_POS_ON_ROW) and what a
// delete through it changes (sqluLoadDelete). A sort's read cursor (sqls.h)
// uses `sort` alone. A cursor that deletes through other cursors must
// reposition is on its table's cursor list from sqldCursorAttach to
// sqldCursorDetach; the list latch guards the list, each cursor's latch its
// flag words while it is listed (taken under the list latch, never before it).
typedef struct SQLD_CCB {
    SQLD_TCB* table;
    uint32_t privateFlags;      // SQLD_CCB_PRIV_*
    uint32_t positionFlags;     // SQLD_CCB_POS_*
    uint32_t clusterFlags;      // SQLD_CCB_MDC_*: the clustering block it is in
    uint32_t iudFlags;          // the flags of the change it makes
    uint32_t rid;               // the row it is on
    uint16_t poolId;            // its table's pool and object
    uint16_t objectId;
    uint8_t deleteModes[3];     // the modes of a delete through it
    uint8_t accessMode;
    // SQLD_CCB_PRIV_AGENT_BOUND: the agent a change through it runs for, that
    // agent's application handle and unit of work, while the change runs.
    struct sqle_agent_privatecb* boundAgent;
    uint32_t boundApplication;
    uint32_t boundUnitOfWork;
    SQLP_LOCK_REQUEST lockInfo; // the row's lock as granted
    const uint8_t* record;      // the row's image as its owner fetched it (null: the delete reads it)
    uint32_t recordLength;
    SQLO_LATCH latch;
    struct SQLD_CCB* next;      // the table's cursor list
    struct SQLD_CCB* prev;
    uint32_t listed;
    struct SQLS_SORT* sort;     // a sort's read cursor: its sort
} SQLD_CCB;

// A cursor of the table, on no row (its ids from the descriptor's data object).
int sqldCursorInit(SQLD_TCB* table, SQLD_CCB* cursor);
// Puts the cursor on its table's cursor list, or takes it off; both take
// the list latch. SQLB_REQUEST_NOT_VALID for a cursor listed twice, or
// taken off a list it is not on.
int sqldCursorAttach(SQLD_CCB* cursor);
int sqldCursorDetach(SQLD_CCB* cursor);
// After a delete through `cursor` of the row it is on: every cursor of the
// table's list on that row (its row id, pool and object, SQLD_CCB_POS_ON_ROW)
// loses SQLD_CCB_POS_ON_ROW, and when `blockFirstRid` is not SQLD_NO_RID
// every cursor on the clustering block it starts (`extentSize` pages) gets
// SQLD_CCB_MDC_BLOCK_EMPTIED; under the list latch and each cursor's latch.
// A cursor that is not listed gets the change alone (under its latch when
// SQLD_CCB_PRIV_LATCHED is set; SQLD_CCB_PRIV_REPOSITION is cleared).
int sqldRepositionCursors(SQLD_CCB* cursor, uint32_t blockFirstRid);

// The agent's stack of nested work areas: at most SQLD_WORKAREA_LEVELS
// deep; each level keeps its area for the next request of that level,
// which reuses it when it is large enough. Get answers
// SQLD_WORKAREA_NESTING_TOO_DEEP for a request past the last level,
// SQLO_NO_MEMORY, SQLB_REQUEST_NOT_VALID for an agent sqldInitAgent did
// not bind; Free takes back the innermost area (SQLB_REQUEST_NOT_VALID
// for any other). An agent's end frees them.
#define SQLD_WORKAREA_NESTING_TOO_DEEP SQLD_RECORD_TOO_LONG  // the engine's code for it, 0x87040055
int sqldGetWorkArea(struct sqle_agent_privatecb* agent, uint32_t size, void** area);
int sqldFreeWorkArea(struct sqle_agent_privatecb* agent, void* area);

// A cursor control block and a caller's context of `length` bytes into
// the diagnostic log after a failure; no result is used.
int sqldDumpCCB(const SQLD_CCB* cursor, uint32_t level);
int sqldDumpContext(const void* context, uint32_t length);

// The LSN a page change stamps: the database's counter (kept ahead across
// restarts), until a log source is set: the log sets one.
typedef int (*KVT_STORAGE_LSN_SOURCE)(void* context, SQLP_LSN* lsn);
int kvtStorageNextLsn(SQLB_GLOBALS* globals, SQLP_LSN* lsn);
int kvtStorageSetLsnSource(SQLB_GLOBALS* globals, KVT_STORAGE_LSN_SOURCE source, void* context);

// What the replay of log records did per pool (a restart's, a pending
// operation's): sqldRecordRecovInfo notes a pool (kind SQLD_RECOV_KIND_*,
// its result) once, at most SQLD_RECOV_POOLS; sqldHandleBadPool notes a
// pool whose replay failed, marks it roll-forward pending and writes a
// diagnostic entry, and answers 0 so that the replay goes on with the
// others (the error itself when the pool cannot be marked).
typedef struct SQLD_RECOV_POOL {
    uint16_t poolId;
    uint16_t kind;
    int32_t result;
} SQLD_RECOV_POOL;
typedef struct SQLD_RECOV_INFO {
    uint32_t count;
    uint32_t outcome;  // the roll-forward outcome word
    SQLD_RECOV_POOL pools[SQLD_RECOV_POOLS];
} SQLD_RECOV_INFO;
int sqldInitRecovInfo(SQLD_RECOV_INFO* info);
int sqldRecordRecovInfo(struct sqle_agent_privatecb* agent, SQLD_RECOV_INFO* info, uint16_t poolId, uint32_t kind,
                        int32_t result);
int sqldHandleBadPool(struct sqle_agent_privatecb* agent, uint16_t poolId, int32_t error, SQLD_RECOV_INFO* info);

#ifdef __cplusplus
}  // extern "C"
#endif
