// The table calls of the load that reach the catalog: the table's lock
// with its descriptor's fix in one call, and the table state the catalog
// keeps across restarts (sqldTableAlter kinds 0x48 and 0x49).
#include <mutex>

#include "catalog.h"
#include "ddllog.h"
#include "sqlp.h"
#include "kvtexport.h"

namespace kvt::catalog {

namespace {

constexpr uint32_t kLoadStateBits = SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD;
constexpr uint32_t kReconcileBits =
    SQLD_TCB_RECONCILE_PENDING | SQLD_TCB_RECONCILE_NOT_POSSIBLE | SQLD_TCB_RECONCILE_DEFERRED;

}  // namespace

// One change of a table's row of TABLES, made as a unit of the catalog's
// own: published at once without a log, at that unit's commit with one.
int alterTableRow(Catalog& c, const std::function<const TableInfo*(const Snapshot&)>& pick,
                  const std::function<void(const TableInfo&, const PageTable&, Row&)>& change, bool forLoad) {
    std::lock_guard<std::mutex> latch(c.ddlLatch());
    sqle_agent_privatecb* own = c.agent();
    const bool logged = txn::logging(own);
    if (logged)
        if (int rc = c.beginDdl(own)) return rc;
    if (logged && forLoad)
        if (int rc = sqlpSetLrecFlags(own, SQLP_LR_FLAG_LOAD)) return rc;
    int rc = SQLD_CATALOG_NOT_VALID;
    const std::shared_ptr<const Snapshot> s = c.ddlSnapshot();
    const TableInfo* info = pick(*s);
    const PageTable& t = pageTable(CatalogTableId::CATALOG_TABLES);
    if (!info) rc = SQLD_TCB_NOT_FOUND;
    for (const StoredRow& r : s->rows(CatalogTableId::CATALOG_TABLES)) {
        if (!info || r.rid != info->rowId) continue;
        Row changed = r.values;
        change(*info, t, changed);
        if ((rc = c.update(CatalogTableId::CATALOG_TABLES, r.rid, changed))) break;
        if (logged) {
            rc = c.ddlDone({});
            break;
        }
        std::shared_ptr<const Snapshot> next;
        if ((rc = c.flush()) || (rc = c.load(next))) break;
        c.publish(std::move(next));
        break;
    }
    if (logged) {
        const int ended = rc ? sqlrr_rollback(own, nullptr) : sqlrr_commit(own, nullptr);
        if (rc == 0) rc = ended;
        if (forLoad) (void)sqlpResetLrecFlags(own, SQLP_LR_FLAG_LOAD);
    }
    return rc;
}

int alterTableRowInUnit(Catalog& c, sqle_agent_privatecb* agent,
                        const std::function<const TableInfo*(const Snapshot&)>& pick,
                        const std::function<void(const TableInfo&, const PageTable&, Row&)>& change) {
    // Without a log there is no unit to undo the change: it is made at once.
    if (!agent || !txn::logging(agent)) return alterTableRow(c, pick, change);
    // As a DDL statement of the unit: the catalog's lock until the unit ends.
    if (int rc = c.beginDdl(agent)) return rc;
    const std::shared_ptr<const Snapshot> s = c.ddlSnapshot();
    const TableInfo* info = pick(*s);
    if (!info) return SQLD_TCB_NOT_FOUND;
    const PageTable& t = pageTable(CatalogTableId::CATALOG_TABLES);
    for (const StoredRow& r : s->rows(CatalogTableId::CATALOG_TABLES)) {
        if (r.rid != info->rowId) continue;
        Row changed = r.values;
        change(*info, t, changed);
        if (int rc = c.update(CatalogTableId::CATALOG_TABLES, r.rid, changed)) return rc;
        return c.ddlDone({});
    }
    return SQLD_CATALOG_NOT_VALID;
}

namespace {

// The bits of `mask` take the values of `bits`; they outlast the unit of
// the utility that sets them, unless that unit holds the catalog already
// (a load put the table into check pending): a unit of the catalog's own
// would wait for it for ever, so the bits join that unit and its first
// commit makes both durable.
int keepState(Catalog& c, sqle_agent_privatecb* agent, uint16_t pool, uint16_t table, uint32_t mask, uint32_t bits,
              bool inUnit = false) {
    const auto pick = [&](const Snapshot& s) { return s.table(pool, table); };
    const auto change = [&](const TableInfo&, const PageTable& t, Row& row) {
        const uint32_t kept = uint32_t(integer(at(t, row, "PAGESTATE")));
        row[size_t(t.column("PAGESTATE"))] = int64_t((kept & ~mask) | (bits & mask));
    };
    if (agent && (inUnit || c.ddlOwnedBy(agent))) return alterTableRowInUnit(c, agent, pick, change);
    return alterTableRow(c, pick, change, txn::unitLoadsATable(agent));
}

// The bits a kind changes (0: a kind or bits it does not take).
uint32_t maskOf(uint32_t kind, uint32_t flags, uint32_t flags2) {
    uint32_t mask = 0;
    if (kind == SQLD_ALTER_LOAD_STATE) mask = kLoadStateBits;
    else if (kind == SQLD_ALTER_RECONCILE_STATE) mask = flags2 & kReconcileBits;
    if (!mask || (flags & ~mask) || (kind == SQLD_ALTER_RECONCILE_STATE && (flags2 & ~kReconcileBits))) return 0;
    return mask;
}

int alter(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, uint32_t kind, uint32_t flags,
          uint32_t flags2, SQLD_TCB* tcb, bool inUnit) {
    Catalog* c = catalogOfAgent(agent);
    const uint32_t mask = maskOf(kind, flags, flags2);
    if (!c || !mask) return SQLB_REQUEST_NOT_VALID;
    if (int rc = keepState(*c, agent, poolId, tableId, mask, flags, inUnit)) return rc;
    if (tcb) {
        // The fixed descriptor sees the bits at once; the next fix builds them from the catalog.
        __atomic_and_fetch(&tcb->flags, ~mask, __ATOMIC_ACQ_REL);
        __atomic_or_fetch(&tcb->flags, flags, __ATOMIC_ACQ_REL);
    }
    return 0;
}

}  // namespace

}  // namespace kvt::catalog

using namespace kvt::catalog;

extern "C" KVT_EXPORT int sqldTableAlter(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                                         uint32_t, uint32_t kind, uint32_t flags, uint32_t flags2, SQLD_TCB* tcb,
                                         const char*, uint16_t, const char*, uint16_t) {
    return alter(agent, poolId, tableId, kind, flags, flags2, tcb, false);
}

extern "C" KVT_EXPORT int kvtTableAlterInUnit(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                                              uint32_t kind, uint32_t flags, uint32_t flags2, SQLD_TCB* tcb) {
    return alter(agent, poolId, tableId, kind, flags, flags2, tcb, true);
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
