// What the backup services keep of a pool: its backup identities and
// positions, the tracking bits a backup sets and clears, its figures, and
// the rebalancer that the page store does not have. Every change goes
// through the pool table's writer (the block's checksum with it).
#include <cstring>

#include "database.h"
#include "kvtexport.h"

namespace kvt::storage {

namespace {

// Reads the pool's definition under the table mutex.
template <class Read>
int readPool(SQLB_GLOBALS* db, uint16_t poolId, Read read) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> lock(db->tableMutex);
    read(pool->def);
    return 0;
}

// Changes the pool's definition and writes the table.
int changeOf(SQLB_GLOBALS* db, uint16_t poolId, const std::function<void(PoolDef&)>& change) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    return changePool(db, *pool, [&](PoolDef& d) {
        change(d);
        return 0;
    });
}

// The tracking bits a backup's flag value leaves, or -1 for a value that is none.
int64_t trackingOf(uint32_t value) {
    switch (value) {
    case SQLB_BACKUP_FLAGS_FULL: return SQLB_TRACK_BACKUP_2;
    case SQLB_BACKUP_FLAGS_INCREMENTAL: return SQLB_TRACK_BACKUP_3;
    case SQLB_BACKUP_FLAGS_FULL_DONE: return 0;
    case SQLB_BACKUP_FLAGS_INCREMENTAL_DONE: return SQLB_TRACK_BACKUP_1;
    }
    return -1;
}

}  // namespace

}  // namespace kvt::storage

using namespace kvt::storage;

extern "C" KVT_EXPORT int sqlbGetFullBackupID(SQLB_GLOBALS* db, uint16_t poolId, SQLP_LSN* position, uint32_t* time) {
    return readPool(db, poolId, [&](const PoolDef& d) {
        if (position) *position = d.fullBackupLsn;
        if (time) *time = d.lastFullBackup;
    });
}

extern "C" KVT_EXPORT int sqlbGetLastBackupID(SQLB_GLOBALS* db, uint16_t poolId, SQLP_LSN* position, uint32_t* time) {
    return readPool(db, poolId, [&](const PoolDef& d) {
        if (position) *position = d.lastBackupLsn;
        if (time) *time = d.lastBackup;
    });
}

extern "C" KVT_EXPORT int sqlbSetFullBackupID(SQLB_GLOBALS* db, uint16_t poolId, const SQLP_LSN* position,
                                              uint32_t time) {
    if (!position) return SQLB_REQUEST_NOT_VALID;
    return changeOf(db, poolId, [&](PoolDef& d) {
        d.fullBackupLsn = *position;
        d.lastFullBackup = time;
    });
}

extern "C" KVT_EXPORT int sqlbSetLastBackupID(SQLB_GLOBALS* db, uint16_t poolId, const SQLP_LSN* position,
                                              uint32_t time) {
    if (!position) return SQLB_REQUEST_NOT_VALID;
    return changeOf(db, poolId, [&](PoolDef& d) {
        d.lastBackupLsn = *position;
        d.lastBackup = time;
    });
}

extern "C" KVT_EXPORT int sqlbGetPoolBackupLSN(SQLB_GLOBALS* db, uint16_t poolId, SQLP_LSN* position, uint32_t* count) {
    return readPool(db, poolId, [&](const PoolDef& d) {
        if (position) *position = d.backupLsn;
        if (count) *count = d.backupCount;
    });
}

extern "C" KVT_EXPORT int sqlbSetPoolBackupLSN(SQLB_GLOBALS* db, uint16_t poolId, const SQLP_LSN* position,
                                               uint32_t count) {
    if (!position) return SQLB_REQUEST_NOT_VALID;
    return changeOf(db, poolId, [&](PoolDef& d) {
        d.backupLsn = *position;
        d.backupCount = count;
    });
}

extern "C" KVT_EXPORT int sqlbSetPoolBackupTimes(SQLB_GLOBALS* db, uint16_t poolId, uint32_t time, uint32_t mode) {
    if (mode != SQLB_BACKUP_ONLINE && mode != SQLB_BACKUP_OFFLINE) return SQLB_REQUEST_NOT_VALID;
    return changeOf(db, poolId, [&](PoolDef& d) {
        d.backupTime = time;
        d.backupMode = mode;
    });
}

extern "C" KVT_EXPORT int sqlbSetPoolsLogAtBkp(SQLB_GLOBALS* db, uint16_t poolId, const SQLP_LSN* position,
                                               int32_t first, int32_t second, int32_t third) {
    if (!position) return SQLB_REQUEST_NOT_VALID;
    return changeOf(db, poolId, [&](PoolDef& d) {
        d.logAtBackupLsn = *position;
        d.logAtBackup[0] = first;
        d.logAtBackup[1] = second;
        d.logAtBackup[2] = third;
    });
}

extern "C" KVT_EXPORT int sqlbSetTbspaceFlagsForBackup(SQLB_GLOBALS* db, uint16_t poolId, uint32_t value) {
    const int64_t bits = trackingOf(value);
    if (bits < 0) return SQLB_REQUEST_NOT_VALID;
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    // The page-written bit goes with the others: the next page write sets
    // it again, under the same mutex, so no write is missed.
    int rc = changePool(db, *pool, [&](PoolDef& d) {
        d.flags = (d.flags & ~uint32_t(SQLB_TRACK_MASK)) | uint32_t(bits);
        pool->pageWritten.store(false, std::memory_order_release);
        return 0;
    });
    if (rc) {
        std::lock_guard<std::mutex> lock(db->tableMutex);
        pool->pageWritten.store((pool->def.flags & SQLB_TRACK_PAGE_WRITTEN) != 0, std::memory_order_release);
    }
    return rc;
}

extern "C" KVT_EXPORT int sqlbGetPoolStats(SQLB_GLOBALS* db, uint16_t poolId, SQLB_POOL_STATS* stats) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool || !stats) return db && stats ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    *stats = SQLB_POOL_STATS{};
    stats->highWater = pool->store->highWater();
    stats->totalPages = pool->store->totalPages();
    if (pool->kind == SQLB_POOL_DMS) {
        uint32_t containerPages = 0;
        {
            std::lock_guard<std::mutex> lock(db->tableMutex);
            for (const ContainerDef& c : pool->def.containers) containerPages += c.pages;
        }
        // Every container keeps its tag extent, the first the object
        // table's two as well (their pages are the store's, not the objects').
        const uint64_t reserved =
            uint64_t(pool->extentSize) * (pool->def.containers.size() + 1);
        stats->totalPages = containerPages;
        stats->usablePages = containerPages > reserved ? uint32_t(containerPages - reserved) : 0;
        stats->usedPages = stats->highWater > reserved ? uint32_t(stats->highWater - reserved) : 0;
    } else {
        stats->usedPages = stats->totalPages;
        stats->usablePages = stats->totalPages;
    }
    stats->freePages = stats->usablePages > stats->usedPages ? stats->usablePages - stats->usedPages : 0;
    return 0;
}

extern "C" KVT_EXPORT int sqlbWritePool(SQLB_GLOBALS* db, uint16_t poolId) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> lock(db->tableMutex);
    return savePoolTable(db);
}

extern "C" KVT_EXPORT int sqlbAcquirePhantomQuiesce(SQLB_GLOBALS* db, uint16_t poolId) {
    return poolOf(db, poolId) ? 0 : db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlbTriggerRebalancer(SQLB_GLOBALS* db, uint16_t poolId, uint32_t command) {
    if (command != SQLB_REBALANCE_PAUSE && command != SQLB_REBALANCE_RESUME && command != SQLB_REBALANCE_RESTORE)
        return SQLB_REQUEST_NOT_VALID;
    return poolOf(db, poolId) ? 0 : db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlbGetRebalancerState(SQLB_GLOBALS* db, uint16_t poolId, uint32_t* state) {
    if (!state) return SQLB_REQUEST_NOT_VALID;
    *state = 0;
    return poolOf(db, poolId) ? 0 : db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlbDestroyRebalancers(SQLB_GLOBALS* db) { return db ? 0 : SQLB_REQUEST_NOT_VALID; }

extern "C" KVT_EXPORT int sqlbUnsetPoolSkipContainerFlag(SQLB_GLOBALS* db) { return db ? 0 : SQLB_REQUEST_NOT_VALID; }

extern "C" KVT_EXPORT int sqlbGetPoolState(SQLB_GLOBALS* db, uint16_t poolId, uint32_t* state) {
    if (!state) return SQLB_REQUEST_NOT_VALID;
    return readPool(db, poolId, [&](const PoolDef& d) { *state = d.state; });
}
