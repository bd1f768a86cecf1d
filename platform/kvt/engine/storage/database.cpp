// A database's page store: opening and closing it, its pools' making and
// dropping, and the cache's reads and writes of pages.
#include "database.h"

#include <algorithm>
#include <cstring>

#include "cfgfile.h"
#include "instlayout.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "latchhold.h"
#include "pageformat.h"
#include "records.h"
#include "safewriter.h"
#include "sqlomem.h"
#include "storagelog.h"

namespace kvt::storage {

namespace {

constexpr const char* kLockFile = "storage.lck";
constexpr size_t kPoolTableLimit = size_t(1024) * SQLB_POOL_BLOCK_SIZE;
constexpr size_t kBufferPoolFileLimit = 65536;

// What globalsOf falls back to when a call names no database. Closing or abandoning a database
// clears it only on the thread that does so, so other attached threads must call sqlbTermEDU
// before the database is deleted.
thread_local SQLB_GLOBALS* t_globals = nullptr;

// The calling thread's set of pool changes (kvtStorageBeginPoolChanges):
// its database, its depth and the pools it changed.
struct PoolChangeSet {
    SQLB_GLOBALS* db = nullptr;
    int depth = 0;
    // Shared ownership keeps a changed pool alive until the set ends, even if it is dropped
    // meanwhile, so its definition can still be put back.
    std::vector<std::shared_ptr<Pool>> pools;
};
thread_local PoolChangeSet t_poolChanges;

std::string fileOf(const SQLB_GLOBALS* db, const char* name) { return db->folder + "/" + name; }

// BUFFPAGE of the database's db.cfg (its default without a readable one).
uint32_t buffPage(const std::string& folder) {
    using namespace kvt::inst;
    ConfigBlock block(ConfigScope::Database);
    // After a failed read the block is made anew, so that nothing of a partly read file stays in
    // it.
    if (readConfig(folder + "/" + kDbCfgFile, ConfigScope::Database, block) != 0) block = ConfigBlock(ConfigScope::Database);
    int32_t pages = 0;
    block.getBinary(SQLF_DBTN_BUFFPAGE, &pages, sizeof pages);
    return pages > 0 ? static_cast<uint32_t>(pages) : 1;
}

// The cache of a buffer pool: its frames, -1 of them BUFFPAGE of db.cfg.
int addCache(SQLB_GLOBALS* db, const BufferPoolDef& bp) {
    // BUFFPAGE is not bound by the rules of the buffer pool file, so it is capped here: 2000000
    // gives 1048576 frames. The file keeps its -1, so a changed BUFFPAGE takes effect at the next
    // open.
    const uint32_t frames = std::min(bp.pages == -1 ? buffPage(db->folder) : static_cast<uint32_t>(bp.pages), uint32_t(kMaxBufferPoolFrames));
    auto cache = std::make_unique<PageCache>(bp.pageSize, frames, *db);
    if (int rc = cache->init()) return rc;
    // caches[i] serves bufferPools[i], and cacheFor relies on the two lists running in step.
    // Whoever adds to or removes from one must do the same to the other under bufferPoolsMutex.
    db->caches.push_back(std::move(cache));
    return 0;
}

int readBufferPools(SQLB_GLOBALS* db) {
    std::string content, why;
    const std::string path = fileOf(db, kvt::inst::kBufferPoolFile);
    int rc = kvt::readSmallFile(path.c_str(), kBufferPoolFileLimit, content);
    if (rc == 0)
        rc = decodeBufferPools(reinterpret_cast<const uint8_t*>(content.data()), content.size(), db->bufferPools, why);
    else
        why = "it cannot be read";
    if (rc) logFailure(kLogOpen, 1, "the buffer pool file " + path + " is refused: " + why, rc);
    if (rc) return rc;
    for (const BufferPoolDef& bp : db->bufferPools)
        if (int rc = addCache(db, bp)) return rc;
    return 0;
}

// Id and page size must both match; otherwise the pool has no cache, which openPools and
// definitionOf turn into SQLB_NO_BUFFER_POOL. The pointer may be used after the lock is gone,
// because dropping a buffer pool moves its cache to droppedCaches instead of freeing it.
PageCache* cacheFor(SQLB_GLOBALS* db, uint16_t bufferPool, uint32_t pageSize) {
    std::lock_guard<std::mutex> lock(db->bufferPoolsMutex);
    for (size_t i = 0; i < db->bufferPools.size(); ++i)
        if (db->bufferPools[i].id == bufferPool && db->bufferPools[i].pageSize == pageSize) return db->caches[i].get();
    return nullptr;
}

// The id of the first buffer pool of the page size (0: none).
uint16_t bufferPoolOf(SQLB_GLOBALS* db, uint32_t pageSize) {
    std::lock_guard<std::mutex> lock(db->bufferPoolsMutex);
    for (const BufferPoolDef& bp : db->bufferPools)
        if (bp.pageSize == pageSize) return bp.id;
    return 0;
}

int readPoolTable(SQLB_GLOBALS* db, std::vector<std::optional<PoolDef>>& defs) {
    std::string content, why;
    const std::string path = fileOf(db, kvt::inst::kPoolsTableFile);
    int rc = kvt::readSmallFile(path.c_str(), kPoolTableLimit, content);
    if (rc == 0)
        rc = decodePoolTable(reinterpret_cast<const uint8_t*>(content.data()), content.size(), defs, why);
    else
        why = "it cannot be read";
    if (rc) logFailure(kLogOpen, 2, "the pool table " + path + " is refused: " + why, rc);
    return rc;
}

// Takes back the file tokens that name no object: given out before a crash
// that came before their shadow objects were made.
int reclaimTokens(SQLB_GLOBALS* db, Pool& pool) {
    std::vector<uint16_t> kept;
    for (uint16_t t : pool.def.tokens)
        if (pool.store->holdsObject(t)) kept.push_back(t);
    // Tokens are only left out of the copy, never added, so equal sizes mean that nothing changed
    // and the table need not be written.
    if (kept.size() == pool.def.tokens.size()) return 0;
    return changePool(db, pool, [&](PoolDef& d) {
        d.tokens = kept;
        return 0;
    });
}

// No backup outlives the process that ran it: BACKUP_IN_PROGRESS left by
// one that ended without its clean-up goes at the open, named in one
// diagnostic entry. The restore states stay: they mark half-restored pools.
int endBackups(SQLB_GLOBALS* db) {
    std::string found;
    for (const auto& pool : db->pools) {
        if (!pool || !(pool->def.state & SQLB_POOL_BACKUP_IN_PROGRESS)) continue;
        if (int rc = changePool(db, *pool, [](PoolDef& d) {
                d.state &= ~uint32_t(SQLB_POOL_BACKUP_IN_PROGRESS);
                return 0;
            }))
            return rc;
        found += (found.empty() ? "" : ", ") + std::to_string(pool->id);
    }
    if (!found.empty())
        logFailure(kLogOpen, 4, "BACKUP_IN_PROGRESS of a backup that ended without its clean-up is cleared on pools " + found, 0);
    return 0;
}

// A free id takes a null entry, so a pool's place in db->pools is its id, and poolCaches uses the
// same numbers. Tokens and backup states are put right only after the loop: changePool writes the
// whole table from db->pools, and a write with half of the pools read would lose the rest.
int openPools(SQLB_GLOBALS* db) {
    std::vector<std::optional<PoolDef>> defs;
    if (int rc = readPoolTable(db, defs)) return rc;
    for (std::optional<PoolDef>& def : defs) {
        if (!def) {
            db->pools.push_back(nullptr);
            continue;
        }
        auto pool = std::make_shared<Pool>(*def);
        pool->cache = cacheFor(db, def->bufferPool, def->pageSize);
        if (!pool->cache) {
            logFailure(kLogOpen, 3, "pool " + std::to_string(def->id) + " names no buffer pool of its page size",
                       SQLB_NO_BUFFER_POOL);
            return SQLB_NO_BUFFER_POOL;
        }
        pool->pageWritten = (def->flags & SQLB_TRACK_PAGE_WRITTEN) != 0;
        pool->store = PoolStore::make(*def, db->folder);
        if (int rc = pool->store->open()) return rc;
        db->poolCaches.set(uint16_t(db->pools.size()), pool->cache);
        db->pools.push_back(pool);
    }
    for (const auto& pool : db->pools)
        if (pool)
            if (int rc = reclaimTokens(db, *pool)) return rc;
    return endBackups(db);
}

// A new pool's definition from the caller's.
int definitionOf(SQLB_GLOBALS* db, const SQLB_POOL_DEF& given, PoolDef& def) {
    def = PoolDef{};
    def.id = given.poolId;
    // A name that fills its field has no closing zero, so strnlen bounds the read by the field's
    // size; the container paths below are read the same way.
    def.name.assign(given.name, strnlen(given.name, sizeof given.name));
    def.kind = static_cast<uint16_t>(given.kind);
    def.pageSize = given.pageSize;
    // Zero asks for a default. The prefetch size falls back to one extent, so the extent size has
    // to be settled first.
    def.extentSize = given.extentSize ? given.extentSize : SQLB_DEFAULT_EXTENT;
    def.prefetchSize = given.prefetchSize ? given.prefetchSize : def.extentSize;
    def.lifeLsn = given.lifeLSN;
    def.recoveryLsn = given.lifeLSN;
    def.bufferPool = given.bufferPoolId ? given.bufferPoolId : bufferPoolOf(db, def.pageSize);
    if (given.containerCount > SQLB_MAX_CONTAINERS) return SQLB_REQUEST_NOT_VALID;
    for (uint32_t i = 0; i < given.containerCount; ++i) {
        const SQLB_CONTAINER_DEF& c = given.containers[i];
        def.containers.push_back({def.kind == SQLB_POOL_DMS ? 1u : 0u, c.pages, std::string(c.path, strnlen(c.path, sizeof c.path))});
    }
    // The definition first, then whether a buffer pool caches it.
    PoolDef checked = def;
    // With a missing buffer pool (0) replaced by 1, checkPoolDef finds the other faults first. The
    // caller gets SQLB_NO_BUFFER_POOL only for a definition that is otherwise valid.
    checked.bufferPool = std::max<uint16_t>(def.bufferPool, 1);
    std::string why;
    if (int rc = checkPoolDef(checked, why)) {
        logFailure(kLogPool, 1, "pool " + def.name + " is not made: its " + why + " is not valid", rc);
        return rc;
    }
    return def.bufferPool && cacheFor(db, def.bufferPool, def.pageSize) ? 0 : SQLB_NO_BUFFER_POOL;
}

// The id a new pool takes (its own, or the lowest free one); its name is
// not another's. The caller holds the pools' places.
int placeOf(SQLB_GLOBALS* db, const PoolDef& def, uint16_t& id) {
    std::lock_guard<std::mutex> lock(db->tableMutex);  // the other pools' names
    for (const auto& p : db->pools)
        if (p && p->def.name == def.name) return SQLO_ALREADY_EXISTS;
    if (def.id != SQLB_NO_POOL_ID) {
        id = def.id;
        return id < db->pools.size() && db->pools[id] ? SQLO_ALREADY_EXISTS : 0;
    }
    // With ids 0, 1 and 3 in use the loop stops at 2. Without a gap it stops at the list's size, a
    // place that kvtStorageCreatePool adds to the list.
    id = 0;
    while (id < db->pools.size() && db->pools[id]) ++id;
    return id < SQLB_NO_POOL_ID ? 0 : SQLB_TABLESPACE_FULL;
}

// The high-water mark kept in the pool's block follows its object table,
// written when it moved.
int keepHighWater(SQLB_GLOBALS* db, Pool& pool) {
    const uint32_t highWater = pool.store->highWater();
    {
        // The lock ends with this block because changePool takes the same mutex, which a thread
        // cannot lock twice.
        std::lock_guard<std::mutex> lock(db->tableMutex);
        if (pool.def.highWater == highWater) return 0;
    }
    return changePool(db, pool, [highWater](PoolDef& d) {
        d.highWater = highWater;
        return 0;
    });
}

}  // namespace

SQLB_GLOBALS* globalsOf(SQLB_GLOBALS* given) { return given ? given : t_globals; }

// The shared pointer keeps the pool usable after the lock is gone, even if it is dropped
// meanwhile. Null stands alike for no database, an id past the list and an unused place, so
// callers look at db themselves to choose their error code.
std::shared_ptr<Pool> poolOf(SQLB_GLOBALS* db, uint16_t id) {
    if (!db) return nullptr;
    std::shared_lock<std::shared_mutex> lock(db->poolsMutex);
    return id < db->pools.size() ? db->pools[id] : nullptr;
}

std::vector<PageCache*> cachesOf(SQLB_GLOBALS* db) {
    std::lock_guard<std::mutex> lock(db->bufferPoolsMutex);
    std::vector<PageCache*> caches;
    for (const auto& c : db->caches) caches.push_back(c.get());
    return caches;
}

std::vector<std::shared_ptr<Pool>> poolsOf(SQLB_GLOBALS* db) {
    std::shared_lock<std::shared_mutex> lock(db->poolsMutex);
    std::vector<std::shared_ptr<Pool>> pools;
    for (const auto& p : db->pools)
        if (p) pools.push_back(p);
    return pools;
}

// Writes the whole table from the definitions in memory, with free ids kept as empty places. Once
// the database is in use the caller holds tableMutex; pools are entered and removed under it too,
// so the list may be read here without poolsMutex. After a failure `written` still holds what the
// last successful write stored, which kvtStorageEndPoolChanges goes back to.
int savePoolTable(SQLB_GLOBALS* db) {
    std::vector<std::optional<PoolDef>> defs;
    for (const auto& p : db->pools) defs.push_back(p ? std::optional<PoolDef>(p->def) : std::nullopt);
    const std::vector<uint8_t> bytes = encodePoolTable(defs);
    const int rc = kvtSafeWrite(fileOf(db, kvt::inst::kPoolsTableFile).c_str(), bytes.data(), bytes.size(), 0640);
    if (rc == 0) {
        db->poolTableWrites.fetch_add(1, std::memory_order_relaxed);
        // Every definition in memory is the table's now, a set's unwritten changes with them.
        for (const auto& p : db->pools)
            if (p) p->written = p->def;
        db->tableUnwritten = false;
    }
    return rc;
}

// Writes the table at once, or leaves the change in memory until the thread's set ends. An
// immediate write also stores what other sets still have pending, as the table goes out whole. A
// deferred change returns 0 here, and a failure to store it shows only when the set ends or the
// database closes.
int commitPoolChanges(SQLB_GLOBALS* db, const std::vector<Pool*>& changed, bool deferrable) {
    PoolChangeSet& set = t_poolChanges;
    if (!deferrable || set.db != db || set.depth == 0) return savePoolTable(db);
    for (Pool* pool : changed)
        if (pool->id < db->pools.size() && db->pools[pool->id].get() == pool &&
            std::find(set.pools.begin(), set.pools.end(), db->pools[pool->id]) == set.pools.end())
            set.pools.push_back(db->pools[pool->id]);
    db->tableUnwritten = true;
    return 0;
}

// The change works on a copy, so a `change` that refuses leaves the definition as it was. It runs
// with tableMutex held and must not call changePool itself. If the table cannot be written the
// former definition comes back, so memory does not run ahead of the file outside a set.
int changePool(SQLB_GLOBALS* db, Pool& pool, const std::function<int(PoolDef&)>& change, bool deferrable) {
    std::lock_guard<std::mutex> lock(db->tableMutex);
    PoolDef next = pool.def;
    if (int rc = change(next)) return rc;
    PoolDef before = std::move(pool.def);
    pool.def = std::move(next);
    int rc = commitPoolChanges(db, {&pool}, deferrable);
    if (rc) pool.def = std::move(before);
    return rc;
}

int notePageWrite(SQLB_GLOBALS* db, Pool& pool) {
    // Once the flag is seen set, later writes return here without taking tableMutex. It is set
    // only after the table was written, so a failed attempt is made again with the next write.
    if (pool.pageWritten.load(std::memory_order_acquire)) return 0;
    // Durable before the page is written, whatever set the writer is in:
    // a backup that finds the bit off takes the pool as unchanged.
    int rc = changePool(
        db, pool,
        [](PoolDef& d) {
            d.flags |= SQLB_TRACK_PAGE_WRITTEN;
            return 0;
        },
        false);
    if (rc == 0) pool.pageWritten.store(true, std::memory_order_release);
    return rc;
}

PageSelection objectSelection(const Pool& pool, const SQLB_OBJECT_DESC& object) {
    PageSelection s;
    s.pool = pool.id;
    s.anyObject = false;
    s.object = object.objectId;
    s.kind = static_cast<uint8_t>(object.kind & SQLB_OBJ_KIND_MASK);
    return s;
}

PageSelection poolSelection(const Pool& pool) {
    PageSelection s;
    s.pool = pool.id;
    return s;
}

// The cache's selections of the pool pages first to last: in a DMS pool
// those of each extent's owner, in an SMS pool the object's own pages.
std::vector<PageSelection> poolRangeSelections(Pool& pool, const SQLB_OBJECT_DESC& object, uint32_t first, uint32_t last) {
    std::vector<PageSelection> parts;
    if (pool.kind != SQLB_POOL_DMS) {
        PageSelection s = objectSelection(pool, object);
        s.first = first;
        s.last = last;
        return {s};
    }
    // `last` may lie far past the pages in use, so the high-water mark bounds the walk. With
    // 32-page extents, a mark of 96 and pages 40 to 4000, x takes only the values 1 and 2.
    const uint32_t extents = pool.store->highWater() / pool.extentSize;
    for (uint32_t x = first / pool.extentSize; x <= last / pool.extentSize && x < extents; ++x) {
        ObjectKey key;
        uint32_t objectPage = 0;
        // Cuts the range to this extent: pages 40 to 70 with 32-page extents give 40 to 63 and
        // then 64 to 70. An object's pages run on within an extent, so the first one's number is
        // enough to place the rest.
        const uint32_t from = std::max(first, x * pool.extentSize), to = std::min(last, (x + 1) * pool.extentSize - 1);
        if (!pool.store->ownerOf(from, key, objectPage)) continue;
        PageSelection s;
        s.pool = pool.id;
        s.anyObject = false;
        s.object = key.object;
        s.kind = key.kind;
        s.first = objectPage;
        s.last = objectPage + (to - from);
        parts.push_back(s);
    }
    return parts;
}

// Moves a stretch of an object's bytes through its runs, which follow each other from position
// `base`. A read that meets the end of a file returns 0 with `moved` short, and after an error
// `moved` still holds what the earlier runs carried, so callers must look at it as well as at the
// code.
int transferRuns(SQLB_GLOBALS* db, const std::vector<Run>& runs, uint32_t pageSize, uint64_t base, uint64_t start,
                 uint64_t length, uint8_t* buffer, bool write, bool allowDirect, bool scan, uint64_t& moved) {
    moved = 0;
    uint64_t runStart = base;
    for (const Run& run : runs) {
        const uint64_t runEnd = runStart + uint64_t(run.pages) * pageSize;
        // Finds the part of this run that is wanted. Take two runs of 8192 bytes, base 0, start
        // 4096 and length 8192: the first gives bytes 4096 to 8192 at the buffer's start, the
        // second 8192 to 12288 at buffer + 4096. A run outside the stretch has from >= to and is
        // passed over.
        const uint64_t from = std::max(start, runStart), to = std::min(start + length, runEnd);
        if (from < to) {
            uint8_t* at = buffer + (from - start);
            const uint64_t offset = run.offset + (from - runStart);
            if (write) {
                bool direct = false;
                if (int rc = run.file->write(at, to - from, offset, allowDirect, direct)) return rc;
                (direct ? db->directWrites : db->bufferedWrites).fetch_add(1, std::memory_order_relaxed);
                KVT_KILLPOINT("storage.write");
                moved += to - from;
            } else {
                size_t got = 0;
                const int rc = scan ? run.file->readStreaming(at, to - from, offset, got)
                                    : run.file->read(at, to - from, offset, got);
                if (rc) return rc;
                if (scan) db->scanReads.fetch_add(1, std::memory_order_relaxed);
                moved += got;
                if (got < to - from) return 0;  // the end of the file
            }
        }
        runStart = runEnd;
    }
    return 0;
}

}  // namespace kvt::storage

using namespace kvt::storage;

namespace kvt::storage {

void ReadAheadThread::request(PageCache& cache, const PageKey& first, uint32_t count) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        // The cache's purge count is taken when the request is queued, not when it is read, so
        // prefetch can tell that a purge came in between. The thread starts with the first
        // request, and a request after stop is dropped.
        requests_.push_back({&cache, first, count, cache.purges()});
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_one();
}

// Throws away what is queued and waits for the read under way. The join stands outside the lock,
// since run must take the mutex again before it can see stopping_.
void ReadAheadThread::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        requests_.clear();
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void ReadAheadThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
        if (stopping_) return;
        const Request r = requests_.front();
        requests_.pop_front();
        // The disk read goes on without the mutex, so request and stop do not wait for it to get
        // in.
        lock.unlock();
        r.cache->prefetch(r.first, r.count, r.purges);
        lock.lock();
    }
}

}  // namespace kvt::storage

// Fills a frame with one page. With SQLB_FIX_READ the page must exist unless SQLB_FIX_NEW_OK lets
// a missing one be made. Without SQLB_FIX_READ the file is not read at all and the frame gets a
// newly formatted page, whatever was stored before.
int SQLB_GLOBALS::readPage(const PageKey& key, uint32_t option, uint32_t poolPage, uint8_t* data) {
    std::shared_ptr<Pool> pool = poolOf(this, key.pool);
    if (!pool) return SQLB_POOL_NOT_FOUND;
    const ObjectKey object{key.object, key.kind};
    std::vector<Run> runs;
    if (int rc = pool->store->mapPages(object, key.page, 1, (option & SQLB_FIX_NEW_OK) != 0, runs)) return rc;
    uint32_t actual = key.page;
    if (!runs.empty()) pool->store->poolPageOf(object, key.page, actual);
    // The caller's pool page is a cross-check on the store's mapping. If they differ, going on
    // would hand out a page other than the one the caller means.
    if (poolPage != SQLB_NO_PAGE && !runs.empty() && poolPage != actual) {
        logFailure(kLogPageCheck, 5,
                   "a fix names pool page " + std::to_string(poolPage) + " for " + pageName(key.pool, key.object, key.page) +
                       ", which lies at pool page " + std::to_string(actual),
                   SQLB_BAD_PAGE);
        return SQLB_BAD_PAGE;
    }
    size_t got = 0;
    if (!runs.empty() && (option & SQLB_FIX_READ))
        if (int rc = runs[0].file->read(data, pool->pageSize, runs[0].offset, got)) return rc;
    // Past the end, or never written: a new page where the option allows.
    const bool absent = runs.empty() || got < pool->pageSize || blankPage(data, pool->pageSize);
    if ((option & SQLB_FIX_READ) && absent && !(option & SQLB_FIX_NEW_OK)) return SQLO_END_OF_FILE;
    if (!(option & SQLB_FIX_READ) || absent) {
        formatPage(data, pool->pageSize, key.page, actual, SQLP_LSN{});
        return 0;
    }
    return checkReadPage(data, pool->pageSize, key.pool, key.object, key.page, actual);
}

// Reads neighbouring pages in one transfer for read-ahead and returns no error: a page is marked
// sound only if it came in whole, is not blank and passes its check. For the rest the caller knows
// only that they are not usable; readPage is the call that gives a reason.
void SQLB_GLOBALS::readPages(const PageKey& first, uint32_t count, uint8_t* const* data, bool* sound) {
    std::fill(sound, sound + count, false);
    std::shared_ptr<Pool> pool = poolOf(this, first.pool);
    if (!pool) return;
    const ObjectKey object{first.object, first.kind};
    std::vector<Run> runs;
    if (pool->store->mapPages(object, first.page, count, false, runs) != 0) return;
    const size_t bytes = size_t(count) * pool->pageSize;
    // The pages arrive side by side in scratch memory and are copied out singly, as the frames in
    // `data` need not be neighbours. A null entry there is passed over.
    uint8_t* buffer = threadScratch(Scratch::ReadAhead, bytes);
    const uint64_t start = uint64_t(first.page) * pool->pageSize;
    uint64_t moved = 0;
    if (transferRuns(this, runs, pool->pageSize, start, start, bytes, buffer, false, false, false, moved) != 0) return;
    // Only whole pages are looked at: 10000 bytes moved with 4096-byte pages leave 2, and the
    // third, cut off, stays unsound.
    for (uint32_t i = 0; i < count && uint64_t(i + 1) * pool->pageSize <= moved; ++i) {
        if (!data[i]) continue;
        const uint8_t* page = buffer + size_t(i) * pool->pageSize;
        uint32_t actual = 0;
        if (blankPage(page, pool->pageSize) || pool->store->poolPageOf(object, first.page + i, actual) != 0 ||
            !soundReadPage(page, pool->pageSize, first.page + i, actual))
            continue;
        std::memcpy(data[i], page, pool->pageSize);
        sound[i] = true;
    }
}

namespace {

// The write-ahead hook's agreement to the pages from `first` on, each in
// turn: how many it agreed to before its first refusal (in `refused`).
uint32_t agreedPages(KVT_STORAGE_BEFORE_WRITE before, void* context, const PageKey& first, uint32_t count,
                     uint8_t* data, uint32_t size, int& refused) {
    refused = 0;
    if (!before) return count;
    uint32_t agreed = 0;
    for (; agreed < count; ++agreed) {
        uint8_t* page = data + size_t(agreed) * size;
        if ((refused = before(context, first.pool, first.object, first.kind, first.page + agreed,
                              reinterpret_cast<SQLB_PAGE*>(page), size)))
            break;
    }
    return agreed;
}

// Writes `count` pages the hook agreed to from `first` on, stamped with the
// store's numbers and their checksums.
int writeAgreed(SQLB_GLOBALS* db, Pool& pool, const PageKey& first, uint32_t count, uint8_t* data, uint32_t& written) {
    written = 0;
    const uint32_t size = pool.pageSize;
    const ObjectKey object{first.object, first.kind};
    std::vector<Run> runs;
    // The true lets the store give new pages a place, as a fix with SQLB_FIX_NEW_OK does. It comes
    // before the stamping, which needs the pool page that this settles.
    if (int rc = pool.store->mapPages(object, first.page, count, true, runs)) return rc;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* page = data + size_t(i) * size;
        uint32_t actual = first.page + i;
        pool.store->poolPageOf(object, first.page + i, actual);
        // The store's numbers, then the checksum over them.
        kvtPut32(page, size, SQLBF_page_object_page, first.page + i);
        kvtPut32(page, size, SQLBF_page_pool_page, actual);
        stampChecksum(page, size);
    }
    const uint64_t at = uint64_t(first.page) * size;
    uint64_t moved = 0;
    const int rc = transferRuns(db, runs, size, at, at, uint64_t(count) * size, data, true, true, false, moved);
    // Set before the error is looked at, so the caller learns of partial success: if a run of 3
    // pages went out and the next run failed, written is 3.
    written = uint32_t(moved / size);
    if (rc) return rc;
    return notePageWrite(db, pool);
}

std::pair<KVT_STORAGE_BEFORE_WRITE, void*> hookOf(SQLB_GLOBALS* db) {
    std::lock_guard<std::mutex> lock(db->hookMutex);
    return {db->hook, db->hookContext};
}

}  // namespace

// Writes neighbouring pages and tells in `written` how many reached the file, counted from
// `first`. That can be above 0 together with an error: if the hook refuses the sixth of 8 pages, 5
// are written and its code is returned. A failed write hides the refusal.
int SQLB_GLOBALS::writePages(const PageKey& first, uint32_t count, uint8_t* data, uint32_t& written) {
    written = 0;
    std::shared_ptr<Pool> pool = poolOf(this, first.pool);
    if (!pool) return SQLB_POOL_NOT_FOUND;
    const auto [before, context] = hookOf(this);
    // The hook agrees to each page before any goes; its first refusal ends
    // the pages that go.
    int refused = 0;
    const uint32_t agreed = agreedPages(before, context, first, count, data, pool->pageSize, refused);
    if (agreed == 0) return refused;
    if (int rc = writeAgreed(this, *pool, first, agreed, data, written)) return rc;
    return refused;
}

// Writes several runs whose pages lie one behind the other in `data`, with one count in `written`
// for each run. A refusal or a missing pool affects only its own run, while a failed write ends
// the batch. The code returned is the first problem met, so the counts alone tell which pages went
// out.
int SQLB_GLOBALS::writeBatch(const WriteRun* runs, uint32_t count, uint32_t pageSize, uint8_t* data, uint32_t* written) {
    std::fill(written, written + count, 0u);
    const auto [before, context] = hookOf(this);
    std::vector<std::shared_ptr<Pool>> pools(count);
    std::vector<uint32_t> agreed(count, 0);
    std::vector<uint8_t*> at(count, nullptr);
    int first = 0;
    uint8_t* next = data;
    // Every page of the batch agreed to first: the log's flush and a
    // journal's sync that the first page asks for cover the pages after it,
    // whose own asking then finds nothing left to do.
    for (uint32_t r = 0; r < count; ++r) {
        pools[r] = poolOf(this, runs[r].first.pool);
        // The run's start is fixed and `next` moved on before the run can be skipped, so a missing
        // pool does not shift the pages of the runs after it.
        at[r] = next;
        next += size_t(runs[r].count) * pageSize;
        if (!pools[r] || pools[r]->pageSize != pageSize) {
            pools[r] = nullptr;
            if (!first) first = SQLB_POOL_NOT_FOUND;
            continue;
        }
        int refused = 0;
        agreed[r] = agreedPages(before, context, runs[r].first, runs[r].count, at[r], pageSize, refused);
        if (refused && !first) first = refused;
    }
    if (count > 1) KVT_KILLPOINT("storage.batchagreed");
    for (uint32_t r = 0; r < count; ++r) {
        if (agreed[r] == 0) continue;
        if (int rc = writeAgreed(this, *pools[r], runs[r].first, agreed[r], at[r], written[r])) {
            // A write that failed ends the batch: the runs after it stay changed.
            return first ? first : rc;
        }
        if (count > 1) KVT_KILLPOINT("storage.batchrun");
    }
    return first;
}

extern "C" KVT_EXPORT int kvtStorageCreate(const char* folder) {
    if (!folder || !*folder) return SQLB_REQUEST_NOT_VALID;
    const std::string base(folder);
    uint32_t attributes = 0;
    // The pool table is the mark of an existing store and is written last, as an empty file. A
    // create that failed before it can therefore be run again.
    if (sqloFileAttrib((base + "/" + kvt::inst::kPoolsTableFile).c_str(), &attributes) == 0) return SQLO_ALREADY_EXISTS;
    const std::vector<uint8_t> pools = encodeBufferPools({defaultBufferPool()});
    if (int rc = kvtSafeWrite((base + "/" + kvt::inst::kBufferPoolFile).c_str(), pools.data(), pools.size(), 0640))
        return rc;
    return kvtSafeWrite((base + "/" + kvt::inst::kPoolsTableFile).c_str(), "", 0, 0640);
}

extern "C" KVT_EXPORT int kvtStorageOpen(const char* folder, SQLB_GLOBALS** globals) {
    if (!folder || !*folder || !globals) return SQLB_REQUEST_NOT_VALID;
    *globals = nullptr;
    auto db = std::make_unique<SQLB_GLOBALS>();
    db->folder = folder;
    while (db->folder.size() > 1 && db->folder.back() == '/') db->folder.pop_back();
    // One page store per database and process: a second open would cache
    // the same pages twice.
    if (int rc = sqloopenp(fileOf(db.get(), kLockFile).c_str(), SQLO_OPEN_LOCK, 0640, &db->lock)) {
        // SQLO_FILE_EXISTED is no failure, since the lock file may be there from an earlier open.
        // Other codes end the open before the store's files are read.
        if (rc != SQLO_FILE_EXISTED) return rc;
    }
    // Buffer pools come first because openPools attaches each pool to one of their caches. On
    // success the database belongs to the caller until kvtStorageClose or kvtStorageAbandon
    // deletes it.
    int rc = readBufferPools(db.get());
    if (rc == 0) rc = openPools(db.get());
    if (rc) {
        sqloclose(db->lock);
        return rc;
    }
    *globals = db.release();
    return 0;
}

// For each pool the flush, the sync and the high-water mark follow in turn, each only if the one
// before succeeded. The database is deleted even when something failed, so the pointer must not be
// used again whatever the code; no other thread may be working with it by now.
extern "C" KVT_EXPORT int kvtStorageClose(SQLB_GLOBALS* db) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    db->readAhead.stop();  // before the caches its reads fill go
    int first = 0;
    for (const auto& pool : poolsOf(db)) {
        int rc = pool->cache->flush(poolSelection(*pool));
        if (rc == 0) rc = pool->store->sync({}, true);
        if (rc == 0) rc = keepHighWater(db, *pool);
        if (rc && !first) first = rc;
    }
    {
        // A set of changes still open goes into the table with the close.
        std::lock_guard<std::mutex> lock(db->tableMutex);
        if (db->tableUnwritten)
            if (int rc = savePoolTable(db); rc && !first) first = rc;
    }
    if (t_poolChanges.db == db) t_poolChanges = PoolChangeSet{};
    forgetBufferedWrites(db);
    if (t_globals == db) t_globals = nullptr;
    sqloclose(db->lock);
    delete db;
    return first;
}

// Lets the database go without writing: changed pages still in the caches and pool changes not yet
// in the table are lost, and the files stay as the last writes left them.
extern "C" KVT_EXPORT int kvtStorageAbandon(SQLB_GLOBALS* db) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    db->readAhead.stop();
    forgetBufferedWrites(db);
    if (t_globals == db) t_globals = nullptr;
    if (t_poolChanges.db == db) t_poolChanges = PoolChangeSet{};
    sqloclose(db->lock);
    delete db;
    return 0;
}

// Opens a set of pool changes, or goes one level deeper in this thread's set, so that many changes
// can share one table write. The set belongs to the thread: the matching kvtStorageEndPoolChanges
// must come from the same one, and a second database is refused while a set is open.
extern "C" KVT_EXPORT int kvtStorageBeginPoolChanges(SQLB_GLOBALS* db) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    PoolChangeSet& set = t_poolChanges;
    if (set.depth > 0 && set.db != db) return SQLB_STATE_CONFLICT;
    set.db = db;
    ++set.depth;
    return 0;
}

extern "C" KVT_EXPORT int kvtStorageEndPoolChanges(SQLB_GLOBALS* db) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    PoolChangeSet& set = t_poolChanges;
    if (set.depth == 0 || set.db != db) return SQLB_STATE_REQUEST_NOT_VALID;
    if (--set.depth > 0) return 0;
    std::vector<std::shared_ptr<Pool>> changed = std::move(set.pools);
    set = PoolChangeSet{};
    std::lock_guard<std::mutex> lock(db->tableMutex);
    // Nothing to write when none was changed, or a write since took them.
    if (changed.empty() || !db->tableUnwritten) return 0;
    const int rc = savePoolTable(db);
    if (rc) {
        // Goes back to the definitions that the table last took, so the pools do not keep changes
        // that the caller is told have failed.
        for (const auto& pool : changed) pool->def = pool->written;
        logFailure(kLogPool, 13, "a set of pool changes cannot be written to the pool table", rc);
    }
    return rc;
}

// The places are looked at twice: first under the shared lock to choose an id, then, after the
// containers were made with no lock held, under the exclusive lock to enter the pool. Losing the
// race for the name or id in between costs only the new containers, which are destroyed again.
extern "C" KVT_EXPORT int kvtStorageCreatePool(SQLB_GLOBALS* db, const SQLB_POOL_DEF* given, uint16_t* poolId) {
    if (!db || !given) return SQLB_REQUEST_NOT_VALID;
    PoolDef def;
    if (int rc = definitionOf(db, *given, def)) return rc;
    {
        std::shared_lock<std::shared_mutex> places(db->poolsMutex);
        uint16_t id = 0;
        if (int rc = placeOf(db, def, id)) return rc;
        // The chosen id is fixed in the definition because the store is made with it. The second
        // placeOf then asks for this very place instead of picking the lowest free one again.
        def.id = id;
    }
    auto pool = std::make_shared<Pool>(def);
    pool->cache = cacheFor(db, def.bufferPool, def.pageSize);
    pool->store = PoolStore::make(def, db->folder);
    // The containers are made and synced before the table names them, and
    // without holding the pools' places: the other pools' pages move on.
    if (int rc = pool->store->create()) {
        logFailure(kLogPool, 2, "the containers of pool " + def.name + " cannot be made", rc);
        return rc;
    }
    std::unique_lock<std::shared_mutex> places(db->poolsMutex);
    uint16_t id = 0;
    int rc = placeOf(db, def, id);  // still free: no other make took the name or id meanwhile
    if (rc == 0 && id != def.id) rc = SQLO_ALREADY_EXISTS;
    if (rc == 0) {
        std::lock_guard<std::mutex> lock(db->tableMutex);
        // An id past the end leaves unused places between: a list of 2 and id 5 grow to 6 places,
        // with 2 to 4 null.
        if (db->pools.size() <= id) db->pools.resize(id + 1);
        db->pools[id] = pool;
        rc = savePoolTable(db);
        if (rc) db->pools[id] = nullptr;
        db->poolCaches.set(id, rc ? nullptr : pool->cache);
    }
    if (rc) {
        pool->store->destroy();
        return rc;
    }
    if (poolId) *poolId = id;
    return 0;
}

extern "C" KVT_EXPORT int kvtStorageCreateBufferPool(SQLB_GLOBALS* db, const char* name, uint32_t pageSize,
                                                     int32_t pages, uint16_t* id) {
    if (!db || !name) return SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> lock(db->bufferPoolsMutex);
    BufferPoolDef bp{name, 1, pageSize, pages};
    // The new id is one above the highest in use, so 1 and 4 give 5 and the gap is not filled.
    for (const BufferPoolDef& other : db->bufferPools) bp.id = std::max<uint16_t>(bp.id, other.id + 1);
    std::vector<BufferPoolDef> next = db->bufferPools;
    next.push_back(bp);
    // What the reader would refuse is not written.
    const std::vector<uint8_t> bytes = encodeBufferPools(next);
    std::vector<BufferPoolDef> check;
    std::string why;
    if (decodeBufferPools(bytes.data(), bytes.size(), check, why) != 0) return SQLB_REQUEST_NOT_VALID;
    // The cache is made before the file is written, so the file does not name a buffer pool whose
    // cache could not be made. If the write fails, taking the last cache off brings the two lists
    // back in step.
    if (int rc = addCache(db, bp)) return rc;
    if (int rc = kvtSafeWrite(fileOf(db, kvt::inst::kBufferPoolFile).c_str(), bytes.data(), bytes.size(), 0640)) {
        db->caches.pop_back();
        return rc;
    }
    db->bufferPools = std::move(next);
    if (id) *id = bp.id;
    return 0;
}

extern "C" KVT_EXPORT int kvtStorageDropPool(SQLB_GLOBALS* db, uint16_t poolId) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return SQLB_POOL_NOT_FOUND;
    // No utility holds the pool's table-space latch while the pool goes.
    LatchHold utilities(pool->tableSpaceLatch, true);
    pool->cache->purge(poolSelection(*pool), true);  // the pool goes: its pages need not
    {
        std::unique_lock<std::shared_mutex> places(db->poolsMutex);
        // The places were not locked between the lookup and here, so another drop may have come
        // first and a new pool may have taken the id. Comparing the pointers catches both.
        if (poolId >= db->pools.size() || db->pools[poolId] != pool) return SQLB_POOL_NOT_FOUND;
        std::lock_guard<std::mutex> lock(db->tableMutex);
        db->pools[poolId] = nullptr;
        if (int rc = savePoolTable(db)) {
            db->pools[poolId] = pool;
            return rc;
        }
        db->poolCaches.set(poolId, nullptr);
    }
    // The containers go only after the table has stopped naming them. An end in between leaves
    // unused files behind, while the other order could leave a table that names missing ones.
    return pool->store->destroy();
}

extern "C" KVT_EXPORT int kvtStorageDropBufferPool(SQLB_GLOBALS* db, uint16_t id) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    for (const std::shared_ptr<Pool>& p : poolsOf(db)) {
        std::lock_guard<std::mutex> lock(db->tableMutex);
        if (p->def.bufferPool == id) return SQLB_REQUEST_NOT_VALID;  // a pool's pages live there
    }
    std::lock_guard<std::mutex> lock(db->bufferPoolsMutex);
    size_t at = 0;
    while (at < db->bufferPools.size() && db->bufferPools[at].id != id) ++at;
    if (at == db->bufferPools.size()) return SQLB_NO_BUFFER_POOL;
    std::vector<BufferPoolDef> next = db->bufferPools;
    next.erase(next.begin() + long(at));
    const std::vector<uint8_t> bytes = encodeBufferPools(next);
    if (int rc = kvtSafeWrite(fileOf(db, kvt::inst::kBufferPoolFile).c_str(), bytes.data(), bytes.size(), 0640))
        return rc;
    db->bufferPools = std::move(next);
    // The cache is kept until the database goes, as cacheFor and cachesOf have given out bare
    // pointers to it. Definition and cache leave the same position in their lists, which keeps
    // them in step.
    db->droppedCaches.push_back(std::move(db->caches[at]));
    db->caches.erase(db->caches.begin() + long(at));
    return 0;
}

extern "C" KVT_EXPORT int sqlbInitEDU(SQLB_GLOBALS* db) {
    t_globals = db;
    return 0;
}

extern "C" KVT_EXPORT void sqlbTermEDU(void) { t_globals = nullptr; }

// The counters are read one after another while work goes on, so they do not show one moment.
// Dropped pools and buffer pools leave the sums, so folderSyncs, pageReads, pageWrites and
// evictions can fall between two calls.
extern "C" KVT_EXPORT int kvtStorageGetStats(SQLB_GLOBALS* db, SQLB_STORAGE_STATS* stats) {
    if (!db || !stats) return SQLB_REQUEST_NOT_VALID;
    *stats = SQLB_STORAGE_STATS{};
    stats->directWrites = db->directWrites.load();
    stats->bufferedWrites = db->bufferedWrites.load();
    stats->scanReads = db->scanReads.load();
    stats->syncs = db->syncs.load();
    stats->poolTableWrites = db->poolTableWrites.load();
    for (const auto& pool : poolsOf(db)) stats->folderSyncs += pool->store->folderSyncs();
    for (PageCache* cache : cachesOf(db)) {
        stats->pageReads += cache->reads.load();
        stats->pageWrites += cache->writes.load();
        stats->evictions += cache->evictions.load();
    }
    return 0;
}

// Page buffers come from the layer's default pool, 4096 bytes more than
// asked: the pages start at the first aligned address past a word that
// keeps the block's own address.
extern "C" KVT_EXPORT int kvtStorageAllocPages(uint32_t count, uint32_t pageSize, SQLB_PAGE** pages) {
    if (!pages || count == 0 || !validPageSize(pageSize)) return SQLB_REQUEST_NOT_VALID;
    *pages = nullptr;
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, size_t(count) * pageSize + 4096, SQLO_MEM_CLEAR, &block)) return rc;
    // A block at 0x10000 gives pages at 0x11000. One at 0x10FF8 gives 0x11000 too, with the stored
    // address filling the 8 bytes between. Rounding up from past the word is what guarantees its
    // room.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + 4095) & ~uintptr_t(4095);
    std::memcpy(reinterpret_cast<void*>(start - sizeof(void*)), &block, sizeof block);
    *pages = reinterpret_cast<SQLB_PAGE*>(start);
    return 0;
}

// Takes only the address that kvtStorageAllocPages returned. The word before it holds the block to
// free; before a later page of the same block there would be page data instead.
extern "C" KVT_EXPORT void kvtStorageFreePages(SQLB_PAGE* pages) {
    if (!pages) return;
    void* block = nullptr;
    std::memcpy(&block, reinterpret_cast<const char*>(pages) - sizeof(void*), sizeof block);
    sqlofmblkEx(block);
}
