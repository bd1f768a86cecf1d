// A restore's pool definitions and the data phase of its pools: blocks of
// an image's pool table checked as outside input, then taken as the pools'
// definitions with their containers made where missing; the data phase
// opens a pool's containers to the restore's writes and reads back what
// they wrote at its end.
#include <algorithm>
#include <cstring>
#include <map>

#include "database.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "storagelog.h"

namespace kvt::storage {

namespace {

struct RestoreContext {
    uint32_t mode = 0;
    uint32_t tolerate = 0;
    uint32_t blocks = 0;
};

struct Restores {
    std::mutex mutex;
    std::map<const SQLB_GLOBALS*, RestoreContext> open;
};

Restores& restores() {
    static auto* r = new Restores;  // outlives every database
    return *r;
}

bool underFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == '/' || path[folder.size()] == '\\') && path.find("..") == std::string::npos;
}

// The block as a pool's definition: every check of the pool table's reader
// (checksum, id at its place, name, sizes, relative paths that do not
// climb), and absolute container paths under the database folder only.
int definitionOf(SQLB_GLOBALS* db, uint32_t position, const void* block, uint32_t length,
                 std::optional<PoolDef>& def) {
    std::string why;
    int rc = length == SQLB_POOL_BLOCK_SIZE && position < SQLB_NO_POOL_ID ? 0 : SQLB_POOL_TABLE_NOT_VALID;
    if (rc == 0) rc = decodePoolBlock(static_cast<const uint8_t*>(block), uint16_t(position), def, why);
    if (rc == 0 && def)
        for (const ContainerDef& c : def->containers)
            if ((c.path[0] == '/' || c.path[0] == '\\') && !underFolder(c.path, db->folder)) {
                why = "container " + c.path + " lies outside the database folder";
                rc = SQLB_POOL_TABLE_NOT_VALID;
            }
    if (rc) {
        if (why.empty()) why = "its length or place";
        logFailure(kLogPool, 30, "a restored pool block at " + std::to_string(position) + " is refused: " + why, rc);
        def.reset();
    }
    return rc;
}

// The cache of the definition's buffer pool, else of the first one of its
// page size (the definition then names that one).
PageCache* cacheOf(SQLB_GLOBALS* db, PoolDef& def) {
    std::lock_guard<std::mutex> lock(db->bufferPoolsMutex);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < db->bufferPools.size(); ++i)
            if (db->bufferPools[i].pageSize == def.pageSize && (pass == 1 || db->bufferPools[i].id == def.bufferPool)) {
                def.bufferPool = db->bufferPools[i].id;
                return db->caches[i].get();
            }
    return nullptr;
}

bool sameStorage(const PoolDef& a, const PoolDef& b) {
    return a.kind == b.kind && a.pageSize == b.pageSize && a.extentSize == b.extentSize && a.containers == b.containers;
}

// Makes the containers of a pool that has none yet, or opens those that are
// all there; some there and some not cannot be put right here.
int containersOf(PoolStore& store, const PoolDef& def, const std::string& folder) {
    size_t present = 0;
    for (const ContainerDef& c : def.containers) {
        const std::string path = c.path[0] == '/' ? c.path : folder + "/" + c.path;
        uint32_t attributes = 0;
        if (sqloFileAttrib(path.c_str(), &attributes) == 0) ++present;
    }
    if (present == def.containers.size()) return store.open() == 0 ? 0 : SQLB_CONTAINERS_NOT_AVAILABLE;
    if (present != 0) return SQLB_CONTAINERS_NOT_AVAILABLE;
    return store.create() == 0 ? 0 : SQLB_CONTAINERS_NOT_AVAILABLE;
}

bool sharesContainers(const PoolDef& a, const PoolDef& b) {
    for (const ContainerDef& x : a.containers)
        for (const ContainerDef& y : b.containers)
            if (x.path == y.path) return true;
    return false;
}

// A pool the database lacks, or whose storage differs: a new one of the
// definition. Its containers are made before the old pool goes, so that a
// container that cannot be made leaves the database as it was; only when
// the two share a container path must the old one go first.
int replacePool(SQLB_GLOBALS* db, std::shared_ptr<Pool> old, PoolDef def) {
    PoolDef oldDef;
    if (old) {
        std::lock_guard<std::mutex> lock(db->tableMutex);
        oldDef = old->def;
    }
    const bool dropFirst = old && sharesContainers(oldDef, def);
    if (dropFirst)
        if (int rc = kvtStorageDropPool(db, old->id)) return rc;
    auto pool = std::make_shared<Pool>(def);
    pool->cache = cacheOf(db, pool->def);
    if (!pool->cache) return SQLB_NO_BUFFER_POOL;
    pool->store = PoolStore::make(pool->def, db->folder);
    if (int rc = containersOf(*pool->store, pool->def, db->folder)) {
        logFailure(kLogPool, 31, "the containers of restored pool " + def.name + " cannot be made", rc);
        return rc;
    }
    if (old && !dropFirst)
        if (int rc = kvtStorageDropPool(db, old->id)) {
            pool->store->destroy();
            return rc;
        }
    pool->pageWritten = (pool->def.flags & SQLB_TRACK_PAGE_WRITTEN) != 0;
    std::unique_lock<std::shared_mutex> places(db->poolsMutex);
    std::lock_guard<std::mutex> lock(db->tableMutex);
    for (const auto& p : db->pools)
        if (p && p->def.name == def.name) return SQLO_ALREADY_EXISTS;
    if (db->pools.size() <= def.id) db->pools.resize(def.id + 1);
    db->pools[def.id] = pool;
    KVT_KILLPOINT("restore.pooldef");
    const int rc = savePoolTable(db);
    if (rc) db->pools[def.id] = nullptr;
    return rc;
}

// A pool of the same storage takes the definition in place; its cached
// pages go, since the restore writes its pages anew.
int redefinePool(SQLB_GLOBALS* db, Pool& pool, PoolDef def) {
    pool.cache->purge(poolSelection(pool), true);
    if (!cacheOf(db, def) || def.bufferPool != pool.def.bufferPool) def.bufferPool = pool.def.bufferPool;
    return changePool(db, pool, [&](PoolDef& d) {
        KVT_KILLPOINT("restore.pooldef");
        d = def;
        return 0;
    });
}

bool restoring(const SQLB_GLOBALS* db) {
    std::lock_guard<std::mutex> lock(restores().mutex);
    return restores().open.count(db) != 0;
}

}  // namespace

}  // namespace kvt::storage

using namespace kvt::storage;

extern "C" KVT_EXPORT int sqlbOpenPoolRestore(SQLB_GLOBALS* db, uint32_t, uint32_t mode, uint32_t tolerate, uint32_t,
                                              uint32_t) {
    if (!db || (mode != SQLB_RESTORE_DATABASE && mode != SQLB_RESTORE_TABLESPACE)) return SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> lock(restores().mutex);
    auto [it, fresh] = restores().open.try_emplace(db);
    if (!fresh) return SQLB_STATE_CONFLICT;  // one restore of pool definitions at a time
    it->second.mode = mode;
    it->second.tolerate = tolerate;
    return 0;
}

extern "C" KVT_EXPORT int sqlbRestorePoolDef(SQLB_GLOBALS* db, uint32_t position, const void* block, uint32_t length) {
    if (!db || !block) return SQLB_REQUEST_NOT_VALID;
    if (!restoring(db)) return SQLB_STATE_REQUEST_NOT_VALID;
    std::optional<PoolDef> def;
    if (int rc = definitionOf(db, position, block, length, def)) return rc;
    if (!def) return 0;  // an id without a pool
    // No backup outlives the process that ran it.
    def->state &= ~uint32_t(SQLB_POOL_BACKUP_IN_PROGRESS);
    {
        std::lock_guard<std::mutex> lock(restores().mutex);
        ++restores().open[db].blocks;
    }
    std::shared_ptr<Pool> current = poolOf(db, def->id);
    if (current) {
        PoolDef now;
        {
            std::lock_guard<std::mutex> lock(db->tableMutex);
            now = current->def;
        }
        if (sameStorage(now, *def)) return redefinePool(db, *current, *def);
    }
    return replacePool(db, current, *def);
}

extern "C" KVT_EXPORT int sqlbClosePoolRestore(SQLB_GLOBALS* db, uint32_t, uint32_t) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> lock(restores().mutex);
    return restores().open.erase(db) ? 0 : SQLB_STATE_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlbStartPoolRestore(SQLB_GLOBALS* db, uint16_t poolId, uint32_t) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    int rc = changePool(db, *pool, [](PoolDef& d) {
        d.state |= SQLB_POOL_RESTORE_IN_PROGRESS;
        return 0;
    });
    if (rc == 0) {
        pool->cache->purge(poolSelection(*pool), true);
        pool->store->setRestoring(true);
    }
    return rc;
}

namespace kvt::storage {

namespace {

int endPoolRestore(SQLB_GLOBALS* db, uint16_t poolId) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return SQLB_POOL_NOT_FOUND;
    if (!pool->store->restoring()) return SQLB_STATE_REQUEST_NOT_VALID;
    // The pages written directly are the pool's now: its containers and
    // object table are read again before it leaves the restore, and the
    // objects it made are durable before anything relies on them.
    pool->cache->purge(poolSelection(*pool), true);
    if (int rc = pool->store->settleCreated()) return rc;
    pool->store->setRestoring(false);
    if (int rc = pool->store->open()) {
        logFailure(kLogPool, 32, "restored pool " + std::to_string(pool->id) + " does not open", rc);
        return rc;
    }
    const uint32_t highWater = pool->store->highWater();
    return changePool(db, *pool, [&](PoolDef& d) {
        d.state &= ~uint32_t(SQLB_POOL_RESTORE_IN_PROGRESS);
        d.highWater = highWater;
        return 0;
    });
}

}  // namespace

}  // namespace kvt::storage

extern "C" KVT_EXPORT int sqlbEndPoolRestore(SQLB_GLOBALS* db, const uint16_t* poolIds, uint32_t count, uint32_t) {
    if (!db || (count && !poolIds)) return SQLB_REQUEST_NOT_VALID;
    // The pools' new definitions go into the table with one write.
    if (int rc = kvtStorageBeginPoolChanges(db)) return rc;
    int rc = 0;
    for (uint32_t i = 0; i < count && rc == 0; ++i) rc = endPoolRestore(db, poolIds[i]);
    const int written = kvtStorageEndPoolChanges(db);
    return rc ? rc : written;
}
