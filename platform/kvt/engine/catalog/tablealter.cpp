// The table calls of the load that reach the catalog: the table's lock
// with its descriptor's fix in one call, and the table state the catalog
// keeps across restarts (sqldTableAlter kind 0x48).
#include <mutex>

#include "catalog.h"
#include "ddllog.h"
#include "sqlp.h"
#include "kvtexport.h"

namespace kvt::catalog {

namespace {

constexpr uint32_t kLoadStateBits = SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD;

// Writes the table's load-state bits into its row of TABLES and makes the
// snapshot that has them: published at once, or at the commit of the
// catalog's own unit when the log is open.
int writeLoadState(Catalog& c, uint16_t pool, uint16_t table, uint32_t bits, bool logged) {
    const std::shared_ptr<const Snapshot> s = c.ddlSnapshot();
    const TableInfo* info = s->table(pool, table);
    if (!info) return SQLD_TCB_NOT_FOUND;
    const PageTable& t = pageTable(CatalogTableId::CATALOG_TABLES);
    for (const StoredRow& r : s->rows(CatalogTableId::CATALOG_TABLES)) {
        if (r.rid != info->rowId) continue;
        Row changed = r.values;
        const uint32_t kept = uint32_t(integer(at(t, changed, "PAGESTATE")));
        changed[size_t(t.column("PAGESTATE"))] = int64_t((kept & ~kLoadStateBits) | bits);
        if (int rc = c.update(CatalogTableId::CATALOG_TABLES, r.rid, changed)) return rc;
        if (logged) return c.ddlDone({});
        if (int rc = c.flush()) return rc;
        std::shared_ptr<const Snapshot> next;
        if (int rc = c.load(next)) return rc;
        c.publish(std::move(next));
        return 0;
    }
    return SQLD_CATALOG_NOT_VALID;
}

// The bits outlast the unit of the load that sets them: they are a unit of the catalog's own.
int keepLoadState(Catalog& c, uint16_t pool, uint16_t table, uint32_t bits) {
    std::lock_guard<std::mutex> latch(c.ddlLatch());
    sqle_agent_privatecb* own = c.agent();
    const bool logged = txn::logging(own);
    if (logged)
        if (int rc = c.beginDdl(own)) return rc;
    int rc = writeLoadState(c, pool, table, bits, logged);
    if (logged) {
        const int ended = rc ? sqlrr_rollback(own, nullptr) : sqlrr_commit(own, nullptr);
        if (rc == 0) rc = ended;
    }
    return rc;
}

}  // namespace

}  // namespace kvt::catalog

using namespace kvt::catalog;

extern "C" KVT_EXPORT int sqldTableAlter(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                                         uint32_t, uint32_t kind, uint32_t flags, uint32_t, SQLD_TCB* tcb,
                                         const char*, uint16_t, const char*, uint16_t) {
    Catalog* c = catalogOfAgent(agent);
    if (!c || kind != SQLD_ALTER_LOAD_STATE || (flags & ~kLoadStateBits)) return SQLB_REQUEST_NOT_VALID;
    if (int rc = keepLoadState(*c, poolId, tableId, flags)) return rc;
    if (tcb) {
        // The fixed descriptor sees the bits at once; the next fix builds them from the catalog.
        __atomic_and_fetch(&tcb->flags, ~kLoadStateBits, __ATOMIC_ACQ_REL);
        __atomic_or_fetch(&tcb->flags, flags, __ATOMIC_ACQ_REL);
    }
    return 0;
}

extern "C" KVT_EXPORT int sqldLockTableFixTCB(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                                              uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                              uint32_t, const char*, uint16_t, const char*, uint16_t,
                                              SQLP_LOCK_REQUEST* lock, SQLD_TCB** tcb) {
    if (!tcb) return SQLB_REQUEST_NOT_VALID;
    if (lock) {
        lock->poolId = poolId;
        lock->objectId = tableId;
        lock->kind = SQLP_KIND_TABLE;
        if (int rc = sqldLockTable(agent, lock, 0)) return rc;
    }
    return sqldFixTCB(agent, poolId, tableId, 0, 8, tcb);
}
