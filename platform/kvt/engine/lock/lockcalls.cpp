// The lock manager's calls (sqlp.h): each finds the lock table of the
// agent's database (sqldInitAgent) and asks it.
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "locktable.h"
#include "sqlp.h"

using kvt::lock::LockTable;

namespace {

LockTable* tableFor(const void* agent, const void* request) {
    return request ? kvt::lock::tableOf(agent) : nullptr;
}

}  // namespace

extern "C" KVT_EXPORT int sqlplrq(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request) {
    LockTable* t = tableFor(agent, request);
    return t ? t->request(agent, *request, LockTable::Ask::Request) : SQLP_LOCK_NOT_VALID;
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
