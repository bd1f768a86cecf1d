// The engine's page store (libkvteng.so): the pools (table spaces) of a
// database and their table pools.tbl, system-managed (SMS) pools of a folder
// per container and a file per object, database-managed (DMS) pools of
// container files holding extents, the objects of a table and their versions,
// pages with their LSN and checksum, the page cache (the buffer pools of
// bufpool.bpf), direct reads and writes past the cache, and the durability
// of all of them. Numbers are those of tables/storageoptions.def,
// poolstates.def and objectkinds.def; the bytes on disk those of
// tables/storagerecords.def; codes those of reasoncodes.def (component 0x02).
//
// Every call answers 0 or a reason code. Nothing is reported durable that a
// crash could lose: a page is on disk once sqlbFlushObject (or sqlbFlush,
// sqlbFlushPool, the completion of buffered writes) has returned 0; a file
// or container made, renamed or removed is durable once the call returns,
// its folder synced. A page read from disk that fails its checksum or
// carries other page numbers is refused (SQLB_BAD_CHECKSUM, SQLB_BAD_PAGE)
// with one diagnostic entry, never used as data; a page of zero bytes only
// is a page never written and reads as such.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kvtnumbers.h"

#ifdef __cplusplus
extern "C" {
#define SQLB_LAYOUT(condition, text) static_assert(condition, text)
#else
#define SQLB_LAYOUT(condition, text) _Static_assert(condition, text)
#endif

struct sqle_agent_privatecb;

// A log sequence number: six bytes, big-endian, so that comparing the bytes
// in order (memcmp) compares the numbers. It is copied whole: the load
// writes its first four bytes at page offset 10 and the last two at 14, the
// backup compares page bytes 10 to 15.
typedef struct SQLP_LSN {
    uint8_t bytes[6];
} SQLP_LSN;

// The page store of one database: its pool table, its buffer pools and
// their caches, its folders. Made by kvtStorageOpen, ended by
// kvtStorageClose; its calls may come from many threads at once.
typedef struct SQLB_GLOBALS SQLB_GLOBALS;

// An object's descriptor (68 bytes). Its first 48 bytes are the ones that
// the load's log records carry; the rest caches what sqlbSetupObjDesc
// fills in from the pool.
typedef struct SQLB_OBJECT_DESC {
    uint16_t poolId;         // 0: the pool that holds the object
    uint16_t objectId;       // 2: the table's object id (a shadow's own file token)
    uint16_t tablePoolId;    // 4: the pool of the object's table (the object's own unless SQLB_OBJ_OTHER_POOL)
    uint16_t tableObjectId;  // 6: the table's object id
    uint8_t kind;            // 8: low four bits the object kind, SQLB_OBJ_SHADOW, SQLB_OBJ_OTHER_POOL
    uint8_t reserved9[3];
    SQLP_LSN lifeLSN;        // 12: the object's life LSN
    uint8_t reserved18[2];
    uint32_t wordA;          // 20: descriptor word A (the object table's record holds it)
    uint32_t wordB;          // 24: descriptor word B
    uint32_t key;            // 28: object id << 16 ^ kind byte << 24 ^ pool id (sqlbSetupObjDesc)
    uint32_t reserved32[2];
    uint32_t flags;          // 40: SQLB_DESC_* (SQLB_DESC_BUFFERED_IO: buffered direct writes)
    uint32_t reserved44;
    uint32_t poolType;       // 48: 0 not fetched yet, else SQLB_POOL_SMS or SQLB_POOL_DMS
    uint32_t pageSize;       // 52: the pool's page size in bytes
    uint32_t extentSize;     // 56: the pool's extent size in pages
    uint32_t reserved60[2];
} SQLB_OBJECT_DESC;

SQLB_LAYOUT(sizeof(SQLB_OBJECT_DESC) == 68, "an object descriptor is 68 bytes");
SQLB_LAYOUT(offsetof(SQLB_OBJECT_DESC, objectId) == 2 && offsetof(SQLB_OBJECT_DESC, kind) == 8 &&
                offsetof(SQLB_OBJECT_DESC, lifeLSN) == 12 && offsetof(SQLB_OBJECT_DESC, flags) == 40 &&
                offsetof(SQLB_OBJECT_DESC, poolType) == 48,
            "the descriptor's first 48 bytes keep the offsets the load's log records carry");

// A page: a buffer of its pool's page size, aligned to 4096 bytes. Its
// header fields are the PAGE fields of tables/storagerecords.def; the body
// starts at SQLB_PAGE_HEADER_SIZE. The type has no members: a page is its
// bytes, read and written field by field.
typedef struct SQLB_PAGE SQLB_PAGE;

// No page number: a fix request's pool page that is not checked.
#define SQLB_NO_PAGE 0xFFFFFFFFu

// A page fix: sqlbfix fills `page` and `poolPage`; the page stays in the
// cache, latched in the fix's mode, until sqlbufix releases it.
typedef struct SQLB_FIX_REQUEST {
    uint32_t mode;           // SQLB_FIX_SHARED or SQLB_FIX_EXCLUSIVE
    uint32_t option;         // SQLB_FIX_READ, SQLB_FIX_VERIFY, SQLB_FIX_NEW_OK
    uint32_t objectPage;     // the page, object-relative
    uint32_t poolPage;       // its pool-relative number: checked unless SQLB_NO_PAGE; set by the fix
    uint16_t poolId;
    uint16_t objectId;
    uint8_t kind;            // the object kind
    uint8_t modified;        // set by the caller when it changed the page (as sqlbufix's dirty flag)
    uint16_t reserved;
    SQLB_OBJECT_DESC object; // a copy of the object's descriptor
    SQLB_GLOBALS* globals;   // null: the calling thread's (sqlbInitEDU)
    SQLB_PAGE* page;         // out: the page, valid until the release
    void* frame;             // the cache's own
} SQLB_FIX_REQUEST;

// A direct read or write of whole units between memory and the containers.
typedef struct SQLB_DIRECT_IO_CB {
    SQLB_OBJECT_DESC* object;  // the object (pool-relative addressing: its pool)
    uint32_t addressing;       // SQLB_ADDR_OBJECT (objectUnit) or SQLB_ADDR_POOL (poolUnit)
    uint32_t count;            // units
    uint32_t poolUnit;         // the first unit, pool-relative
    uint32_t objectUnit;       // the first unit, object-relative
    uint32_t unit;             // SQLB_UNIT_PAGES, SQLB_UNIT_SECTORS or SQLB_UNIT_BLOCKS
    void* buffer;              // count units
    SQLB_GLOBALS* globals;     // null: the calling thread's
    uint32_t ioFlags;          // writes: SQLB_IO_WRITE_THROUGH or SQLB_IO_BUFFERED; reads: SQLB_IO_SCAN or any other
    uint32_t done;             // out: the units moved
} SQLB_DIRECT_IO_CB;

// A piece of a gathered direct write: bytes that follow the previous piece's.
typedef struct SQLB_WRITE_PIECE {
    void* buffer;
    uint32_t length;  // bytes
} SQLB_WRITE_PIECE;

// A quiescer of a pool: the quiescing table, its quiesce state and the
// application that quiesced (its handle; 0 when not known: a quiesce from
// before the database opened, which the table file keeps without it).
typedef struct SQLB_QUIESCER {
    uint16_t poolId;
    uint16_t tableId;
    uint32_t state;  // SQLB_POOL_QUIESCED_SHARE, _UPDATE or _EXCLUSIVE
    uint32_t application;
} SQLB_QUIESCER;

// Whether the quiescer may be the application's: its own, or one whose
// application (or the asker) is not known. Another application's quiesce
// of the same table is not.
static inline int sqlbQuiescerOf(const SQLB_QUIESCER* q, uint32_t application) {
    return q->application == 0 || application == 0 || q->application == application;
}

// A pool's state as sqlbGetDatapoolState gives it; the current quiescer
// is the one of the strongest quiesce, the earliest among equals.
typedef struct SQLB_POOL_STATE {
    uint32_t state;
    uint16_t quiescerPool;
    uint16_t quiescerTable;
    uint32_t quiescerCount;
    SQLB_QUIESCER quiescers[SQLB_MAX_QUIESCERS];
    // The table that set load pending or delete pending (0/0: none).
    uint16_t pendingOwnerPool;
    uint16_t pendingOwnerTable;
} SQLB_POOL_STATE;

// An entry of a state request (ten 32-bit words, poolstates.def).
typedef struct SQLB_STATE_ENTRY {
    uint32_t poolId;         // low 16 bits; SQLB_STATE_END_OF_LIST ends the request
    uint32_t clearStates;
    uint32_t setStates;
    uint32_t operation;      // SQLB_STATE_*
    uint32_t reserved[3];
    uint32_t quiescerApplication;  // a quiesce's application handle (0: not known)
    uint32_t quiescerPool;   // high 16 bits
    uint32_t quiescerTable;
} SQLB_STATE_ENTRY;

SQLB_LAYOUT(sizeof(SQLB_STATE_ENTRY) == 40, "a state entry is ten words");

// A pool as the queries give it.
typedef struct SQLB_POOL_INFO {
    uint16_t poolId;
    uint16_t bufferPoolId;
    char name[20];
    uint32_t kind;           // SQLB_POOL_SMS or SQLB_POOL_DMS
    uint32_t pageSize;
    uint32_t extentSize;
    uint32_t prefetchSize;
    uint32_t state;
    uint32_t flags;          // the tracking bits among them
    uint32_t totalPages;     // DMS: the containers' usable pages; SMS: the pages its objects hold
    uint32_t usedPages;      // the high-water mark
    uint32_t containerCount;
} SQLB_POOL_INFO;

// A container of a new pool: an SMS folder or a DMS file of `pages` pages,
// relative to the database folder unless it starts with a separator.
typedef struct SQLB_CONTAINER_DEF {
    char path[204];
    uint32_t pages;
} SQLB_CONTAINER_DEF;

// A new pool.
typedef struct SQLB_POOL_DEF {
    uint16_t poolId;         // SQLB_NO_POOL_ID: the lowest free id
    uint16_t bufferPoolId;   // 0: the first buffer pool of the page size
    char name[20];           // 1 to 18 bytes, unique in the database
    uint32_t kind;           // SQLB_POOL_SMS or SQLB_POOL_DMS
    uint32_t pageSize;       // 2048, 4096, 8192, 16384 or 32768
    uint32_t extentSize;     // 2 to 256 pages; 0: SQLB_DEFAULT_EXTENT
    uint32_t prefetchSize;   // 0: the extent size
    SQLP_LSN lifeLSN;
    uint32_t containerCount; // 1 to SQLB_MAX_CONTAINERS
    SQLB_CONTAINER_DEF containers[SQLB_MAX_CONTAINERS];
} SQLB_POOL_DEF;

// An object's record in its pool's object table.
typedef struct SQLD_OTR {
    uint32_t wordA;
    uint32_t wordB;
    SQLP_LSN objectLSN;
    uint16_t state;
} SQLD_OTR;

// The write-ahead hook: called before a dirty page of the cache is written
// back (eviction, flush, purge), with a copy of the page; the write goes
// ahead only when it answers 0 (the log flushed up to the page's LSN, its
// before image journaled), else the page stays dirty and the caller gets
// the hook's code.
typedef int (*KVT_STORAGE_BEFORE_WRITE)(void* context, uint16_t poolId, uint16_t objectId, uint8_t kind,
                                        uint32_t objectPage, const SQLB_PAGE* page, uint32_t pageSize);

// Counters of a database's page store since it was opened.
typedef struct SQLB_STORAGE_STATS {
    uint64_t directWrites;   // direct writes that went past the system's cache (O_DIRECT)
    uint64_t bufferedWrites; // direct writes through the system's cache
    uint64_t scanReads;      // file reads of backup scans (SQLB_IO_SCAN) through the system's read-ahead
    uint64_t pageReads;      // pages the cache read from disk
    uint64_t pageWrites;     // pages the cache wrote back
    uint64_t evictions;      // pages the cache replaced
    uint64_t syncs;          // file syncs
    uint64_t folderSyncs;    // syncs of SMS container folders for their object files (the pools there now)
    uint64_t poolTableWrites; // writes of pools.tbl
} SQLB_STORAGE_STATS;

// The database. kvtStorageCreate makes an empty pools.tbl and a bufpool.bpf
// of one buffer pool of 4096-byte pages sized by BUFFPAGE in a database
// folder. kvtStorageOpen opens it (one globals per database and process:
// SQLO_FILE_LOCKED while another holds it); a pool table, buffer pool file,
// container or object table that fails its checks refuses the open with its
// code and one diagnostic entry. kvtStorageClose writes every dirty page
// back (through the write-ahead hook), syncs and frees; it answers the
// first failure and frees in any case.
int kvtStorageCreate(const char* databaseFolder);
int kvtStorageOpen(const char* databaseFolder, SQLB_GLOBALS** globals);
int kvtStorageClose(SQLB_GLOBALS* globals);
// Frees the database as a killed process leaves it: no dirty page written,
// nothing synced (a test's crash).
int kvtStorageAbandon(SQLB_GLOBALS* globals);
// Makes a pool and its containers (durably, before the pool table names
// it); `poolId` gets its id. Relative container paths may not climb out of
// the database folder. Drop removes the pool from the table, then its
// containers and objects.
int kvtStorageCreatePool(SQLB_GLOBALS* globals, const SQLB_POOL_DEF* pool, uint16_t* poolId);
int kvtStorageDropPool(SQLB_GLOBALS* globals, uint16_t poolId);
// Adds a buffer pool of `pages` frames (-1: BUFFPAGE) of `pageSize` to
// bufpool.bpf and the database; `id` gets its id.
int kvtStorageCreateBufferPool(SQLB_GLOBALS* globals, const char* name, uint32_t pageSize, int32_t pages,
                               uint16_t* id);
// Removes a buffer pool from bufpool.bpf and the database: SQLB_NO_BUFFER_POOL
// when there is none of the id, SQLB_REQUEST_NOT_VALID while a pool uses it.
int kvtStorageDropBufferPool(SQLB_GLOBALS* globals, uint16_t id);
// Sets the database's write-ahead hook (null: none, every write goes ahead).
void kvtStorageSetBeforeWrite(SQLB_GLOBALS* globals, KVT_STORAGE_BEFORE_WRITE hook, void* context);
// The oldest recovery LSN of the dirty pages of the cache (all ones when
// none is dirty): where a log's recovery must start.
int kvtStorageOldestDirtyLSN(SQLB_GLOBALS* globals, SQLP_LSN* lsn);
// Pages aligned for direct I/O: `count` pages of `pageSize` bytes, zeroed.
int kvtStorageAllocPages(uint32_t count, uint32_t pageSize, SQLB_PAGE** pages);
void kvtStorageFreePages(SQLB_PAGE* pages);
// The tracking bits of a pool's flags word: `clear`, then `set` (both
// within SQLB_TRACK_MASK); `flags` (may be null) gets the bits as they are.
int kvtStorageSetTracking(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t clear, uint32_t set, uint32_t* flags);
// A set of changes of pool definitions written to pools.tbl once: between
// Begin and End the calling thread's changes of the database's pools (the
// backup identities and times, the states, the restore's start and end)
// take effect in memory at once and are written together by End. Sets
// nest (the outermost End writes); a thread has one database's set at a
// time (SQLB_STATE_CONFLICT). A caller ends its set before it does what
// relies on the changes being durable; a reader of pools.tbl through
// sqlbOpenPTF, and the close, write it first. A failed write at End puts
// the set's pools back as pools.tbl holds them and answers its code.
int kvtStorageBeginPoolChanges(SQLB_GLOBALS* globals);
int kvtStorageEndPoolChanges(SQLB_GLOBALS* globals);
// 1 in `direct` when the object's file has a descriptor past the system's
// cache (O_DIRECT), 0 when its file system has none (tmpfs).
int kvtStorageUsesDirectIO(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, int* direct);
int kvtStorageGetStats(SQLB_GLOBALS* globals, SQLB_STORAGE_STATS* stats);

// The calling thread works on this database: fix requests and direct I/O
// without globals, and sqlbFlush, take it. sqlbTermEDU forgets it.
int sqlbInitEDU(SQLB_GLOBALS* globals);
void sqlbTermEDU(void);

// Pools.
int sqlbQryPool(SQLB_GLOBALS* globals, uint16_t poolId, SQLB_POOL_INFO* info);
// The pool's prefetch size in pages alone: unlike sqlbQryPool it counts no
// pages of the pool's objects (a scan's open asks it).
int kvtStoragePoolPrefetchSize(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t* pages);
// Every pool in id order; `count` gets their number, at most `capacity` are written.
int sqlbQryPools(SQLB_GLOBALS* globals, SQLB_POOL_INFO* pools, uint32_t capacity, uint32_t* count);
// The name into `name` (19 bytes: at most 18 characters and a zero).
int sqlbGetPoolName(uint16_t poolId, char* name, SQLB_GLOBALS* globals);
int sqlbGetPoolLifeLSN(SQLB_GLOBALS* globals, uint16_t poolId, SQLP_LSN* lsn);
int sqlbGetPoolRecoveryLSN(SQLB_GLOBALS* globals, uint16_t poolId, SQLP_LSN* lsn);
int sqlbSetPoolRecoveryLSN(SQLB_GLOBALS* globals, uint16_t poolId, const SQLP_LSN* lsn);
// The states of `count` pools into `states`.
int sqlbGetDatapoolState(SQLB_GLOBALS* globals, const uint16_t* poolIds, uint32_t count, SQLB_POOL_STATE* states);
// Tests and sets the states of the entries (at most `count`, up to the
// entry of id SQLB_STATE_END_OF_LIST), all or nothing: SQLB_STATE_CONFLICT,
// SQLB_TOO_MANY_QUIESCERS, SQLB_STATE_REQUEST_NOT_VALID or
// SQLB_POOL_NOT_FOUND leave every pool as it was. The new states are
// durable when the call returns.
int sqlbTestSetDatapoolState(SQLB_GLOBALS* globals, const SQLB_STATE_ENTRY* entries, uint32_t count);
// 0 when the pool may be accessed so (SQLB_ACCESS_READ or _WRITE), else
// the access code of its state (poolstates.def) or SQLB_POOL_NOT_FOUND.
int sqlbIsAllowed(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t access);
// The table-space latch of a pool, in `mode` (a mode of sqloltchInternal,
// sqlolatch.h; its code for a conflict or a bad mode): the utilities that read a pool's states
// and act on them hold it, taking the latches of a list in its order. No
// call of the page store takes it, so its holder may make any of them; a
// drop of the pool waits until it is free. SQLB_POOL_NOT_FOUND when the
// pool is not there (or went while the latch was awaited).
int sqlbLatchPool(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t mode);
int sqlbUnlatchPool(SQLB_GLOBALS* globals, uint16_t poolId);
// The pool's object map (SQLB_OBJECT_MAP_SIZE bytes): the bit of every
// object id that holds an object, copied under the pool's latch.
int sqlbGetObjectMap(SQLB_GLOBALS* globals, uint16_t poolId, uint8_t* map);
// DMS: the pages up to the end of the highest extent in use; SMS: the
// largest object's pages.
int sqlbHighWaterMark(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t* pages);

// Objects: the descriptor names pool, object id and kind. Create answers
// SQLO_FILE_EXISTED when the object is there already (and changes
// nothing); `units` pages are made at once. Setup fills the cached pool
// type, page size, extent size and key.
int sqlbCreateObject(SQLB_OBJECT_DESC* object, uint32_t units, SQLB_GLOBALS* globals);
int sqlbSetupObjDesc(SQLB_OBJECT_DESC* object, SQLB_GLOBALS* globals);
// The object's size in units of `unitBytes` (its page size, 512, 1024),
// rounded up; SQLO_NOT_FOUND when it does not exist.
int sqlbGetObjSize(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t unitBytes, uint32_t* size);
// Cuts the object to `pages` pages: the cache's pages past them dropped,
// the file cut (SMS) or the extents past them freed (DMS, with
// SQLB_TRUNCATE_RELEASE).
int sqlbTruncateObject(SQLB_OBJECT_DESC* object, uint32_t pages, SQLB_GLOBALS* globals, uint32_t option);
int sqlbSMSTruncateObject(SQLB_OBJECT_DESC* object, uint32_t pages, SQLB_GLOBALS* globals);
int sqlbDMSTruncateObject(SQLB_OBJECT_DESC* object, uint32_t pages, SQLB_GLOBALS* globals);
// Deletes the object (its file, or its extents and its entry), its cached
// pages dropped unwritten.
int sqlbDMSDeleteObject(SQLB_OBJECT_DESC* object, SQLB_GLOBALS* globals);
// The pool page of an object page; in a DMS pool the extent is allocated
// when the object has none there yet (the object grows by whole extents),
// SQLD_MAX_PAGE_REACHED past SQLB_MAX_POOL_PAGE. A page buffer given gets
// both page numbers in its header.
int sqlbLoadGetExtent(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t objectPage,
                      uint32_t* poolPage, SQLB_PAGE* page);
// The same without allocating: SQLO_END_OF_FILE past the object's extents.
int sqlbDMSMapObj2Pool(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t objectPage,
                       uint32_t* poolPage);

// Versions of an object for shadow objects: an entry pairs an original
// with its shadow (the globals keep it until the switch). The switch of an
// SMS pair renames the shadow's file over the original's (two renames,
// the old file kept until the new one is in place); of a DMS pair swaps
// their extent lists in the object table. Either way a crash leaves the
// object as before or as after.
typedef struct SQLB_VERSION_ENTRY SQLB_VERSION_ENTRY;
int sqlbCreateVersionEntry(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* original, const SQLB_OBJECT_DESC* shadow);
int sqlbLookUpVersionEntry(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* shadow, SQLB_VERSION_ENTRY** entry);
int sqlbSwitchVersion(SQLB_GLOBALS* globals, SQLB_VERSION_ENTRY* entry);

// File tokens: an object id of the pool, held for a shadow object and kept
// in the pool table, so that a crash leaks none (a token without an object
// is taken back at the next open).
int sqlbGenFileToken(SQLB_GLOBALS* globals, uint16_t poolId, uint16_t* token);
int sqlbReleaseFileToken(SQLB_GLOBALS* globals, uint16_t token, uint16_t poolId);

// The object table's record of the descriptor's object (SQLD_OTR_OBJECT,
// SQLD_OTR_CURRENT): SQLB_POOL_NOT_DEFINED, SQLD_TABLE_NOT_FOUND (no object
// of the table in the pool), SQLD_RECORD_NOT_FOUND (none of that kind).
// The update (SQLD_OTR_UPDATE_ALL) is durable when it returns.
int sqldoftc(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, SQLD_OTR* record, uint32_t part, uint32_t mode);
int sqldoupd(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, const SQLD_OTR* record, uint32_t what);

// Pages. sqlbpini formats an empty page of the object: header length,
// body length, both page numbers, the object's life LSN; the body zero.
int sqlbpini(SQLB_PAGE* page, const SQLB_OBJECT_DESC* object, uint32_t objectPage, uint32_t poolPage);
// Stamps (or clears) the page's checksum word: CRC-32C of the page with
// the word zero and bit 0x20 of byte 22 masked. Only that word changes.
void sqlbSetChkSum(SQLB_PAGE* page, uint32_t pageSize);
void sqlbUnSetChkSum(SQLB_PAGE* page, uint32_t pageSize);
// The pool table's checksum: CRC-32C of `length` bytes.
uint32_t sqlbCheckSum(const void* data, uint32_t length);
// 0 or SQLB_BAD_CHECKSUM for a page read from disk (the flags word is taken
// and has no effect).
int sqlbcres(const SQLB_PAGE* page, const SQLB_OBJECT_DESC* object, uint32_t flags, SQLB_GLOBALS* globals);
// Checks the page's number (pool-relative in a DMS pool, object-relative in
// an SMS pool) against `pageNumber`, and with SQLB_VERIFY_PAGE its
// checksum: 0, SQLB_BAD_PAGE or SQLB_BAD_CHECKSUM; `result` (may be null)
// gets the page's own number.
int sqlb_verify_page(const SQLB_PAGE* page, const SQLB_OBJECT_DESC* object, uint32_t pageNumber,
                     uint32_t verifyOption, SQLB_GLOBALS* globals, uint32_t* result);

// The page cache. A fix answers SQLB_POOL_FULL when every frame is fixed,
// SQLO_END_OF_FILE for a page past the object's end (without
// SQLB_FIX_NEW_OK), the checks' codes for a page that fails them. The
// release's dirty flag (or the request's modified byte) marks the page
// changed; it is written back before its frame is reused.
int sqlbfix(SQLB_FIX_REQUEST* request);
int sqlbufix(SQLB_FIX_REQUEST* request, uint32_t dirty, uint32_t release);
// A fixed page's mark that a fixer checked its structure since it was
// read from disk (1) or not (0); the fixer that checked it sets it.
int kvtStoragePageChecked(const SQLB_FIX_REQUEST* request);
void kvtStorageMarkPageChecked(const SQLB_FIX_REQUEST* request);
// 1 when the fixed page is changed in the cache and not yet written back.
int kvtStoragePageDirty(const SQLB_FIX_REQUEST* request);
// Reads ahead of a sequential reader: the object's pages first to
// first + count - 1 that the cache lacks come into it in as few reads as
// their files allow, into frames that hold no fixed or changed page (at
// most a quarter of the buffer pool; nothing is written back for them). A
// page that does not come sound is left to its fix, which reads and
// reports it. The option (SQLB_PREFETCH_*) reads them before the answer or
// on the database's read-ahead thread. 0, or SQLB_REQUEST_NOT_VALID,
// SQLB_POOL_NOT_FOUND.
int kvtStoragePrefetch(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t first, uint32_t count,
                       uint32_t option);
// The frames of the buffer pool the pool's pages go through (what a reader
// that means to read ahead a whole object checks it against). 0, or
// SQLB_REQUEST_NOT_VALID, SQLB_POOL_NOT_FOUND.
int kvtStoragePoolCacheFrames(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t* frames);
// Writes the object's dirty pages and syncs its file. The flushes and
// purges latch the pages they write: a thread releases its own fixes of
// them first.
int sqlbFlushObject(const SQLB_OBJECT_DESC* object, uint32_t option, SQLB_GLOBALS* globals);
// Drops the object's pages from the cache, writing dirty ones first
// unless the option has SQLB_PURGE_DISCARD; waits for fixed ones.
int sqlbPurgeObject(const SQLB_OBJECT_DESC* object, uint32_t option, SQLB_GLOBALS* globals);
// The same for the pages first to last (SQLB_ADDR_OBJECT or SQLB_ADDR_POOL).
int sqlbPurgeAllPagesInRange(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t first, uint32_t last,
                             uint32_t addressing, uint32_t option);
int sqlbFlushPool(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t option);
// Writes the dirty pages of the objects and of the whole pools given and
// syncs all their files together: syncs issued at once overlap in the
// device's queue, where one after another each waits for its own. Every
// entry is flushed and synced; answers the first failure met
// (SQLB_POOL_NOT_FOUND for a pool that is gone).
int kvtStorageFlushTogether(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* objects, uint32_t objectCount,
                            const uint16_t* pools, uint32_t poolCount);
int sqlbPurgePool(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t option);
// The dirty pages of the pool whose LSN is not above `lsn` (all ones: all),
// written and synced, on the calling thread's database.
int sqlbFlush(const SQLP_LSN* lsn, uint32_t mode, uint16_t poolId);

// Direct I/O. A write of a page that the cache holds changed (or latched
// for a change) is refused with SQLB_DIRTY_PAGE_CACHED and a diagnostic
// entry, and writes nothing; a clean cached copy is dropped. A read past
// the object's end answers SQLO_END_OF_FILE (what lay before it is read,
// `done` counts it), of a missing object SQLO_NOT_FOUND. Write-through
// writes are durable after sqlbFlushObject; buffered ones (SQLB_IO_BUFFERED)
// after sqlbDoingBufferedWriteObj and sqldCompleteAsyncWrite.
int sqlbDirectWrite(SQLB_DIRECT_IO_CB* request);
// sqlbDirectWrite of the request's units from `count` pieces in place, one
// after another (their lengths add up to the units; `buffer` is set to the
// first piece): past the system's cache when every piece is 4 KB-aligned.
int sqlbDirectWriteGather(SQLB_DIRECT_IO_CB* request, const SQLB_WRITE_PIECE* pieces, uint32_t count);
int sqlbDirectRead(SQLB_DIRECT_IO_CB* request);
// Hands the object's buffered writes to the agent and starts their write;
// sqldCompleteAsyncWrite (agent, transaction, 1) syncs every file the
// agent was handed and answers the first failure.
int sqlbDoingBufferedWriteObj(struct sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* object);
int sqldCompleteAsyncWrite(struct sqle_agent_privatecb* agent, void* transaction, int wait);

// The trace: flag word SQLB_TRACE_WORD, function ids (SQLB_TRACE_WORD << 16) | n.
#define SQLB_TRACE_WORD 2
#define SQLB_TRACE_FIX 1u
#define SQLB_TRACE_UNFIX 2u
#define SQLB_TRACE_DIRECT_WRITE 3u
#define SQLB_TRACE_FLUSH 4u
#define SQLB_TRACE_DIRECT_READ 5u

// The container query of the administration interface (libkvtapp.so), on
// the database of the calling thread's current CLI connection (-1024
// without one): the containers of table space `tableSpaceId` as
// *containerCount records of SQLB_CONTAINER_RECORD_SIZE bytes
// (tables/containerrecords.def) in one block that sqlefmem_api frees (none
// for a table space without containers); -1007 for an id that no table
// space has. Answers the sqlca's SQLCODE.
#define SQLB_CONTAINER_RECORD_SIZE 292
struct sqlca;
int sqlbtcq(struct sqlca* ca, uint32_t tableSpaceId, uint32_t* containerCount, void** containers);

// ---------------------------------------------------------------------------
// Services of backup and restore (storage/backupstate.cpp, pooltablefile.cpp,
// backupio.cpp, poolrestore.cpp); tables/backupservices.def lists them with
// their callers' arguments.

// The backup identities of a pool, kept in its block of pools.tbl (the
// times at +1148 and +1152, the positions beside them): the position
// (6 bytes) and the time of its last full backup, and of its last backup of
// any kind. The sets write the pool table before they answer.
int sqlbGetFullBackupID(SQLB_GLOBALS* globals, uint16_t poolId, SQLP_LSN* position, uint32_t* time);
int sqlbGetLastBackupID(SQLB_GLOBALS* globals, uint16_t poolId, SQLP_LSN* position, uint32_t* time);
int sqlbSetFullBackupID(SQLB_GLOBALS* globals, uint16_t poolId, const SQLP_LSN* position, uint32_t time);
int sqlbSetLastBackupID(SQLB_GLOBALS* globals, uint16_t poolId, const SQLP_LSN* position, uint32_t time);
// The pool's backup position (the log position its backup read it from)
// and the backup counter: a backup stores its position, and counts itself.
int sqlbGetPoolBackupLSN(SQLB_GLOBALS* globals, uint16_t poolId, SQLP_LSN* position, uint32_t* count);
int sqlbSetPoolBackupLSN(SQLB_GLOBALS* globals, uint16_t poolId, const SQLP_LSN* position, uint32_t count);
// The time of the pool's last backup and its mode (SQLB_BACKUP_ONLINE or
// SQLB_BACKUP_OFFLINE).
int sqlbSetPoolBackupTimes(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t time, uint32_t mode);
// The log position at the pool's last backup and three values kept with
// it (-1: none).
int sqlbSetPoolsLogAtBkp(SQLB_GLOBALS* globals, uint16_t poolId, const SQLP_LSN* position, int32_t first,
                         int32_t second, int32_t third);
// The tracking bits (flags & SQLB_TRACK_MASK) for a backup: 256 a full
// backup begins (they become 0x100), 512 an incremental or delta one
// (0x200), 0 a full one ended (0), 128 an incremental one ended (0x80:
// changed since the last full backup only). Every page write sets 0x40,
// also while a backup runs, so the next backup sees the change. Another
// value: SQLB_REQUEST_NOT_VALID.
int sqlbSetTbspaceFlagsForBackup(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t value);
// The pool's state word (poolstates.def), as the restore's messages show it.
int sqlbGetPoolState(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t* state);

// A pool's figures for a backup's size estimate.
typedef struct SQLB_POOL_STATS {
    uint32_t usedPages;    // pages its objects hold (DMS: extents in use, in pages)
    uint32_t highWater;    // sqlbHighWaterMark
    uint32_t totalPages;   // pages its containers hold
    uint32_t usablePages;  // DMS: pages past the tag and object table extents; SMS: as used
    uint32_t freePages;    // usable less used
} SQLB_POOL_STATS;
int sqlbGetPoolStats(SQLB_GLOBALS* globals, uint16_t poolId, SQLB_POOL_STATS* stats);
// Writes the pool's block (its definition as it stands) durably.
int sqlbWritePool(SQLB_GLOBALS* globals, uint16_t poolId);
// A backup's quiesce of a pool's objects that are being made or dropped:
// the page store makes and drops objects whole under the pool's latch, so
// there are none to wait for; the pool must exist.
int sqlbAcquirePhantomQuiesce(SQLB_GLOBALS* globals, uint16_t poolId);
// There is no rebalancer: containers are never added to a pool in use, so
// the state is never 1 (running), every command (2 pause, 8 resume, 16
// restore) answers 0 for a pool that exists, and destroying the
// database's rebalancers has nothing to do.
int sqlbTriggerRebalancer(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t command);
int sqlbGetRebalancerState(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t* state);
int sqlbDestroyRebalancers(SQLB_GLOBALS* globals);
// The end of a restore that does not roll forward clears the pools'
// skip-container flag: the page store never skips a container (a pool
// opens with all of its containers or not at all), so there is none to
// clear; the database must be open.
int sqlbUnsetPoolSkipContainerFlag(SQLB_GLOBALS* globals);
// The buffer pool services quiesced while the end of a restore closes and
// replaces the log: the page store has no writer of its own (a changed page
// goes back at a flush, or when a fix needs its frame), and the restore
// holds its database alone, so the quiesce writes every changed page of
// every pool back (synced; the first failure, after trying all), leaving
// none to be written while the log is away; the unquiesce has nothing to
// resume.
int sqlbQuiesceBPS(SQLB_GLOBALS* globals);
int sqlbUnquiesceBPS(SQLB_GLOBALS* globals);

// The pool table pools.tbl read as blocks: the open takes the file as it
// stands (it is only ever replaced whole, so the open file is one version
// however long the reads take); sqlb_counts gives the highest pool id it
// holds (one SQLB_POOL_BLOCK_SIZE block per id from 0); the reads give its
// bytes unchanged (SQLO_END_OF_FILE past its end).
typedef struct SQLB_PTF_HANDLE SQLB_PTF_HANDLE;
int sqlbOpenPTF(uint32_t mode, uint32_t flags, SQLB_GLOBALS* globals, SQLB_PTF_HANDLE** handle);
int sqlb_counts(SQLB_PTF_HANDLE* handle, uint32_t* highestPoolId);
int sqlbReadPoolAsBlk(SQLB_PTF_HANDLE* handle, uint64_t offset, uint32_t length, void* buffer);
int sqlbClosePTF(SQLB_PTF_HANDLE* handle);
// The buffer pool file bufpool.bpf of a database folder read or written as
// blocks. Mode SQLB_BPF_WRITE opens it for writing: the pieces go into a
// new file that replaces the old one (synced, with its folder) only at the
// close, and only when the new bytes hold a sound buffer pool file
// (SQLB_POOL_TABLE_NOT_VALID otherwise: the old file stays). The kind
// (1 or 2) is taken as given. A read gives the bytes on disk unchanged.
typedef struct SQLB_BPF_HANDLE SQLB_BPF_HANDLE;
int sqlbOpenBPF(uint32_t mode, uint32_t kind, const char* databaseFolder, SQLB_BPF_HANDLE** handle);
int sqlbGetBPFSize(SQLB_BPF_HANDLE* handle, uint32_t* size);
int sqlbReadBPFAsBlk(SQLB_BPF_HANDLE* handle, uint32_t offset, uint32_t length, void* buffer);
int sqlbWriteBPFAsBlk(SQLB_BPF_HANDLE* handle, uint32_t offset, uint32_t length, const void* buffer);
int sqlbCloseBPF(SQLB_BPF_HANDLE* handle);

// A backup's reads and a restore's writes. sqlbpfParallelDirectIO runs one
// request on the calling thread: mode SQLB_PIO_READ as sqlbDirectRead,
// SQLB_PIO_WRITE as sqlbDirectWrite (the handle and the two values are
// taken). sqlbDirectReadBlock reads `pages` pool pages of a DMS pool from
// `firstPage` into `buffer` (the descriptor names the pool); `firstRead`
// and `pagesRead` get what was read, fewer pages at the pool's end.
int sqlbpfParallelDirectIO(void* handle, uint32_t mode, SQLB_DIRECT_IO_CB* request, uint32_t first, uint32_t second);
int sqlbDirectReadBlock(SQLB_OBJECT_DESC* object, uint32_t firstPage, uint32_t pages, void* buffer, void* handle,
                        uint32_t* firstRead, uint32_t* pagesRead, SQLB_GLOBALS* globals);
// The extents of a DMS pool that long-field and LOB objects (kinds 2, 3, 4)
// own: one bit per extent up to the high-water mark, the most significant
// bit of a byte first. `map` gets a block of sqlogmblk (freed with
// sqlofmblkEx), `length` its bytes; an SMS pool has none (null, 0).
int sqlbMapLongObjectExtents(SQLB_GLOBALS* globals, uint16_t poolId, uint8_t** map, uint32_t* length);
// The agent's table-space file handles: the page store keeps its files with
// the pools, none per agent, so nothing is left open by an agent (0).
int sqlbCloseAllFiles(struct sqle_agent_privatecb* agent);
int sqlbpfCloseFileHandles(struct sqle_agent_privatecb* agent);

// A restore of pool definitions from an image's pool table, one at a time
// per database: opened (the online flag, SQLB_RESTORE_TABLESPACE or
// SQLB_RESTORE_DATABASE, whether missing containers are tolerated, whether
// a roll-forward follows, a value of the caller's), then one block per
// position, then closed (success, the blocks handed). A block is outside
// input: its checksum, its id (the position), its name and its container
// paths (under the database folder) are checked, and one that fails
// answers SQLB_POOL_TABLE_NOT_VALID with nothing written. A sound block of
// an empty id is passed over. Otherwise the pool takes the block's
// definition (a backup's BACKUP_IN_PROGRESS left out), its missing
// containers are made (SMS folders, DMS files of their recorded size) and
// the pool table written; a container that cannot be made answers
// SQLB_CONTAINERS_NOT_AVAILABLE with nothing written (the caller may
// tolerate it and go on with the other pools).
int sqlbOpenPoolRestore(SQLB_GLOBALS* globals, uint32_t online, uint32_t mode, uint32_t tolerate,
                        uint32_t rollForward, uint32_t value);
int sqlbRestorePoolDef(SQLB_GLOBALS* globals, uint32_t position, const void* block, uint32_t length);
int sqlbClosePoolRestore(SQLB_GLOBALS* globals, uint32_t success, uint32_t blocks);
// The data of a pool's restore: the start (mode 0 or 1) sets
// RESTORE_IN_PROGRESS and lets writes reach every page of its containers
// (a DMS pool's tags and object table among them); the end clears it for
// each pool of the list, reads the restored object table back and writes
// the pool table (the value is taken).
int sqlbStartPoolRestore(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t mode);
int sqlbEndPoolRestore(SQLB_GLOBALS* globals, const uint16_t* poolIds, uint32_t count, uint32_t value);

#undef SQLB_LAYOUT
#ifdef __cplusplus
}  // extern "C"
#endif
