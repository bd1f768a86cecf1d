// The page cache's calls: fixes and their release, flushes and purges.
#include <algorithm>
#include <vector>

#include "database.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "pageformat.h"
#include "records.h"
#include "storagelog.h"

namespace kvt::storage {

namespace {

// Makes durable what a flush or purge wrote, so callers run it only after that returned 0. A
// failed attempt still counts in syncs, but the kill point is reached only after a sync that
// succeeded.
int synced(SQLB_GLOBALS* db, Pool& pool, ObjectKey key, bool all) {
    db->syncs.fetch_add(1, std::memory_order_relaxed);
    int rc = pool.store->sync(key, all);
    if (rc == 0) KVT_KILLPOINT("storage.sync");
    return rc;
}

}  // namespace

}  // namespace kvt::storage

using namespace kvt::storage;

// Brings one page into its pool's cache and holds it there until the caller passes the same
// request to sqlbufix. On a failure the request's page and frame stay as they were.
extern "C" KVT_EXPORT int sqlbfix(SQLB_FIX_REQUEST* request) {
    TraceCall trace(SQLB_TRACE_FIX);
    SQLB_GLOBALS* db = request ? globalsOf(request->globals) : nullptr;
    if (!db) return trace.end(SQLB_REQUEST_NOT_VALID);
    PageCache* cache = db->poolCaches.get(request->poolId);
    if (!cache) return trace.end(SQLB_POOL_NOT_FOUND);
    // Only the low byte tells shared from exclusive. sqlbufix masks the mode the same way, so the
    // caller must leave that byte alone between the two calls or the release will not match the
    // fix.
    const uint32_t mode = request->mode & 0xFF;
    if (mode != SQLB_FIX_SHARED && mode != SQLB_FIX_EXCLUSIVE) return trace.end(SQLB_REQUEST_NOT_VALID);
    if (request->objectPage > uint32_t(SQLB_MAX_POOL_PAGE)) return trace.end(SQLD_MAX_PAGE_REACHED);
    const PageKey key{request->poolId, request->objectId, static_cast<uint8_t>(request->kind & SQLB_OBJ_KIND_MASK),
                      request->objectPage};
    uint8_t* data = nullptr;
    void* frame = nullptr;
    int rc = cache->fix(key, mode == SQLB_FIX_EXCLUSIVE, request->option, request->poolPage, data, frame);
    if (rc == 0) {
        // The pool page is taken from the fixed page itself, so a caller that passed SQLB_NO_PAGE
        // learns where the page lies. Clearing modified keeps a reused request from marking this
        // page changed at its release.
        request->page = reinterpret_cast<SQLB_PAGE*>(data);
        request->frame = frame;
        request->poolPage = pagePoolNumber(data);
        request->modified = 0;
    }
    return trace.end(rc);
}

extern "C" KVT_EXPORT int sqlbufix(SQLB_FIX_REQUEST* request, uint32_t dirty, uint32_t) {
    TraceCall trace(SQLB_TRACE_UNFIX);
    if (!request || !request->frame) return trace.end(SQLB_REQUEST_NOT_VALID);
    // The owning cache is found from the frame, not from the request's pool id. The page counts as
    // changed when either `dirty` or the request's modified says so.
    PageCache::ownerOf(request->frame)
        ->unfix(request->frame, (request->mode & 0xFF) == SQLB_FIX_EXCLUSIVE, dirty != 0 || request->modified);
    // With the frame cleared, a second release of this request ends in SQLB_REQUEST_NOT_VALID
    // instead of giving the same frame back twice.
    request->frame = nullptr;
    request->page = nullptr;
    return trace.end(0);
}

extern "C" KVT_EXPORT int kvtStoragePageChecked(const SQLB_FIX_REQUEST* request) {
    return request && request->frame && PageCache::checked(request->frame) ? 1 : 0;
}

extern "C" KVT_EXPORT int kvtStoragePageDirty(const SQLB_FIX_REQUEST* request) {
    return request && request->frame && PageCache::ownerOf(request->frame)->dirty(request->frame) ? 1 : 0;
}

extern "C" KVT_EXPORT void kvtStorageMarkPageChecked(const SQLB_FIX_REQUEST* request) {
    if (request && request->frame) PageCache::markChecked(request->frame);
}

// Asks for pages ahead of their use, in the caller's thread with SQLB_PREFETCH_WAIT and through
// the database's read-ahead thread with SQLB_PREFETCH_BACKGROUND. The code returned judges the
// request alone: a page that cannot be read is not reported here.
extern "C" KVT_EXPORT int kvtStoragePrefetch(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t first,
                                             uint32_t count, uint32_t option) {
    SQLB_GLOBALS* db = globalsOf(globals);
    std::shared_ptr<Pool> pool = db && object ? poolOf(db, object->poolId) : nullptr;
    if (!pool) return db && object ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    if (option != SQLB_PREFETCH_WAIT && option != SQLB_PREFETCH_BACKGROUND) return SQLB_REQUEST_NOT_VALID;
    if (count == 0) return 0;
    // Subtracting from the limit avoids the overflow that first + count could have. With first at
    // SQLB_MAX_POOL_PAGE a count of 1 passes and a count of 2 is refused.
    if (first > uint32_t(SQLB_MAX_POOL_PAGE) || count > uint32_t(SQLB_MAX_POOL_PAGE) - first + 1)
        return SQLB_REQUEST_NOT_VALID;
    const PageKey key{object->poolId, object->objectId, static_cast<uint8_t>(object->kind & SQLB_OBJ_KIND_MASK), first};
    if (option == SQLB_PREFETCH_BACKGROUND)
        db->readAhead.request(*pool->cache, key, count);
    else
        pool->cache->prefetch(key, count);
    return 0;
}

extern "C" KVT_EXPORT int kvtStoragePoolCacheFrames(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t* frames) {
    SQLB_GLOBALS* db = globalsOf(globals);
    if (!db || !frames) return SQLB_REQUEST_NOT_VALID;
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return SQLB_POOL_NOT_FOUND;
    *frames = pool->cache->frames();
    return 0;
}

extern "C" KVT_EXPORT int sqlbFlushObject(const SQLB_OBJECT_DESC* object, uint32_t, SQLB_GLOBALS* globals) {
    TraceCall trace(SQLB_TRACE_FLUSH);
    SQLB_GLOBALS* db = globalsOf(globals);
    std::shared_ptr<Pool> pool = db && object ? poolOf(db, object->poolId) : nullptr;
    if (!pool) return trace.end(db && object ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID);
    int rc = pool->cache->flush(objectSelection(*pool, *object));
    if (rc == 0) rc = synced(db, *pool, keyOf(*object), false);
    return trace.end(rc);
}

extern "C" KVT_EXPORT int sqlbPurgeObject(const SQLB_OBJECT_DESC* object, uint32_t option, SQLB_GLOBALS* globals) {
    SQLB_GLOBALS* db = globalsOf(globals);
    std::shared_ptr<Pool> pool = db && object ? poolOf(db, object->poolId) : nullptr;
    if (!pool) return db && object ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    const bool discard = (option & SQLB_PURGE_DISCARD) != 0;
    int rc = pool->cache->purge(objectSelection(*pool, *object), discard);
    // A discarding purge gives the changes up, so there is nothing to make durable; otherwise the
    // sync has to follow the purge, as one made earlier would not cover its writes.
    if (rc == 0 && !discard) rc = synced(db, *pool, keyOf(*object), false);
    return rc;
}

extern "C" KVT_EXPORT int sqlbPurgeAllPagesInRange(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object,
                                                   uint32_t first, uint32_t last, uint32_t addressing,
                                                   uint32_t option) {
    SQLB_GLOBALS* db = globalsOf(globals);
    std::shared_ptr<Pool> pool = db && object ? poolOf(db, object->poolId) : nullptr;
    if (!pool) return db && object ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    if (first > last) return 0;
    std::vector<PageSelection> parts;
    // The cache knows pages by object, so pool page numbers have to be translated first. In a DMS
    // pool one range can cross extents of several owners and then gives several selections.
    if (addressing == SQLB_ADDR_POOL) {
        parts = poolRangeSelections(*pool, *object, first, last);
    } else {
        parts.push_back(objectSelection(*pool, *object));
        parts.back().first = first;
        parts.back().last = last;
    }
    const bool discard = (option & SQLB_PURGE_DISCARD) != 0;
    for (const PageSelection& part : parts)
        if (int rc = pool->cache->purge(part, discard)) return rc;
    // In a DMS pool the range may have touched objects other than the one named, so the sync there
    // covers the whole pool.
    return discard ? 0 : synced(db, *pool, keyOf(*object), pool->kind == SQLB_POOL_DMS);
}

extern "C" KVT_EXPORT int sqlbFlushPool(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t) {
    TraceCall trace(SQLB_TRACE_FLUSH);
    SQLB_GLOBALS* db = globalsOf(globals);
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return trace.end(db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID);
    int rc = pool->cache->flush(poolSelection(*pool));
    if (rc == 0) rc = synced(db, *pool, {}, true);
    return trace.end(rc);
}

// Flushes several objects and whole pools with one round of syncs at the end. A failing entry does
// not stop the rest, which are still written and synced; the first failure is returned, so a code
// other than 0 does not mean that nothing became durable.
extern "C" KVT_EXPORT int kvtStorageFlushTogether(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* objects,
                                                  uint32_t objectCount, const uint16_t* pools, uint32_t poolCount) {
    TraceCall trace(SQLB_TRACE_FLUSH);
    SQLB_GLOBALS* db = globalsOf(globals);
    if (!db || (objectCount && !objects) || (poolCount && !pools)) return trace.end(SQLB_REQUEST_NOT_VALID);
    int first = 0;
    auto note = [&first](int rc) {
        if (rc && !first) first = rc;
    };
    // Every entry's pages are written and its store prepared; the files of
    // them all are synced at once below.
    std::vector<std::shared_ptr<DataFile>> files;
    uint64_t entries = 0;
    auto take = [&](Pool* pool, const PageSelection& selection, ObjectKey key, bool all) {
        if (!pool) return note(SQLB_POOL_NOT_FOUND);
        const int flushed = pool->cache->flush(selection);
        if (flushed) return note(flushed);
        note(pool->store->syncSet(key, all, files));
        ++entries;
    };
    for (uint32_t i = 0; i < objectCount; ++i) {
        std::shared_ptr<Pool> pool = poolOf(db, objects[i].poolId);
        take(pool.get(), pool ? objectSelection(*pool, objects[i]) : PageSelection{}, keyOf(objects[i]), false);
    }
    for (uint32_t i = 0; i < poolCount; ++i) {
        std::shared_ptr<Pool> pool = poolOf(db, pools[i]);
        take(pool.get(), pool ? poolSelection(*pool) : PageSelection{}, {}, true);
    }
    // A DMS pool's containers come once for each of its objects.
    std::sort(files.begin(), files.end());
    // unique drops only neighbouring duplicates, hence the sort before it: files A, B, A become A,
    // A, B and then A, B, so A is synced once.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    const int synced = syncFiles(files);
    note(synced);
    db->syncs.fetch_add(entries, std::memory_order_relaxed);
    if (synced == 0 && entries) KVT_KILLPOINT("storage.sync");
    return trace.end(first);
}

extern "C" KVT_EXPORT int sqlbQuiesceBPS(SQLB_GLOBALS* globals) {
    SQLB_GLOBALS* db = globalsOf(globals);
    if (!db) return SQLB_REQUEST_NOT_VALID;
    uint32_t count = 0;
    // The first query only counts the pools and the second fills a list of that size. The flushes
    // below go on past a failure, so one bad pool does not keep the others' pages from disk.
    if (int rc = sqlbQryPools(db, nullptr, 0, &count)) return rc;
    std::vector<SQLB_POOL_INFO> pools(count);
    if (int rc = sqlbQryPools(db, pools.data(), count, &count)) return rc;
    int first = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (int rc = sqlbFlushPool(db, pools[i].poolId, SQLB_FLUSH_WRITE); rc && !first) first = rc;
    return first;
}

// sqlbQuiesceBPS leaves no state behind, so there is nothing to undo here beyond checking that a
// database is known.
extern "C" KVT_EXPORT int sqlbUnquiesceBPS(SQLB_GLOBALS* globals) { return globalsOf(globals) ? 0 : SQLB_REQUEST_NOT_VALID; }

extern "C" KVT_EXPORT int sqlbPurgePool(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t option) {
    SQLB_GLOBALS* db = globalsOf(globals);
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    const bool discard = (option & SQLB_PURGE_DISCARD) != 0;
    int rc = pool->cache->purge(poolSelection(*pool), discard);
    if (rc == 0 && !discard) rc = synced(db, *pool, {}, true);
    return rc;
}

// Writes the pool's pages up to a log position, which the selection's maxLsn carries to the cache.
// The call has no database argument and works on the one sqlbInitEDU set for this thread; a thread
// without one gets SQLB_REQUEST_NOT_VALID.
extern "C" KVT_EXPORT int sqlbFlush(const SQLP_LSN* lsn, uint32_t, uint16_t poolId) {
    TraceCall trace(SQLB_TRACE_FLUSH);
    SQLB_GLOBALS* db = globalsOf(nullptr);
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool || !lsn) return trace.end(db && lsn ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID);
    PageSelection upTo = poolSelection(*pool);
    upTo.maxLsn = lsnValue(*lsn);
    int rc = pool->cache->flush(upTo);
    if (rc == 0) rc = synced(db, *pool, {}, true);
    return trace.end(rc);
}

extern "C" KVT_EXPORT void kvtStorageSetBeforeWrite(SQLB_GLOBALS* db, KVT_STORAGE_BEFORE_WRITE hook, void* context) {
    if (!db) return;
    // hookOf reads the pair under the same lock, so a writer does not meet a new hook with the old
    // context. A write that has already taken its copy may still call the former hook after this
    // returns, so the former context has to outlive it.
    std::lock_guard<std::mutex> lock(db->hookMutex);
    db->hook = hook;
    db->hookContext = context;
}

extern "C" KVT_EXPORT int kvtStorageOldestDirtyLSN(SQLB_GLOBALS* db, SQLP_LSN* lsn) {
    if (!db || !lsn) return SQLB_REQUEST_NOT_VALID;
    uint64_t oldest = UINT64_MAX;
    // The smallest value over the caches wins: 500 and 300 give 300. A database without caches
    // keeps the starting value, which is cut to kMaxLsn below.
    for (PageCache* cache : cachesOf(db)) oldest = std::min(oldest, cache->oldestDirtyLsn());
    *lsn = lsnOf(std::min(oldest, kMaxLsn));
    return 0;
}
