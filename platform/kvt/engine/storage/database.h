// SQLB_GLOBALS: one database's page store. Its pools (definitions from
// pools.tbl and the stores of their containers), its buffer pools (from
// bufpool.bpf) with their caches, the write-ahead hook, the versions of
// shadow objects and the counters. The pool definitions change under the
// table's mutex, which also writes pools.tbl whole through the safe
// writer; a pool's latch comes before it where both are taken.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "bufferpoolfile.h"
#include "pagecache.h"
#include "poolcaches.h"
#include "pooldef.h"
#include "poolstore.h"
#include "sqlb.h"
#include "sqlofile.h"

namespace kvt::storage {

struct Pool {
    explicit Pool(const PoolDef& d)
        : id(d.id), kind(d.kind), pageSize(d.pageSize), extentSize(d.extentSize), def(d), written(d) {}
    // What never changes, read without the table mutex.
    const uint16_t id;
    const uint16_t kind;
    const uint32_t pageSize;
    const uint32_t extentSize;
    PoolDef def;  // under the database's table mutex
    // Under the table mutex: the definition as pools.tbl holds it (a set of
    // changes whose one write fails puts `def` back to it).
    PoolDef written;
    std::unique_ptr<PoolStore> store;
    PageCache* cache = nullptr;
    SQLO_LATCH latch{};  // the pool's: its file tokens
    SQLO_LATCH tableSpaceLatch{};  // the utilities' (sqlbLatchPool); the drop takes it
    std::atomic<bool> pageWritten{false};  // the tracking bit SQLB_TRACK_PAGE_WRITTEN is on
};

}  // namespace kvt::storage

namespace kvt::storage {

// The read-ahead thread of a database: the background requests of
// kvtStoragePrefetch, read in their order. Started by the first request,
// stopped (the requests not begun dropped) by the close.
class ReadAheadThread {
public:
    ~ReadAheadThread() { stop(); }
    void request(PageCache& cache, const PageKey& first, uint32_t count);
    void stop();

private:
    struct Request {
        PageCache* cache;
        PageKey first;
        uint32_t count;
        uint64_t purges;  // the cache's when asked
    };
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Request> requests_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kvt::storage

struct SQLB_VERSION_ENTRY {
    SQLB_OBJECT_DESC original;
    SQLB_OBJECT_DESC shadow;
};

struct SQLB_GLOBALS : kvt::storage::PageIO {
    std::string folder;
    SQLO_FHANDLE lock = -1;

    std::mutex tableMutex;
    bool tableUnwritten = false;  // under the table mutex: a set of changes is not in pools.tbl yet
    std::shared_mutex poolsMutex;  // the pools' places: exclusive to create or drop one
    std::vector<std::shared_ptr<kvt::storage::Pool>> pools;  // by id
    kvt::storage::PoolCaches poolCaches;  // each pool's cache by id, set with its place in `pools`

    std::mutex bufferPoolsMutex;  // the buffer pools' list: a new one may come while pages move
    std::vector<kvt::storage::BufferPoolDef> bufferPools;
    std::vector<std::unique_ptr<kvt::storage::PageCache>> caches;  // one per buffer pool
    // The caches of dropped buffer pools: a flush that took the list before
    // the drop may still hold one; they go with the database.
    std::vector<std::unique_ptr<kvt::storage::PageCache>> droppedCaches;

    std::mutex hookMutex;
    KVT_STORAGE_BEFORE_WRITE hook = nullptr;
    void* hookContext = nullptr;

    std::mutex versionsMutex;
    std::list<SQLB_VERSION_ENTRY> versions;

    std::atomic<uint64_t> directWrites{0}, bufferedWrites{0}, scanReads{0}, syncs{0}, poolTableWrites{0};

    kvt::storage::ReadAheadThread readAhead;

    int readPage(const kvt::storage::PageKey& key, uint32_t option, uint32_t poolPage, uint8_t* data) override;
    int writePages(const kvt::storage::PageKey& first, uint32_t count, uint8_t* data, uint32_t& written) override;
    int writeBatch(const kvt::storage::WriteRun* runs, uint32_t count, uint32_t pageSize, uint8_t* data, uint32_t* written) override;
    void readPages(const kvt::storage::PageKey& first, uint32_t count, uint8_t* const* data, bool* sound) override;
};

namespace kvt::storage {

// The globals a call names, else the calling thread's (sqlbInitEDU).
SQLB_GLOBALS* globalsOf(SQLB_GLOBALS* given);
// The pool, or none (SQLB_POOL_NOT_FOUND for the caller to answer).
std::shared_ptr<Pool> poolOf(SQLB_GLOBALS* db, uint16_t id);
std::vector<std::shared_ptr<Pool>> poolsOf(SQLB_GLOBALS* db);
// Writes pools.tbl from the definitions; the caller holds the table mutex.
int savePoolTable(SQLB_GLOBALS* db);
// Changes a pool's definition under the table mutex and writes the table:
// `change` answers 0 or a refusal; a refusal or a failed write leaves the
// definition as it was. Inside the calling thread's set of changes of the
// database (kvtStorageBeginPoolChanges) the write waits for the set's end,
// unless `deferrable` is false.
int changePool(SQLB_GLOBALS* db, Pool& pool, const std::function<int(PoolDef&)>& change, bool deferrable = true);
// After definitions were changed in memory under the table mutex: the
// table written (a failure answered for the caller to put them back), or,
// inside the calling thread's set of changes of the database, the pools
// noted for the set's one write and 0.
int commitPoolChanges(SQLB_GLOBALS* db, const std::vector<Pool*>& changed, bool deferrable = true);
// Marks a page write of the pool in its tracking bits (written once).
int notePageWrite(SQLB_GLOBALS* db, Pool& pool);
// Moves the bytes [start, start + length) between `buffer` and the pages
// that `runs` hold, the first of which is byte `base` of its object (or
// pool). Writes go past the system's cache where `allowDirect` and the
// transfer allow (counted), each followed by the kill point
// "storage.write"; reads of a backup's sequential scan (`scan`) stream
// through the system's read-ahead (DataFile::readStreaming, counted), every
// other read takes the plain path. `moved` counts the bytes moved, fewer
// for a read that met the end of a file.
int transferRuns(SQLB_GLOBALS* db, const std::vector<Run>& runs, uint32_t pageSize, uint64_t base, uint64_t start,
                 uint64_t length, uint8_t* buffer, bool write, bool allowDirect, bool scan, uint64_t& moved);
// The cache's selections: an object's pages, a pool's, and the pool pages
// first to last (in a DMS pool those of each extent's owner, in an SMS pool
// the object's own pages of those numbers).
PageSelection objectSelection(const Pool& pool, const SQLB_OBJECT_DESC& object);
PageSelection poolSelection(const Pool& pool);
std::vector<PageSelection> poolRangeSelections(Pool& pool, const SQLB_OBJECT_DESC& object, uint32_t first,
                                               uint32_t last);

// The caches of the database's buffer pools, at this moment.
std::vector<PageCache*> cachesOf(SQLB_GLOBALS* db);

// Drops the buffered writes of a database that closes (its close syncs them).
void forgetBufferedWrites(SQLB_GLOBALS* db);

inline ObjectKey keyOf(const SQLB_OBJECT_DESC& d) { return {d.objectId, static_cast<uint8_t>(d.kind & SQLB_OBJ_KIND_MASK)}; }

}  // namespace kvt::storage
