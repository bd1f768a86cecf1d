// The data manager's database and its agents: LOCKTIMEOUT from db.cfg, the
// lock table, the temporary pool (made when missing, emptied of what a
// process before left in it), the LSN counter; and per agent its database
// and its temporary tables, dropped at its end, and its nested work areas.
#include <algorithm>
#include <array>
#include <new>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "cfgfile.h"
#include "dmdatabase.h"
#include "dmlog.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqli.h"
#include "sqls.h"

namespace kvt::dm {

namespace {

// An agent's entry is made on first use by sqldInitAgent or addTemporary, so `db` is still null
// when just a temporary has been noted.
struct AgentState {
    SQLD_DATABASE* db = nullptr;
    std::vector<SQLD_TCB*> temporaries;
    // The nested work areas: `depth` levels in use, each level's area kept
    // for its next request.
    std::array<std::vector<uint8_t>, SQLD_WORKAREA_LEVELS> workAreas;
    uint32_t depth = 0;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, AgentState> agents;
    std::unordered_map<SQLB_GLOBALS*, SQLD_DATABASE*> databases;
};

Registry& registry() {
    static auto* r = new Registry;  // outlives every database and agent
    return *r;
}

// LOCKTIMEOUT of the database's db.cfg; its default (-1) without one.
int32_t lockTimeoutOf(const std::string& folder) {
    kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
    kvt::inst::readConfig(folder + "/db.cfg", kvt::inst::ConfigScope::Database, block);
    int16_t seconds = -1;
    block.getBinary(kvt::inst::SQLF_DBTN_LOCKTIMEOUT, &seconds, sizeof seconds);
    return seconds;
}

// The temporary pool: the SMS pool of that name, made when there is none.
int findTempPool(SQLD_DATABASE& db) {
    std::vector<SQLB_POOL_INFO> pools(256);
    uint32_t count = 0;
    if (int rc = sqlbQryPools(db.globals, pools.data(), uint32_t(pools.size()), &count)) return rc;
    for (uint32_t i = 0; i < std::min<uint32_t>(count, uint32_t(pools.size())); ++i)
        if (std::strcmp(pools[i].name, kTempPoolName) == 0) {
            db.tempPool = pools[i].poolId;
            return 0;
        }
    SQLB_POOL_DEF def{};
    def.poolId = SQLB_NO_POOL_ID;
    std::strcpy(def.name, kTempPoolName);
    def.kind = SQLB_POOL_SMS;
    def.pageSize = 4096;
    def.containerCount = 1;
    std::strcpy(def.containers[0].path, kTempContainer);
    uint16_t id = 0;
    if (int rc = kvtStorageCreatePool(db.globals, &def, &id)) return rc;
    db.tempPool = id;
    return 0;
}

// What a process before left in the temporary pool goes: its tables were
// its agents' only.
int emptyTempPool(SQLD_DATABASE& db) {
    std::vector<uint8_t> map(SQLB_OBJECT_MAP_SIZE);
    if (int rc = sqlbGetObjectMap(db.globals, uint16_t(db.tempPool), map.data())) return rc;
    for (uint32_t id = 0; id < 8 * SQLB_OBJECT_MAP_SIZE; ++id) {
        // The map's bits run from the high end of each byte: object 10 is in byte 1, shifted right
        // by 7 - 2 = 5.
        if (!(map[id / 8] >> (7 - id % 8) & 1)) continue;
        // The map tells that an object id is in use, not of which kinds, so each kind is tried and
        // the not-found answers are passed over. Another error ends the walk and fails the open.
        for (uint8_t kind = SQLB_OBJ_DATA; kind <= SQLB_OBJ_BLOCK_MAP; ++kind) {
            SQLB_OBJECT_DESC o{};
            o.poolId = uint16_t(db.tempPool);
            o.objectId = uint16_t(id);
            o.kind = kind;
            const int rc = sqlbDMSDeleteObject(&o, db.globals);
            if (rc != 0 && rc != SQLO_NOT_FOUND && rc != SQLD_RECORD_NOT_FOUND && rc != SQLD_TABLE_NOT_FOUND)
                return rc;
        }
    }
    return 0;
}

// The LSN counter opens first, so that an LSN asked of it during the pool work comes from a
// reserved block. findTempPool sets the pool id that emptyTempPool reads, so their order is fixed
// too.
int openStorage(SQLD_DATABASE& db) {
    if (int rc = db.lsn.open(db.folder)) return rc;
    if (int rc = findTempPool(db)) return rc;
    return emptyTempPool(db);
}

}  // namespace

SQLD_DATABASE* databaseOf(const void* agent) {
    std::lock_guard<std::mutex> g(registry().mutex);
    auto it = registry().agents.find(agent);
    return it == registry().agents.end() ? nullptr : it->second.db;
}

// The mutex covers the lookup alone; sqldCloseDatabase deletes the object, so the pointer must not
// be used beyond that. A database opened without a page store is not entered here.
SQLD_DATABASE* databaseOfGlobals(SQLB_GLOBALS* globals) {
    std::lock_guard<std::mutex> g(registry().mutex);
    auto it = registry().databases.find(globals);
    return it == registry().databases.end() ? nullptr : it->second;
}

void addTemporary(const void* agent, SQLD_TCB* table) {
    std::lock_guard<std::mutex> g(registry().mutex);
    registry().agents[agent].temporaries.push_back(table);
}

// An unknown agent is ignored here, where addTemporary would make an entry for it. A table noted
// twice goes with one call, since std::erase removes every equal pointer.
void removeTemporary(const void* agent, SQLD_TCB* table) {
    std::lock_guard<std::mutex> g(registry().mutex);
    auto it = registry().agents.find(agent);
    if (it != registry().agents.end()) std::erase(it->second.temporaries, table);
}

}  // namespace kvt::dm

using namespace kvt::dm;

extern "C" KVT_EXPORT int sqldOpenDatabase(const char* folder, SQLB_GLOBALS* globals, SQLD_DATABASE** out) {
    if (!folder || !out) return SQLB_REQUEST_NOT_VALID;
    auto db = std::make_unique<SQLD_DATABASE>();
    db->folder = folder;
    db->globals = globals;
    db->locks = std::make_unique<kvt::lock::LockTable>(db->folder, lockTimeoutOf(db->folder));
    kvtSortRemoveSpillFiles(folder, 0);  // the runs of sorts whose process ended
    kvtIndexForgetBlocks();              // another process may have changed the indexes since
    if (globals) {
        {
            std::lock_guard<std::mutex> g(registry().mutex);
            if (registry().databases.count(globals)) return SQLO_FILE_LOCKED;
            // The entry goes in before openStorage, because kvtStorageNextLsn finds the counter
            // through it. Testing and claiming the page store under one lock lets just one of two
            // racing opens win.
            registry().databases[globals] = db.get();
        }
        if (int rc = openStorage(*db)) {
            logError(kDatabase, 10, "The data manager could not open the database's temporary pool or LSN counter.");
            std::lock_guard<std::mutex> g(registry().mutex);
            registry().databases.erase(globals);
            return rc;
        }
    }
    *out = db.release();
    return 0;
}

// Ends the database's agents, then frees it. The handle is gone even when an error comes back: the
// first failure is reported but does not stop the close.
extern "C" KVT_EXPORT int sqldCloseDatabase(SQLD_DATABASE* db) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    kvtIndexForgetBlocks();
    // The agents are gathered first and ended without the mutex, because sqldTermAgent takes it,
    // which is not recursive, and erases from the map this loop walks.
    std::vector<const void*> agents;
    {
        std::lock_guard<std::mutex> g(registry().mutex);
        for (const auto& [agent, state] : registry().agents)
            if (state.db == db) agents.push_back(agent);
    }
    int first = 0;
    for (const void* agent : agents) {
        const int rc = sqldTermAgent(static_cast<sqle_agent_privatecb*>(const_cast<void*>(agent)));
        if (first == 0) first = rc;
    }
    {
        std::lock_guard<std::mutex> g(registry().mutex);
        if (db->globals) registry().databases.erase(db->globals);
    }
    delete db;
    return first;
}

extern "C" KVT_EXPORT int sqldInitAgent(struct sqle_agent_privatecb* agent, SQLD_DATABASE* db) {
    if (!agent || !db) return SQLB_REQUEST_NOT_VALID;
    {
        std::lock_guard<std::mutex> g(registry().mutex);
        AgentState& state = registry().agents[agent];
        if (state.db && state.db != db) return SQLB_REQUEST_NOT_VALID;
        state.db = db;
    }
    kvt::lock::bindAgent(agent, db->locks.get());
    return 0;
}

// Drops the agent's temporaries, ends its unit of work and forgets it, in that order: the drops
// come while the agent still has its database and lock table. An unknown agent answers 0, so a
// second call changes nothing.
extern "C" KVT_EXPORT int sqldTermAgent(struct sqle_agent_privatecb* agent) {
    std::vector<SQLD_TCB*> temporaries;
    {
        std::lock_guard<std::mutex> g(registry().mutex);
        auto it = registry().agents.find(agent);
        if (it == registry().agents.end()) return 0;
        // A copy, so the drops run without the mutex and a removeTemporary call during them cannot
        // upset the loop.
        temporaries = it->second.temporaries;
    }
    int first = 0;
    for (SQLD_TCB* t : temporaries) {
        const int rc = sqldTableDrop(agent, t);
        if (first == 0) first = rc;
    }
    if (kvt::lock::LockTable* locks = kvt::lock::tableOf(agent)) locks->endUnitOfWork(agent, true);
    kvt::lock::unbindAgent(agent);
    std::lock_guard<std::mutex> g(registry().mutex);
    registry().agents.erase(agent);
    return first;
}

// Areas nest like a stack: with two out, levels 0 and 1 are in use and the next request takes
// level 2. After a free, a request at that level gets the same buffer again if it is large enough.
extern "C" KVT_EXPORT int sqldGetWorkArea(struct sqle_agent_privatecb* agent, uint32_t size, void** area) {
    if (!agent || !area) return SQLB_REQUEST_NOT_VALID;
    *area = nullptr;
    std::lock_guard<std::mutex> g(registry().mutex);
    auto it = registry().agents.find(agent);
    if (it == registry().agents.end()) return SQLB_REQUEST_NOT_VALID;  // not an agent of a database
    AgentState& state = it->second;
    if (state.depth >= SQLD_WORKAREA_LEVELS) return SQLD_WORKAREA_NESTING_TOO_DEEP;
    std::vector<uint8_t>& cached = state.workAreas[state.depth];
    // Zeros are written just when the buffer grows: after a 100-byte area, a 60-byte request at
    // the same level finds the earlier bytes in it.
    if (cached.size() < size) {
        try {
            cached.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return SQLO_NO_MEMORY;
        }
    }
    ++state.depth;
    *area = cached.data();
    return 0;
}

// Takes back the innermost area alone: the pointer must be the one the top level holds, so areas
// are freed in the reverse order of their requests. The buffer stays for reuse.
extern "C" KVT_EXPORT int sqldFreeWorkArea(struct sqle_agent_privatecb* agent, void* area) {
    std::lock_guard<std::mutex> g(registry().mutex);
    auto it = registry().agents.find(agent);
    if (it == registry().agents.end() || it->second.depth == 0 ||
        it->second.workAreas[it->second.depth - 1].data() != area)
        return SQLB_REQUEST_NOT_VALID;
    --it->second.depth;
    return 0;
}
