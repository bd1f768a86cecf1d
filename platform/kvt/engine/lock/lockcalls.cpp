// The lock manager's calls (sqlp.h): each finds the lock table of the
// agent's database (sqldInitAgent) and asks it.
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "lockmodes.h"
#include "locktable.h"
#include "sqlp.h"

using kvt::lock::LockTable;

namespace {

LockTable* tableFor(const void* agent, const void* request) {
    return request ? kvt::lock::tableOf(agent) : nullptr;
}

// The table lock of a unit that this thread's agent was granted last,
// while no lock anywhere changed otherwise since (lockChanges): a row call
// asks again for its table's intent lock at every row, and asking for a
// mode the grant covers changes nothing, so it is answered here.
struct KeptTableLock {
    const void* agent = nullptr;
    uint16_t pool = 0, object = 0;
    uint32_t mode = SQLP_MODE_NONE;
    uint64_t changes = 0;
};
thread_local KeptTableLock t_kept;

bool unitTableLock(const SQLP_LOCK_REQUEST& r) {
    return r.kind == SQLP_KIND_TABLE && r.duration == SQLP_DURATION_UNIT && !(r.attributes & SQLP_ATTR_HOLD);
}

bool keptCovers(const void* agent, const SQLP_LOCK_REQUEST& r) {
    return unitTableLock(r) && t_kept.agent == agent && t_kept.pool == r.poolId && t_kept.object == r.objectId &&
           kvt::lock::validMode(r.mode) && kvt::lock::covers(t_kept.mode, r.mode) &&
           t_kept.changes == kvt::lock::lockChanges().load(std::memory_order_acquire);
}

}  // namespace

extern "C" KVT_EXPORT int sqlplrq(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request) {
    if (request && keptCovers(agent, *request)) {
        request->heldMode = t_kept.mode;
        return 0;
    }
    LockTable* t = tableFor(agent, request);
    if (!t) return SQLP_LOCK_NOT_VALID;
    const uint64_t changes = kvt::lock::lockChanges().load(std::memory_order_acquire);
    const int rc = t->request(agent, *request, LockTable::Ask::Request);
    if (rc == 0 && unitTableLock(*request))
        t_kept = {agent, request->poolId, request->objectId, request->heldMode, changes};
    return rc;
}

extern "C" KVT_EXPORT int sqlplrl(struct sqle_agent_privatecb* agent, const SQLP_LOCK_REQUEST* request) {
    LockTable* t = tableFor(agent, request);
    return t ? t->release(agent, *request) : SQLP_LOCK_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlplhld(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request) {
    LockTable* t = tableFor(agent, request);
    return t ? t->request(agent, *request, LockTable::Ask::Hold) : SQLP_LOCK_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlpluhd(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request) {
    LockTable* t = tableFor(agent, request);
    return t ? t->unhold(agent, *request) : SQLP_LOCK_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlpUpgradeLock(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request) {
    LockTable* t = tableFor(agent, request);
    return t ? t->request(agent, *request, LockTable::Ask::Upgrade) : SQLP_LOCK_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlpDowngradeLock(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request) {
    LockTable* t = tableFor(agent, request);
    return t ? t->downgrade(agent, *request) : SQLP_LOCK_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlpSetDeadlockPriority(struct sqle_agent_privatecb*, int32_t) { return 0; }

extern "C" KVT_EXPORT int kvtLockEndUnitOfWork(struct sqle_agent_privatecb* agent) {
    LockTable* t = kvt::lock::tableOf(agent);
    if (!t) return SQLP_LOCK_NOT_VALID;
    t->endUnitOfWork(agent, false);
    return 0;
}

extern "C" KVT_EXPORT int kvtLockDump(struct sqle_agent_privatecb* agent) {
    LockTable* t = kvt::lock::tableOf(agent);
    if (!t) return SQLP_LOCK_NOT_VALID;
    t->dump("Lock table dump");
    return 0;
}

extern "C" KVT_EXPORT void kvtLockInjectDeadlock(void) { kvt::lock::injectDeadlock(); }
