// DDL records of the units: what the journal cannot take back (objects and
// table spaces made or dropped), written by the DDL executor, undone by a
// rollback or restart, redone by restart for a committed unit whose drops
// did not all run.
#include "ddllog.h"

#include "datapage.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

CatalogHooks& catalogHookSlot() {
    static CatalogHooks h;
    return h;
}

}  // namespace

void setCatalogHooks(const CatalogHooks& hooks) { catalogHookSlot() = hooks; }
const CatalogHooks& catalogHooks() { return catalogHookSlot(); }

bool readDdlRecord(const std::vector<uint8_t>& body, DdlRecord* out) {
    if (body.size() != 6 || body[0] < uint8_t(DdlAction::MadePool) || body[0] > uint8_t(DdlAction::DropBufferPool))
        return false;
    out->action = DdlAction(body[0]);
    out->pool = kvt::dm::get16(body.data() + 2);
    out->object = kvt::dm::get16(body.data() + 4);
    return true;
}

bool logging(const void* agent) { return logOfAgent(agent) != nullptr; }

bool unitLoadsATable(const void* agent) {
    const Unit* unit = agent ? unitOf(agent, false) : nullptr;
    return unit && unit->load;
}

int logDdl(sqle_agent_privatecb* agent, DdlAction action, uint16_t pool, uint16_t object) {
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    std::vector<uint8_t> body(6);
    body[0] = uint8_t(action);
    kvt::dm::put16(body.data() + 2, pool);
    kvt::dm::put16(body.data() + 4, object);
    uint64_t at = 0;
    if (int rc = writeRecord(*unit, SQLP_LR_DDL, 0, 0, body.data(), uint32_t(body.size()), &at)) return rc;
    unit->records.push_back({SQLP_LR_DDL, at, body});
    if (action == DdlAction::MadeBufferPool) return flushThrough(*unit->ldb, at);
    if (action != DdlAction::MadePool && action != DdlAction::MadeObject) return 0;
    // The pages of what the unit makes need no images: undoing the unit drops it whole.
    unit->made[objectKey(pool, object)] = unit->generation;
    return flushThrough(*unit->ldb, at);
}

int dropDdlObject(SQLD_DATABASE* db, uint16_t pool, uint16_t object) {
    if (!db) return SQLP_LOG_NOT_OPEN;
    if (object == 0) {
        const int rc = kvtStorageDropPool(db->globals, pool);
        return rc == SQLB_POOL_NOT_FOUND ? 0 : rc;
    }
    // Every object of the table that is there: its data, and its index,
    // long-field, LOB and block-map objects beside it in the pool.
    for (const uint8_t kind : {SQLB_OBJ_DATA, SQLB_OBJ_INDEX, SQLB_OBJ_LONG, SQLB_OBJ_LOB, SQLB_OBJ_LOB_ALLOC,
                               SQLB_OBJ_BLOCK_MAP}) {
        SQLB_OBJECT_DESC d{};
        d.poolId = d.tablePoolId = pool;
        d.objectId = d.tableObjectId = object;
        d.kind = kind;
        uint32_t pages = 0;
        if (sqlbSetupObjDesc(&d, db->globals) != 0) return 0;  // the table space is gone, and its objects
        if (sqlbGetObjSize(db->globals, &d, d.pageSize, &pages) != 0) continue;
        if (int rc = sqlbDMSDeleteObject(&d, db->globals)) return rc;
    }
    return 0;
}

int dropDdlBufferPool(SQLD_DATABASE* db, uint16_t id) {
    if (!db) return SQLP_LOG_NOT_OPEN;
    const int rc = kvtStorageDropBufferPool(db->globals, id);
    return rc == SQLB_NO_BUFFER_POOL ? 0 : rc;
}

// A DDL record undone: what the unit made goes again.
int undoDdl(sqle_agent_privatecb* agent, const std::vector<uint8_t>& body) {
    DdlRecord r;
    if (!readDdlRecord(body, &r)) return SQLP_LOG_RECORD_NOT_VALID;
    if (r.action == DdlAction::MadeBufferPool) return dropDdlBufferPool(kvt::dm::databaseOf(agent), r.pool);
    if (r.action != DdlAction::MadePool && r.action != DdlAction::MadeObject) return 0;
    if (const auto drop = catalogHooks().dropObject) return drop(agent, r.pool, r.object);
    return dropDdlObject(kvt::dm::databaseOf(agent), r.pool, r.object);
}

bool madeByUnit(const std::map<uint32_t, uint16_t>& made, uint16_t pool, uint16_t object) {
    return made.count(objectKey(pool, object)) || made.count(objectKey(pool, 0));
}

std::map<uint32_t, uint16_t> madeBy(const std::vector<UnitRecord>& records, size_t from) {
    std::map<uint32_t, uint16_t> made;
    DdlRecord r;
    for (size_t i = from; i < records.size(); ++i)
        if (records[i].kind == SQLP_LR_DDL && readDdlRecord(records[i].body, &r) &&
            (r.action == DdlAction::MadePool || r.action == DdlAction::MadeObject))
            made[objectKey(r.pool, r.object)] = 0;
    return made;
}

std::vector<JournalEntry> withoutMade(std::vector<JournalEntry> entries, const std::map<uint32_t, uint16_t>& made) {
    if (made.empty()) return entries;
    std::erase_if(entries, [&](const JournalEntry& e) { return madeByUnit(made, e.poolId, e.objectId); });
    return entries;
}

int redoDdlDrops(SQLD_DATABASE* db, const std::vector<UnitRecord>& records) {
    DdlRecord r;
    for (const UnitRecord& u : records)
        if (u.kind == SQLP_LR_DDL && readDdlRecord(u.body, &r) && r.action == DdlAction::DropsDone) return 0;
    for (const UnitRecord& u : records) {
        if (u.kind != SQLP_LR_DDL || !readDdlRecord(u.body, &r)) continue;
        if (r.action == DdlAction::DropBufferPool) {
            if (int rc = dropDdlBufferPool(db, r.pool)) return rc;
            continue;
        }
        if (r.action != DdlAction::DropPool && r.action != DdlAction::DropObject) continue;
        if (int rc = dropDdlObject(db, r.pool, r.action == DdlAction::DropPool ? 0 : r.object)) return rc;
    }
    return 0;
}

}  // namespace kvt::txn
