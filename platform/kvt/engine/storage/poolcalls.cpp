// The pool calls: queries, states and quiescers, tracking bits, the object
// map and file tokens.
#include <algorithm>
#include <cstring>
#include <map>

#include "database.h"
#include "kvtexport.h"
#include "latchhold.h"
#include "records.h"

namespace kvt::storage {

namespace {

struct StateRow {
    uint32_t bit;
    uint32_t conflicts;
    int32_t access;
};

constexpr StateRow kStates[] = {
#define KVT_NUMBER(name, value, meaning)
#define KVT_POOL_STATE(name, bit, conflicts, access, meaning) {bit, conflicts, access},
#include "poolstates.def"
#undef KVT_POOL_STATE
#undef KVT_NUMBER
};

constexpr uint32_t kQuiesceBits = SQLB_POOL_QUIESCED_SHARE | SQLB_POOL_QUIESCED_UPDATE | SQLB_POOL_QUIESCED_EXCLUSIVE;

constexpr uint32_t knownStates() {
    uint32_t all = 0;
    for (const StateRow& r : kStates) all |= r.bit;
    return all;
}

// The strength of a quiesce: exclusive over update over share.
int strength(uint32_t state) { return state == SQLB_POOL_QUIESCED_EXCLUSIVE ? 3 : state == SQLB_POOL_QUIESCED_UPDATE ? 2 : 1; }

bool quiescesClash(uint32_t wanted, uint32_t other) {
    if (wanted == SQLB_POOL_QUIESCED_EXCLUSIVE) return true;
    if (wanted == SQLB_POOL_QUIESCED_UPDATE) return other != SQLB_POOL_QUIESCED_SHARE;
    return other == SQLB_POOL_QUIESCED_EXCLUSIVE;
}

void recomputeQuiesce(PoolDef& def) {
    def.state &= ~kQuiesceBits;
    for (const SQLB_QUIESCER& q : def.quiescers) def.state |= q.state;
}

bool isQuiescer(const SQLB_QUIESCER& q, uint16_t pool, uint16_t table) { return q.poolId == pool && q.tableId == table; }

// A table quiesces again under the application that holds its quiesce; the
// same table quiesced by another application is another quiescer.
int setQuiesce(PoolDef& def, uint32_t wanted, uint16_t pool, uint16_t table, uint32_t application) {
    if (wanted != SQLB_POOL_QUIESCED_SHARE && wanted != SQLB_POOL_QUIESCED_UPDATE && wanted != SQLB_POOL_QUIESCED_EXCLUSIVE)
        return SQLB_STATE_REQUEST_NOT_VALID;
    auto same = [&](const SQLB_QUIESCER& q) { return isQuiescer(q, pool, table) && sqlbQuiescerOf(&q, application); };
    for (const SQLB_QUIESCER& q : def.quiescers)
        if (!same(q) && quiescesClash(wanted, q.state)) return SQLB_STATE_CONFLICT;
    auto own = std::find_if(def.quiescers.begin(), def.quiescers.end(), same);
    if (own != def.quiescers.end()) {
        own->state = wanted;  // a table quiesces again: its new mode counts
        if (application) own->application = application;
    } else {
        if (def.quiescers.size() >= SQLB_MAX_QUIESCERS) return SQLB_TOO_MANY_QUIESCERS;
        def.quiescers.push_back({pool, table, wanted, application});
    }
    recomputeQuiesce(def);
    return 0;
}

int setStates(PoolDef& def, uint32_t bits, bool test) {
    for (const StateRow& r : kStates)
        if ((bits & r.bit) && test && (def.state & r.conflicts)) return SQLB_STATE_CONFLICT;
    def.state |= bits;
    return 0;
}

// Applies one entry's operation to a pool's definition: 0 or its refusal.
int applyOperation(const SQLB_STATE_ENTRY& e, PoolDef& def) {
    const uint32_t clear = e.clearStates & ~uint32_t(SQLB_STATE_TRANSIENT), set = e.setStates & ~uint32_t(SQLB_STATE_TRANSIENT);
    if (((clear | set) & ~knownStates()) != 0) return SQLB_STATE_REQUEST_NOT_VALID;
    const auto pool = static_cast<uint16_t>(e.quiescerPool >> 16);
    const auto table = static_cast<uint16_t>(e.quiescerTable);
    switch (e.operation) {
    case SQLB_STATE_SET:
        if (clear & kQuiesceBits) return SQLB_STATE_REQUEST_NOT_VALID;  // only a reset lifts a quiesce
        def.state &= ~clear;
        if (int rc = setStates(def, set & ~kQuiesceBits, true)) return rc;
        return (set & kQuiesceBits) ? setQuiesce(def, set & kQuiesceBits, pool, table, e.quiescerApplication) : 0;
    case SQLB_STATE_FORCE:
        if ((clear | set) & kQuiesceBits) return SQLB_STATE_REQUEST_NOT_VALID;
        def.state &= ~clear;
        return setStates(def, set, false);
    case SQLB_STATE_CLEAR:
        if ((clear | set) & kQuiesceBits) return SQLB_STATE_REQUEST_NOT_VALID;
        def.state &= ~(clear | set);
        return 0;
    case SQLB_STATE_QUIESCE_RESET:
    case SQLB_STATE_QUIESCE_RESET_ALL:
        if (set) return SQLB_STATE_REQUEST_NOT_VALID;
        std::erase_if(def.quiescers, [&](const SQLB_QUIESCER& q) {
            return e.operation == SQLB_STATE_QUIESCE_RESET_ALL || isQuiescer(q, pool, table);
        });
        def.state &= ~(clear & ~kQuiesceBits);
        recomputeQuiesce(def);
        return 0;
    }
    return SQLB_STATE_REQUEST_NOT_VALID;
}

constexpr uint32_t kPendingBits = SQLB_POOL_LOAD_PENDING | SQLB_POOL_DELETE_PENDING;

// Applies one entry: 0 or its refusal. An entry that sets load pending or
// delete pending on a pool that had neither makes its table their owner;
// the owner goes with the last of the two bits.
int apply(const SQLB_STATE_ENTRY& e, PoolDef& def) {
    const uint32_t before = def.state;
    if (int rc = applyOperation(e, def)) return rc;
    if (!(def.state & kPendingBits)) {
        def.pendingOwnerPool = def.pendingOwnerTable = 0;
    } else if (!(before & kPendingBits)) {
        def.pendingOwnerPool = static_cast<uint16_t>(e.quiescerPool >> 16);
        def.pendingOwnerTable = static_cast<uint16_t>(e.quiescerTable);
    }
    return 0;
}

void fillInfo(Pool& pool, const PoolDef& def, SQLB_POOL_INFO& info) {
    info = SQLB_POOL_INFO{};
    info.poolId = pool.id;
    info.bufferPoolId = def.bufferPool;
    std::memcpy(info.name, def.name.data(), std::min(def.name.size(), sizeof info.name - 1));
    info.kind = pool.kind;
    info.pageSize = pool.pageSize;
    info.extentSize = pool.extentSize;
    info.prefetchSize = def.prefetchSize;
    info.state = def.state;
    info.flags = def.flags;
    info.containerCount = static_cast<uint32_t>(def.containers.size());
}

int queried(SQLB_GLOBALS* db, Pool& pool, SQLB_POOL_INFO& info) {
    {
        std::lock_guard<std::mutex> lock(db->tableMutex);
        fillInfo(pool, pool.def, info);
    }
    info.totalPages = pool.store->totalPages();
    info.usedPages = pool.store->highWater();
    return 0;
}

// The pool's definition read under the table mutex.
template <class Read>
int readDef(SQLB_GLOBALS* db, uint16_t poolId, Read read) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> lock(db->tableMutex);
    return read(pool->def);
}

bool tokenHeld(const PoolDef& def, uint16_t id) {
    return std::find(def.tokens.begin(), def.tokens.end(), id) != def.tokens.end();
}

thread_local bool t_rollForwardReplay = false;

}  // namespace

void setRollForwardReplay(bool on) { t_rollForwardReplay = on; }

}  // namespace kvt::storage

using namespace kvt::storage;

extern "C" KVT_EXPORT int sqlbQryPool(SQLB_GLOBALS* db, uint16_t poolId, SQLB_POOL_INFO* info) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool || !info) return db && info ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    return queried(db, *pool, *info);
}

extern "C" KVT_EXPORT int kvtStoragePoolPrefetchSize(SQLB_GLOBALS* db, uint16_t poolId, uint32_t* pages) {
    if (!pages) return SQLB_REQUEST_NOT_VALID;
    return readDef(db, poolId, [pages](const PoolDef& d) {
        *pages = d.prefetchSize;
        return 0;
    });
}

extern "C" KVT_EXPORT int sqlbQryPools(SQLB_GLOBALS* db, SQLB_POOL_INFO* pools, uint32_t capacity, uint32_t* count) {
    if (!db || !count || (capacity > 0 && !pools)) return SQLB_REQUEST_NOT_VALID;
    const auto all = poolsOf(db);
    *count = static_cast<uint32_t>(all.size());
    for (uint32_t i = 0; i < all.size() && i < capacity; ++i) queried(db, *all[i], pools[i]);
    return 0;
}

extern "C" KVT_EXPORT int sqlbGetPoolName(uint16_t poolId, char* name, SQLB_GLOBALS* db) {
    if (!name) return SQLB_REQUEST_NOT_VALID;
    name[0] = '\0';
    return readDef(db, poolId, [name](const PoolDef& d) {
        std::memcpy(name, d.name.c_str(), std::min<size_t>(d.name.size(), 18) + 1);
        name[18] = '\0';
        return 0;
    });
}

extern "C" KVT_EXPORT int sqlbGetPoolLifeLSN(SQLB_GLOBALS* db, uint16_t poolId, SQLP_LSN* lsn) {
    if (!lsn) return SQLB_REQUEST_NOT_VALID;
    return readDef(db, poolId, [lsn](const PoolDef& d) {
        *lsn = d.lifeLsn;
        return 0;
    });
}

extern "C" KVT_EXPORT int sqlbGetPoolRecoveryLSN(SQLB_GLOBALS* db, uint16_t poolId, SQLP_LSN* lsn) {
    if (!lsn) return SQLB_REQUEST_NOT_VALID;
    return readDef(db, poolId, [lsn](const PoolDef& d) {
        *lsn = d.recoveryLsn;
        return 0;
    });
}

extern "C" KVT_EXPORT int sqlbSetPoolRecoveryLSN(SQLB_GLOBALS* db, uint16_t poolId, const SQLP_LSN* lsn) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool || !lsn) return db && lsn ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    return changePool(db, *pool, [lsn](PoolDef& d) {
        d.recoveryLsn = *lsn;
        return 0;
    });
}

extern "C" KVT_EXPORT int sqlbGetDatapoolState(SQLB_GLOBALS* db, const uint16_t* poolIds, uint32_t count,
                                               SQLB_POOL_STATE* states) {
    if (!db || (count > 0 && (!poolIds || !states))) return SQLB_REQUEST_NOT_VALID;
    for (uint32_t i = 0; i < count; ++i) {
        SQLB_POOL_STATE& out = states[i];
        int rc = readDef(db, poolIds[i], [&out](const PoolDef& d) {
            out = SQLB_POOL_STATE{};
            out.state = d.state;
            out.quiescerCount = static_cast<uint32_t>(d.quiescers.size());
            out.pendingOwnerPool = d.pendingOwnerPool;
            out.pendingOwnerTable = d.pendingOwnerTable;
            std::copy(d.quiescers.begin(), d.quiescers.end(), out.quiescers);
            const SQLB_QUIESCER* current = nullptr;
            for (const SQLB_QUIESCER& q : d.quiescers)
                if (!current || strength(q.state) > strength(current->state)) current = &q;
            if (current) {
                out.quiescerPool = current->poolId;
                out.quiescerTable = current->tableId;
            }
            return 0;
        });
        if (rc) return rc;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqlbTestSetDatapoolState(SQLB_GLOBALS* db, const SQLB_STATE_ENTRY* entries, uint32_t count) {
    if (!db || (count > 0 && !entries)) return SQLB_REQUEST_NOT_VALID;
    std::vector<std::shared_ptr<Pool>> touched;
    for (uint32_t i = 0; i < count && (entries[i].poolId & 0xFFFF) != SQLB_STATE_END_OF_LIST; ++i) {
        std::shared_ptr<Pool> pool = poolOf(db, static_cast<uint16_t>(entries[i].poolId));
        if (!pool) return SQLB_POOL_NOT_FOUND;
        touched.push_back(pool);
    }
    // Every entry is applied to copies first: one refusal leaves every pool
    // as it was, and the table is written once for the whole request (or
    // with the caller's set of changes).
    std::lock_guard<std::mutex> lock(db->tableMutex);
    std::map<uint16_t, PoolDef> next;
    for (size_t i = 0; i < touched.size(); ++i) {
        auto [it, fresh] = next.try_emplace(touched[i]->id, touched[i]->def);
        if (int rc = apply(entries[i], it->second)) return rc;
    }
    std::map<uint16_t, PoolDef> before;
    for (const auto& pool : touched)
        if (!before.count(pool->id)) {
            before.emplace(pool->id, pool->def);
            pool->def = next.at(pool->id);
        }
    std::vector<Pool*> changed;
    for (const auto& pool : touched) changed.push_back(pool.get());
    int rc = commitPoolChanges(db, changed);
    if (rc)
        for (const auto& pool : touched) pool->def = before.at(pool->id);
    return rc;
}

extern "C" KVT_EXPORT int sqlbIsAllowed(SQLB_GLOBALS* db, uint16_t poolId, uint32_t) {
    return readDef(db, poolId, [](const PoolDef& d) {
        for (const StateRow& r : kStates)
            if ((d.state & r.bit) && r.access && !(t_rollForwardReplay && r.bit == SQLB_POOL_ROLLFORWARD_PENDING))
                return r.access;
        return 0;
    });
}

extern "C" KVT_EXPORT int sqlbLatchPool(SQLB_GLOBALS* db, uint16_t poolId, uint32_t mode) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    if (int rc = sqloltchInternal(&pool->tableSpaceLatch, mode)) return rc;
    // A drop that won the latch first has taken the pool away: its latch
    // must not stay held, since no unlatch could find it again.
    if (poolOf(db, poolId) != pool) {
        sqloulatInternal(&pool->tableSpaceLatch);
        return SQLB_POOL_NOT_FOUND;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqlbUnlatchPool(SQLB_GLOBALS* db, uint16_t poolId) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    return sqloulatInternal(&pool->tableSpaceLatch);
}

extern "C" KVT_EXPORT int sqlbGetObjectMap(SQLB_GLOBALS* db, uint16_t poolId, uint8_t* map) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool || !map) return db && map ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    pool->store->objectMap(map);
    return 0;
}

extern "C" KVT_EXPORT int sqlbHighWaterMark(SQLB_GLOBALS* db, uint16_t poolId, uint32_t* pages) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool || !pages) return db && pages ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    *pages = pool->store->highWater();
    return 0;
}

extern "C" KVT_EXPORT int kvtStorageSetTracking(SQLB_GLOBALS* db, uint16_t poolId, uint32_t clear, uint32_t set,
                                                uint32_t* flags) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    if (((clear | set) & ~uint32_t(SQLB_TRACK_MASK)) != 0) return SQLB_REQUEST_NOT_VALID;
    uint32_t now = 0;
    int rc = changePool(db, *pool, [&](PoolDef& d) {
        d.flags = (d.flags & ~clear) | set;
        now = d.flags;
        return 0;
    });
    if (rc == 0) pool->pageWritten.store((now & SQLB_TRACK_PAGE_WRITTEN) != 0, std::memory_order_release);
    if (rc == 0 && flags) *flags = now & SQLB_TRACK_MASK;
    return rc;
}

extern "C" KVT_EXPORT int sqlbGenFileToken(SQLB_GLOBALS* db, uint16_t poolId, uint16_t* token) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool || !token) return db && token ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    LatchHold hold(pool->latch, true);
    constexpr uint32_t kFirst = 2, kLast = 0xFFFD;  // ids 0 and 1 are the catalog's
    PoolDef def;
    {
        std::lock_guard<std::mutex> lock(db->tableMutex);
        def = pool->def;
    }
    if (def.tokens.size() >= SQLB_MAX_TOKENS) return SQLB_TABLESPACE_FULL;
    uint32_t id = std::clamp<uint32_t>(def.nextObject, kFirst, kLast);
    for (uint32_t tried = 0; tried <= kLast - kFirst; ++tried, id = id == kLast ? kFirst : id + 1)
        if (!tokenHeld(def, static_cast<uint16_t>(id)) && !pool->store->holdsObject(static_cast<uint16_t>(id))) {
            const auto chosen = static_cast<uint16_t>(id);
            int rc = changePool(db, *pool, [chosen](PoolDef& d) {
                d.tokens.push_back(chosen);
                d.nextObject = chosen == kLast ? kFirst : chosen + 1;
                return 0;
            });
            if (rc == 0) *token = chosen;
            return rc;
        }
    return SQLB_TABLESPACE_FULL;
}

extern "C" KVT_EXPORT int sqlbReleaseFileToken(SQLB_GLOBALS* db, uint16_t token, uint16_t poolId) {
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    LatchHold hold(pool->latch, true);
    return changePool(db, *pool, [token](PoolDef& d) {
        if (!tokenHeld(d, token)) return int(SQLB_REQUEST_NOT_VALID);
        std::erase(d.tokens, token);
        return 0;
    });
}
