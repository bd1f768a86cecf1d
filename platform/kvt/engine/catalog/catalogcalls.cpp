// The catalog's C calls (kvtcatalog.h) and the table descriptor calls of
// sqld.h.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "catalog.h"
#include "ddlexecutor.h"
#include "kvtcatalog.h"
#include "kvtexport.h"
#include "sqlt.h"

// Holds a share in one immutable snapshot. What a reader sees through the handle stays fixed and
// alive until the handle is released, even if the catalog has moved on to a newer snapshot by
// then.
struct KVT_CATALOG_SNAPSHOT {
    std::shared_ptr<const kvt::catalog::Snapshot> snapshot;
};

using kvt::catalog::Catalog;

// A null owner is passed on as an empty string, so Catalog::create receives a real string in
// either case.
extern "C" KVT_EXPORT int kvtCatalogCreate(SQLD_DATABASE* db, const char* owner) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    return Catalog::create(db, owner ? owner : "");
}

namespace {

// The definition starts zeroed and strncpy fills at most one byte less than each field, so both
// strings stay terminated. A longer name or folder is cut without an error.
SQLB_POOL_DEF smsPool(uint16_t id, const char* name, const char* folder) {
    SQLB_POOL_DEF d{};
    d.poolId = id;
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.kind = SQLB_POOL_SMS;
    d.pageSize = 4096;
    d.extentSize = 32;
    d.prefetchSize = 32;
    d.containerCount = 1;
    std::strncpy(d.containers[0].path, folder, sizeof d.containers[0].path - 1);
    return d;
}

// The pools of a new database and its catalog, over the open page store.
int createPoolsAndCatalog(const char* folder, SQLB_GLOBALS* globals, const char* owner) {
    const SQLB_POOL_DEF pools[] = {smsPool(0, "SYSCATSPACE", "syscatspace"), smsPool(1, "TEMPSPACE1", "tempspace1"),
                                   smsPool(2, "USERSPACE1", "userspace1")};
    // The pools must exist before the database is opened over them. The first failure ends the
    // work at once, and pools made before it are left in place.
    for (const SQLB_POOL_DEF& p : pools) {
        uint16_t id = 0;
        if (int rc = kvtStorageCreatePool(globals, &p, &id)) return rc;
    }
    SQLD_DATABASE* db = nullptr;
    if (int rc = sqldOpenDatabase(folder, globals, &db)) return rc;
    const int rc = kvtCatalogCreate(db, owner);
    // The database is closed whether or not the catalog was made, and the earlier error wins. If
    // creation gives 0 and the close fails, the close's code is returned; if both fail, creation's
    // code is returned.
    const int closed = sqldCloseDatabase(db);
    return rc ? rc : closed;
}

}  // namespace

extern "C" KVT_EXPORT int kvtCatalogCreateDatabase(const char* folder, const char* owner) {
    if (!folder) return SQLB_REQUEST_NOT_VALID;
    if (int rc = kvtStorageCreate(folder)) return rc;
    SQLB_GLOBALS* globals = nullptr;
    if (int rc = kvtStorageOpen(folder, &globals)) return rc;
    // The store is opened once and lent to the helper, which closes its database before returning.
    // Only then is the store closed, so nothing opened here still uses globals at that point.
    const int rc = createPoolsAndCatalog(folder, globals, owner);
    const int closed = kvtStorageClose(globals);
    return rc ? rc : closed;
}

// The unique_ptr owns the handle until the last step. A failed open therefore frees it and leaves
// the caller's pointer untouched, while on success the caller owns it and gives it back through
// kvtCatalogClose.
extern "C" KVT_EXPORT int kvtCatalogOpen(SQLD_DATABASE* db, KVT_CATALOG** out) {
    if (!db || !out) return SQLB_REQUEST_NOT_VALID;
    auto c = std::make_unique<KVT_CATALOG>();
    if (int rc = Catalog::open(db, c->catalog)) return rc;
    // Reached only once the catalog is open, and run again for each further successful open.
    kvt::ddl::registerNodeRequests();
    *out = c.release();
    return 0;
}

// A null handle is accepted and also returns 0, because deleting null does nothing.
extern "C" KVT_EXPORT int kvtCatalogClose(KVT_CATALOG* catalog) {
    delete catalog;
    return 0;
}

// Runs the statement with no agent, which is the one thing that sets it apart from
// kvtCatalogExecuteInUnit. A null authid becomes an empty string. When an argument is refused, the
// sqlca is not written, so a caller must look at the return code first.
extern "C" KVT_EXPORT int kvtCatalogExecute(KVT_CATALOG* catalog, const char* authid, const char* statement,
                                            struct sqlca* ca) {
    if (!catalog || !statement || !ca) return SQLB_REQUEST_NOT_VALID;
    return kvt::ddl::execute(*catalog->catalog, nullptr, authid ? authid : "", statement, *ca);
}

// Here the agent is required: a null one is refused rather than quietly turned into the agentless
// form of kvtCatalogExecute.
extern "C" KVT_EXPORT int kvtCatalogExecuteInUnit(KVT_CATALOG* catalog, struct sqle_agent_privatecb* agent,
                                                  const char* authid, const char* statement, struct sqlca* ca) {
    if (!catalog || !agent || !statement || !ca) return SQLB_REQUEST_NOT_VALID;
    return kvt::ddl::execute(*catalog->catalog, agent, authid ? authid : "", statement, *ca);
}

extern "C" KVT_EXPORT int kvtCatalogSetMap(KVT_CATALOG* catalog, const char* authid, const char* group,
                                           const uint16_t* map, uint32_t count, struct sqlca* ca) {
    // A null map is accepted only together with a count of 0, which yields an empty node list. A
    // null map with a count of 4, say, is refused before the range is built from it.
    if (!catalog || !group || (!map && count) || !ca) return SQLB_REQUEST_NOT_VALID;
    const std::vector<uint16_t> nodes(map, map + count);
    return kvt::ddl::setMap(*catalog->catalog, authid ? authid : "", group, nodes, *ca);
}

// Each successful call makes a new handle that the caller must give to kvtCatalogSnapshotRelease.
// Until then it keeps its snapshot in memory.
extern "C" KVT_EXPORT int kvtCatalogSnapshotTake(KVT_CATALOG* catalog, KVT_CATALOG_SNAPSHOT** snapshot) {
    if (!catalog || !snapshot) return SQLB_REQUEST_NOT_VALID;
    *snapshot = new KVT_CATALOG_SNAPSHOT{catalog->catalog->snapshot()};
    return 0;
}

// An agent that owns the DDL in progress is given ddlSnapshot; other agents get the same snapshot
// as kvtCatalogSnapshotTake. The choice is made once, at this call, so a handle taken earlier does
// not follow later changes.
extern "C" KVT_EXPORT int kvtCatalogSnapshotOfAgent(KVT_CATALOG* catalog, struct sqle_agent_privatecb* agent,
                                                   KVT_CATALOG_SNAPSHOT** snapshot) {
    if (!catalog || !snapshot) return SQLB_REQUEST_NOT_VALID;
    Catalog& c = *catalog->catalog;
    *snapshot = new KVT_CATALOG_SNAPSHOT{c.ddlOwnedBy(agent) ? c.ddlSnapshot() : c.snapshot()};
    return 0;
}

// Gives up this handle's share; the snapshot itself goes away when its last holder lets go. Null
// is allowed.
extern "C" KVT_EXPORT void kvtCatalogSnapshotRelease(KVT_CATALOG_SNAPSHOT* snapshot) { delete snapshot; }

// Either output may be null when the caller wants only the other id, or only to learn whether the
// table exists. Nothing is written when the table is not found.
extern "C" KVT_EXPORT int kvtCatalogSnapshotFind(const KVT_CATALOG_SNAPSHOT* snapshot, const char* schema,
                                                 const char* name, uint16_t* poolId, uint16_t* tableId) {
    if (!snapshot || !schema || !name) return SQLB_REQUEST_NOT_VALID;
    const kvt::catalog::TableInfo* t = snapshot->snapshot->table(schema, name);
    if (!t) return SQLD_TCB_NOT_FOUND;
    if (poolId) *poolId = t->poolId;
    if (tableId) *tableId = t->tableId;
    return 0;
}

// The index is sought only among those of the given table, and both schema and name must match.
// The two failures are kept apart: SQLD_TCB_NOT_FOUND means there is no such table,
// SQLI_INDEX_NOT_FOUND means the table is there without that index.
extern "C" KVT_EXPORT int kvtCatalogSnapshotFindIndex(const KVT_CATALOG_SNAPSHOT* snapshot, uint16_t poolId,
                                                      uint16_t tableId, const char* schema, const char* name,
                                                      uint16_t* indexId) {
    if (!snapshot || !schema || !name || !indexId) return SQLB_REQUEST_NOT_VALID;
    const auto it = snapshot->snapshot->tables.find({poolId, tableId});
    if (it == snapshot->snapshot->tables.end()) return SQLD_TCB_NOT_FOUND;
    for (const kvt::catalog::IndexInfo& i : it->second->indexes)
        if (i.schema == schema && i.name == name) return *indexId = i.indexId, 0;
    return SQLI_INDEX_NOT_FOUND;
}

// The catalog is reached through the agent. An agent without one gets SQLD_TCB_NOT_FOUND, the
// answer for a missing table, whereas the unfix calls report an invalid request. The two unnamed
// arguments are ignored. A fix taken here is given back with sqldUnfixTCB.
extern "C" KVT_EXPORT int sqldFixTCB(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                                     uint32_t, uint32_t, SQLD_TCB** tcb) {
    if (!tcb) return SQLB_REQUEST_NOT_VALID;
    Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c) return SQLD_TCB_NOT_FOUND;
    return c->fix(poolId, tableId, tcb, agent);
}

// Fixes the table the object belongs to, by its table ids rather than its own object ids. The mode
// is handed on to sqldFixTCB, which ignores it.
extern "C" KVT_EXPORT int sqldFixTCBObj(struct sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* object,
                                        SQLD_TCB** tcb, SQLB_OBJECT_DESC** objectDesc, uint32_t mode) {
    if (!object || !tcb) return SQLB_REQUEST_NOT_VALID;
    if (int rc = sqldFixTCB(agent, object->tablePoolId, object->tableObjectId, 0, mode, tcb)) return rc;
    if (objectDesc) {
        // The descriptor's objects are read as a run of SQLD_TCB_OBJECTS entries starting at
        // dataObject and indexed by kind. The result points into the descriptor and is no copy, so
        // it may be used only while the fix is held.
        SQLB_OBJECT_DESC* objects = &(*tcb)->dataObject;
        // Only the low four bits select the entry: a kind of 0x12 selects entry 2. A value past
        // the end of the run falls back to entry 0.
        const uint8_t kind = object->kind & 0x0F;
        *objectDesc = kind < SQLD_TCB_OBJECTS ? &objects[kind] : &objects[0];
    }
    return 0;
}

extern "C" KVT_EXPORT int sqldUnfixTCB(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb) {
    Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c || !tcb) return SQLB_REQUEST_NOT_VALID;
    c->unfix(tcb);
    return 0;
}

extern "C" KVT_EXPORT int sqldUnFixAndDelTCB(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb) {
    Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c || !tcb) return SQLB_REQUEST_NOT_VALID;
    // The ids are copied and the entry forgotten while the caller's fix still holds the
    // descriptor. The unfix comes last, and tcb must not be touched after it.
    const uint16_t pool = uint16_t(tcb->poolId), table = uint16_t(tcb->tableId);
    c->forget(pool, table);
    c->unfix(tcb);
    return 0;
}

// Forgets the entry by its ids alone, for a caller that holds no fix; sqldUnFixAndDelTCB does the
// same and gives up a fix as well.
extern "C" KVT_EXPORT int sqldRemoveCachedTableEntry(struct sqle_agent_privatecb* agent, uint16_t poolId,
                                                     uint16_t tableId) {
    Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c) return SQLB_REQUEST_NOT_VALID;
    c->forget(poolId, tableId);
    return 0;
}

extern "C" KVT_EXPORT int sqldGetTableName(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                                           char* text, uint32_t room) {
    Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!text) return SQLB_REQUEST_NOT_VALID;
    const kvt::catalog::TableInfo* t = c ? c->snapshot()->table(poolId, tableId) : nullptr;
    if (!t) return SQLD_TCB_NOT_FOUND;
    const std::string name = t->schema + "." + t->name;
    // The terminator counts towards the room: schema S and table T make S.T, which needs 4 bytes.
    // With less room the caller's buffer is left as it was.
    if (name.size() + 1 > room) return SQLO_AREA_TOO_SMALL;
    std::memcpy(text, name.c_str(), name.size() + 1);
    return 0;
}

// Copies the whole run of descriptors from dataObject on, so the caller's array must have room for
// SQLD_TCB_OBJECTS entries.
extern "C" KVT_EXPORT int sqldGetTableObjects(struct sqle_agent_privatecb*, const SQLD_TCB* tcb,
                                              SQLB_OBJECT_DESC* objects) {
    if (!tcb || !objects) return SQLB_REQUEST_NOT_VALID;
    std::memcpy(objects, &tcb->dataObject, SQLD_TCB_OBJECTS * sizeof(SQLB_OBJECT_DESC));
    return 0;
}

extern "C" KVT_EXPORT int sqldLoadTableName(struct sqle_agent_privatecb*, SQLD_TCB* tcb) {
    // A descriptor the catalog built carries its names from its making.
    return tcb && tcb->name && tcb->nameLength ? 0 : SQLB_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT int sqldDumpTCB(const SQLD_TCB* tcb, uint32_t) {
    if (!tcb) return SQLB_REQUEST_NOT_VALID;
    // The fix count is read with an atomic load because other threads may change it while the
    // descriptor is being dumped.
    const std::string text = "TCB of table " + std::to_string(tcb->poolId) + "." + std::to_string(tcb->tableId) +
                             " (" + std::string(tcb->schema ? tcb->schema : "", tcb->schemaLength) + "." +
                             std::string(tcb->name ? tcb->name : "", tcb->nameLength) + "), flags " +
                             std::to_string(tcb->flags) + ", columns " + std::to_string(tcb->columnCount) +
                             ", fixes " + std::to_string(__atomic_load_n(&tcb->fixCount, __ATOMIC_ACQUIRE));
    sqlt_logerr_str(4, 21, 1, text.c_str(), tcb, sizeof *tcb, 3);
    return 0;
}

namespace {

// Positions follow the order of tableNames, so a number means the same table only within one
// snapshot. The name leads to a pool and table key, and the key to the table. The pointer returned
// belongs to the snapshot and lasts as long as the handle does.
const kvt::catalog::TableInfo* tableAt(const KVT_CATALOG_SNAPSHOT* snapshot, uint32_t at) {
    if (!snapshot || at >= snapshot->snapshot->tableNames.size()) return nullptr;
    auto it = snapshot->snapshot->tableNames.begin();
    std::advance(it, at);
    const auto found = snapshot->snapshot->tables.find(it->second);
    return found == snapshot->snapshot->tables.end() ? nullptr : found->second.get();
}

// Cuts the text to fit and always terminates it: TABLE in a field of 4 bytes becomes TAB. The room
// must be at least 1, since room - 1 would wrap at 0.
void putName(char* field, std::size_t room, const std::string& text) {
    const std::size_t n = std::min(text.size(), room - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

// A caller can list the tables by counting up from 0 until SQLD_TCB_NOT_FOUND comes back. A null
// snapshot gives that same code.
extern "C" KVT_EXPORT int kvtCatalogSnapshotTableAt(const KVT_CATALOG_SNAPSHOT* snapshot, uint32_t table,
                                                    KVT_CATALOG_TABLE_INFO* info) {
    if (!info) return SQLB_REQUEST_NOT_VALID;
    const kvt::catalog::TableInfo* t = tableAt(snapshot, table);
    if (!t) return SQLD_TCB_NOT_FOUND;
    putName(info->schema, sizeof info->schema, t->schema);
    putName(info->name, sizeof info->name, t->name);
    info->columns = static_cast<uint16_t>(t->columns.size());
    info->indexes = static_cast<uint16_t>(t->indexes.size());
    return 0;
}

extern "C" KVT_EXPORT int kvtCatalogSnapshotColumnAt(const KVT_CATALOG_SNAPSHOT* snapshot, uint32_t table,
                                                     uint16_t column, KVT_CATALOG_COLUMN_INFO* info) {
    if (!info) return SQLB_REQUEST_NOT_VALID;
    const kvt::catalog::TableInfo* t = tableAt(snapshot, table);
    if (!t || column >= t->columns.size()) return SQLD_TCB_NOT_FOUND;
    const kvt::catalog::ColumnInfo& c = t->columns[column];
    putName(info->name, sizeof info->name, c.name);
    info->type = c.type;
    info->length = c.length;
    info->scale = c.scale;
    info->nullable = c.nullable ? 1 : 0;
    const auto key = std::find(t->partitionKey.begin(), t->partitionKey.end(), column);
    // The sequence counts from 1 so that 0 can mean the column is not in the key. With a partition
    // key of columns 3 and 1, column 3 gets 1, column 1 gets 2 and column 0 gets 0.
    info->partitionKeySeq = key == t->partitionKey.end() ? 0 : uint16_t(key - t->partitionKey.begin() + 1);
    return 0;
}

extern "C" KVT_EXPORT int kvtCatalogSnapshotIndexAt(const KVT_CATALOG_SNAPSHOT* snapshot, uint32_t table,
                                                    uint16_t index, KVT_CATALOG_INDEX_INFO* info) {
    if (!info) return SQLB_REQUEST_NOT_VALID;
    const kvt::catalog::TableInfo* t = tableAt(snapshot, table);
    if (!t || index >= t->indexes.size()) return SQLD_TCB_NOT_FOUND;
    const kvt::catalog::IndexInfo& i = t->indexes[index];
    putName(info->schema, sizeof info->schema, i.schema);
    putName(info->name, sizeof info->name, i.name);
    info->uniqueRule = i.uniqueRule;
    info->columns = static_cast<uint16_t>(i.columns.size());
    std::string names;
    // Each name is preceded by its direction, which also separates the names: A ascending and B
    // descending give +A-B. Any order other than D is shown as plus.
    for (const auto& [name, order] : i.columns) names += std::string(1, order == 'D' ? '-' : '+') + name;
    // A list too long for the field is cut, possibly inside a name, while info->columns still
    // gives the full count.
    putName(info->columnNames, sizeof info->columnNames, names);
    return 0;
}
