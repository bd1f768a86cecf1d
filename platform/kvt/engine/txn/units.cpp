// The units of work of the agents: one per agent, begun by its first change
// or record, ended by the commit or rollback driver. Records of a unit are
// chained by the previous LSN in their headers.
#include <unordered_map>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlt.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

// The mutex guards the map and the callback fields, not the contents of a Unit: unitOf hands out a
// pointer that is used after the lock is released.
struct Units {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<Unit>> byAgent;
    KVT_TXN_HOOKS hooks{};
    KVT_TXN_END_CALLBACK end = nullptr;
    void* endContext = nullptr;
};

Units& units() {
    static auto* u = new Units;  // outlives every agent
    return *u;
}

}  // namespace

void logError(Function function, uint32_t probe, const std::string& text) {
    sqlt_logerr_str(0x10, function, probe, text.c_str(), nullptr, 0, 2);
}

// The map owns each Unit through a unique_ptr, so a returned pointer survives a rehash when other
// agents are added. It ends with forgetUnit, or when abandonUnits puts a fresh Unit in its place.
// A null agent gets null even with `make`.
Unit* unitOf(const void* agent, bool make) {
    if (!agent) return nullptr;
    Units& u = units();
    std::lock_guard<std::mutex> g(u.mutex);
    auto it = u.byAgent.find(agent);
    if (it != u.byAgent.end()) return it->second.get();
    if (!make) return nullptr;
    auto unit = std::make_unique<Unit>();
    unit->agent = static_cast<sqle_agent_privatecb*>(const_cast<void*>(agent));
    return (u.byAgent[agent] = std::move(unit)).get();
}

void forgetUnit(const void* agent) {
    Units& u = units();
    std::lock_guard<std::mutex> g(u.mutex);
    u.byAgent.erase(agent);
}

// The idle journal is tried before the log is compared because finishUnit sets a unit's ldb to
// null: a unit between transactions no longer names its log but may still keep a journal for it.
void abandonUnits(LogDatabase& ldb, bool asACrash) {
    Units& u = units();
    std::lock_guard<std::mutex> g(u.mutex);
    for (auto& [agent, unit] : u.byAgent) {
        // A crash leaves the journals kept between units (restart passes them over).
        if (unit->journal.discardIdle(&ldb, ldb.log.get(), !asACrash) || unit->ldb != &ldb) continue;
        // The journal and the log keep what the next restart needs of it.
        unit->journal.close();
        // Replaced in the map slot, so the loop's iteration stays valid; only the agent and the
        // utility field carry over.
        auto fresh = std::make_unique<Unit>();
        fresh->agent = unit->agent;
        fresh->entry.utility = unit->entry.utility;
        unit = std::move(fresh);
    }
}

// Repeated calls are harmless, since a nonzero id returns at once. Both refusals come before the
// unit is touched, so a failed begin leaves its id 0.
int beginUnit(Unit& unit) {
    if (unit.id) return 0;
    LogDatabase* ldb = logOfAgent(unit.agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (ldb->bad) return SQLP_DATABASE_BAD;
    unit.ldb = ldb;
    unit.id = ldb->log->newUnitId();
    // finishUnit must hand this same value back through unitEnded.
    unit.beganAt = ldb->log->unitBegins();
    unit.entry.unitId = uint32_t(unit.id);
    return 0;
}

// The chain moves on only after a successful append. With records at LSN 100 and then 180, the
// first has previous 0, the second previous 100, and firstRecordLsn stays 100. Here `lsn` may be
// null.
int writeRecord(Unit& unit, uint16_t kind, uint16_t flags, uint16_t partType, const uint8_t* body, uint32_t length,
                uint64_t* lsn) {
    if (int rc = beginUnit(unit)) return rc;
    if (kind == SQLP_LR_LOAD_START) unit.load = true;
    kvt::log::RecordHeader h;
    h.kind = kind;
    h.flags = uint16_t(flags | unit.recordFlags);
    h.unit = uint32_t(unit.id);
    h.previous = unit.lastLsn;
    h.partType = partType;
    uint64_t position = 0;
    if (int rc = unit.ldb->log->append(h, body, length, &position)) return rc;
    unit.lastLsn = kvt::log::lsnOfPosition(position);
    if (!unit.firstRecordLsn) unit.firstRecordLsn = unit.lastLsn;
    if (lsn) *lsn = unit.lastLsn;
    return 0;
}

// No Unit is touched, so no chain or begin position changes. Unlike in writeRecord, `lsn` must not
// be null, and it is left unset when the append fails.
int writeLooseRecord(LogDatabase& ldb, uint32_t unit, uint16_t kind, const uint8_t* body, uint32_t length,
                     uint64_t* lsn) {
    kvt::log::RecordHeader h;
    h.kind = kind;
    h.unit = unit;
    uint64_t position = 0;
    if (int rc = ldb.log->append(h, body, length, &position)) return rc;
    *lsn = kvt::log::lsnOfPosition(position);
    return 0;
}

int flushThrough(LogDatabase& ldb, uint64_t lsn) {
    // The bound is one past the record's position: a record at position 500 asks for 501.
    return ldb.log->flushBefore(kvt::log::positionOfLsn(lsn) + 1);
}

void releaseOwnership(Unit& unit) {
    if (!unit.ldb) return;
    std::lock_guard<std::mutex> g(unit.ldb->ownersMutex);
    for (const auto& [key, changed] : unit.objects) {
        auto it = unit.ldb->owners.find(key);
        // An entry that by now names another unit is left alone.
        if (it != unit.ldb->owners.end() && it->second == &unit) unit.ldb->owners.erase(it);
    }
}

int noteForcedObject(const void* agent, const SQLB_OBJECT_DESC& object) {
    Unit* unit = unitOf(agent, false);
    if (!unit || !unit->id) return SQLP_LOG_NOT_OPEN;
    // Pool, object and kind together identify an object; a repeat keeps the descriptor noted
    // first.
    for (const SQLB_OBJECT_DESC& d : unit->forced)
        if (d.poolId == object.poolId && d.objectId == object.objectId && d.kind == object.kind) return 0;
    unit->forced.push_back(object);
    return 0;
}

int noteDeferredPages(const void* agent, const SQLB_OBJECT_DESC& object, const std::vector<uint32_t>& pages) {
    Unit* unit = unitOf(agent, false);
    if (!unit || !unit->id) return SQLP_LOG_NOT_OPEN;
    const uint8_t kind = uint8_t(object.kind & SQLB_OBJ_KIND_MASK);
    // Widened to 64 bits before the shift, or the pool's high bits would be lost. Pool 2, object
    // 5, kind 3 gives 0x2000503. Later calls merge into the same set: pages 4, 5 and then 5, 6
    // leave 4, 5, 6.
    DeferredObject& d = unit->deferred[uint64_t(objectKey(object.poolId, object.objectId)) << 8 | kind];
    d.object = object;
    d.pages.insert(pages.begin(), pages.end());
    return 0;
}

uint64_t unitIdOf(const void* agent) {
    const Unit* unit = unitOf(agent, false);
    return unit ? unit->id : 0;
}

// The order matters: releaseOwnership reads the objects and the ldb, and unitEnded needs beganAt,
// so all three must run before the clearing below. A failed journal drop is reported only at the
// end, with the unit cleared all the same. The Unit itself stays in the map for the agent's next
// work.
int finishUnit(Unit& unit) {
    releaseOwnership(unit);
    int rc = unit.journal.drop(unit.ldb ? unit.ldb->log.get() : nullptr);
    if (unit.ldb && unit.id) unit.ldb->log->unitEnded(unit.beganAt);
    const SQLP_TENTRY keep = unit.entry;
    sqle_agent_privatecb* agent = unit.agent;
    unit.id = 0;
    unit.ldb = nullptr;
    unit.beganAt = unit.lastLsn = unit.firstRecordLsn = 0;
    unit.records.clear();
    unit.pending.clear();
    unit.savepoint.reset();
    unit.statementSavepoint.reset();
    unit.imaged.clear();
    // The buffers in spareImages are kept for the next unit.
    unit.savepointImages.clear();
    unit.made.clear();
    unit.journalEntries = 0;
    unit.objects.clear();
    unit.forced.clear();
    unit.deferred.clear();
    unit.inBulkInsert = false;
    unit.load = false;
    unit.entry = SQLP_TENTRY{};
    unit.entry.utility = keep.utility;
    unit.agent = agent;
    return rc;
}

void discardIdleJournals(LogDatabase& ldb) {
    Units& u = units();
    std::lock_guard<std::mutex> g(u.mutex);
    // Removed at once: the restart that follows reads the folder.
    for (auto& [agent, unit] : u.byAgent) unit->journal.discardIdle(&ldb, nullptr, true);
}

const KVT_TXN_HOOKS& hooks() { return units().hooks; }

void callEndCallback(sqle_agent_privatecb* agent, int committed) {
    Units& u = units();
    KVT_TXN_END_CALLBACK end;
    void* context;
    {
        // Copied under the lock but called outside it: the mutex is not recursive, so a callback
        // that reached unitOf would otherwise deadlock.
        std::lock_guard<std::mutex> g(u.mutex);
        end = u.end;
        context = u.endContext;
    }
    if (end) end(context, agent, committed);
}

}  // namespace kvt::txn

using namespace kvt::txn;

// The table is copied, so the caller need not keep it; null clears the hooks.
extern "C" KVT_EXPORT void kvtTxnSetHooks(const KVT_TXN_HOOKS* table) {
    Units& u = units();
    std::lock_guard<std::mutex> g(u.mutex);
    u.hooks = table ? *table : KVT_TXN_HOOKS{};
}

extern "C" KVT_EXPORT void kvtTxnSetEndCallback(KVT_TXN_END_CALLBACK callback, void* context) {
    Units& u = units();
    std::lock_guard<std::mutex> g(u.mutex);
    u.end = callback;
    u.endContext = context;
}

// Only makes the entry; its id stays 0 until beginUnit runs with the first record or change.
extern "C" KVT_EXPORT int sqlpInitAgent(struct sqle_agent_privatecb* agent) {
    return unitOf(agent, true) ? 0 : SQLP_LOG_NOT_OPEN;
}

// When the rollback fails the unit is not forgotten, so the call can be made again. An agent
// without a unit gets 0.
extern "C" KVT_EXPORT int sqlpTermAgent(struct sqle_agent_privatecb* agent) {
    Unit* unit = unitOf(agent, false);
    if (unit && unit->id) {
        // An agent that ends inside a unit takes it back, as a rollback would.
        if (int rc = sqlrr_rollback(agent, nullptr)) return rc;
    }
    forgetUnit(agent);
    return 0;
}

// Points into the Unit: finishUnit resets the entry in place, so the pointer holds across
// transactions until the unit is forgotten or abandoned.
extern "C" KVT_EXPORT SQLP_TENTRY* sqlpGetTransactionEntry(struct sqle_agent_privatecb* agent) {
    Unit* unit = unitOf(agent, false);
    return unit ? &unit->entry : nullptr;
}
