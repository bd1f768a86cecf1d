// The utilities' catalog services (sqlr.h) over the catalog's snapshot:
// the load's, and the quiesce information of a table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalog.h"
#include "kvtexport.h"
#include "rowtypes.h"
#include "sqloedu.h"
#include "sqlr.h"

namespace kvt::catalog {

namespace {

// The length is held to the size of the array, so an overlong one cannot read past it. A null name
// becomes empty text, which the lookups then treat as any other name.
std::string textOf(const sqlr_name* s) {
    return s ? std::string(s->data, std::min<size_t>(s->length, sizeof s->data)) : std::string();
}

// Clears the whole target first, so a short name leaves nothing of a longer one behind it. A name
// longer than the array is cut, and the length tells the cut size.
void setName(sqlr_name& out, const std::string& name) {
    out = sqlr_name{};
    out.length = uint16_t(std::min(name.size(), sizeof out.data));
    std::memcpy(out.data, name.data(), out.length);
}

// The refusal of a table the catalog lacks: -204 naming it.
int notFound(sqlca* ca, const std::string& name, const char* kind) {
    // The return code is the same with or without a sqlca; only the message tokens need one. They
    // point into `name` and `kind`, so both must live through the call.
    if (ca) {
        const uint16_t lengths[] = {uint16_t(name.size()), uint16_t(std::strlen(kind))};
        const char* tokens[] = {name.c_str(), kind};
        sqlegsca(KVT_STORE_NOT_FOUND, 2, lengths, tokens, ca);
    }
    return SQLD_TCB_NOT_FOUND;
}

// The table of the names in the agent's current snapshot.
struct Found {
    // Null when the agent has no catalog; snapshot and table are then null too.
    Catalog* catalog = nullptr;
    // Keeps `table` alive: the pointer leads into this snapshot, so whoever uses the table must
    // hold the Found, or a copy of this pointer, as long.
    std::shared_ptr<const Snapshot> snapshot;
    const TableInfo* table = nullptr;
};

// A missing catalog and a missing table both end with a null `table`, so callers test that field
// alone. Only `snapshot` tells the two apart, and it must not be followed before that test.
Found findTable(sqle_agent_privatecb* agent, const std::string& schema, const std::string& name) {
    Found f;
    f.catalog = catalogOfAgent(agent);
    if (!f.catalog) return f;
    f.snapshot = f.catalog->snapshotFor(agent);
    f.table = f.snapshot->table(schema, name);
    return f;
}

// Finds the table by the descriptor's ids instead of its names. The snapshot goes into `keep`,
// which the caller must hold while it uses the result.
const TableInfo* tableOf(sqle_agent_privatecb* agent, const sqlrg_pd* pd, std::shared_ptr<const Snapshot>& keep) {
    Catalog* c = catalogOfAgent(agent);
    if (!c || !pd) return nullptr;
    keep = c->snapshotFor(agent);
    return keep->table(pd->poolId, pd->tableId);
}

// Writes at most 20 bytes with no terminator, so the length is the only end mark. An unknown pool
// gives length 0 and leaves the name's bytes as they were.
void copyPoolName(const Snapshot& s, uint16_t pool, uint16_t& length, char (&name)[20]) {
    const TableSpaceInfo* ts = s.tableSpace(pool);
    const std::string n = ts ? ts->name : "";
    length = uint16_t(std::min(n.size(), sizeof name));
    std::memcpy(name, n.data(), length);
}

// Falls back to `otherwise` for an empty or unknown name; the callers pass the data pool, so a
// table with no separate index or long space reports the data pool for all three.
uint16_t poolNamed(const Snapshot& s, const std::string& name, uint16_t otherwise) {
    const TableSpaceInfo* ts = name.empty() ? nullptr : s.tableSpace(name);
    return ts ? ts->id : otherwise;
}

}  // namespace

}  // namespace kvt::catalog

using namespace kvt::catalog;

// Checks that the table is in the agent's snapshot and hands back the names it was given. Table
// comes before schema in the arguments, while findTable takes the schema first.
extern "C" KVT_EXPORT int sqlrLoadResolveTableAlias(struct sqle_agent_privatecb* agent, const char* table,
                                                    int32_t tableLength, const char* schema, int16_t schemaLength,
                                                    sqlr_name* realTable, sqlr_name* realSchema, struct sqlca* ca) {
    if (!table || !schema || !realTable || !realSchema || tableLength < 0 || schemaLength < 0)
        return SQLB_REQUEST_NOT_VALID;
    const std::string s(schema, size_t(schemaLength)), t(table, size_t(tableLength));
    if (!findTable(agent, s, t).table) return notFound(ca, s + "." + t, "TABLE");
    setName(*realTable, t);
    setName(*realSchema, s);
    return 0;
}

// Names the lock on the table's catalog row, the same row that sqlrLoadGetTableInfo waits on.
// Nothing is locked here.
extern "C" KVT_EXPORT int sqlrLoadGetSysTablesLockName(struct sqle_agent_privatecb* agent, const sqlr_name* table,
                                                       const sqlr_name* schema, SQLP_LOCKNAME* name) {
    if (!name) return SQLB_REQUEST_NOT_VALID;
    const Found f = findTable(agent, textOf(schema), textOf(table));
    if (!f.table) return SQLD_TCB_NOT_FOUND;
    // The mode only completes the request; the four fields copied below identify the lock and do
    // not include it.
    const SQLP_LOCK_REQUEST r = catalogRowLock(*f.table, SQLP_MODE_S);
    *name = SQLP_LOCKNAME{};
    name->poolId = r.poolId;
    name->objectId = r.objectId;
    name->rowId = r.rowId;
    name->kind = r.kind;
    return 0;
}

// Builds a descriptor in one allocation, the header followed by the columns, so one call of
// sqlrLoadFreeTableInfo releases it. The order is look up, wait for the row lock, look up again,
// then describe. The other functions take this descriptor back and read its ids, column count or
// columns. On every failure *descriptor stays null and there is nothing to free.
extern "C" KVT_EXPORT int sqlrLoadGetTableInfo(struct sqle_agent_privatecb* agent, const sqlr_name* table,
                                               const sqlr_name* schema, int32_t, int32_t, sqlrg_pd** descriptor,
                                               int32_t* descriptorLength, int32_t* poolId, int32_t* objectId,
                                               char* tableKind, char* tableKind2, struct sqlca* ca) {
    if (!descriptor) return SQLB_REQUEST_NOT_VALID;
    *descriptor = nullptr;
    const std::string s = textOf(schema), t = textOf(table);
    Found f = findTable(agent, s, t);
    if (!f.table) return notFound(ca, s + "." + t, "TABLE");
    // A DDL of the table holds its catalog row X: wait for it as any lock waits.
    SQLP_LOCK_REQUEST row = catalogRowLock(*f.table, SQLP_MODE_S);
    if (int rc = sqlplrq(agent, &row)) {
        if (ca) sqlzRcToSqlca(rc, ca);
        return rc;
    }
    // The snapshot taken before the wait may show the table as it was before the change, or a
    // table that has since been dropped. Everything below must use this second result.
    f = findTable(agent, s, t);  // what the DDL that held the row left
    if (!f.table) return notFound(ca, s + "." + t, "TABLE");
    const TableSpaceInfo* space = f.snapshot->tableSpace(f.table->poolId);
    SQLD_TCB tcb{};
    std::vector<SQLD_COLUMN> columns;
    if (!space) return notFound(ca, f.table->tableSpace, "TABLESPACE");
    // Runs before the allocation, so a failure here can return without freeing anything.
    if (int rc = describeTable(*f.table, *space, tcb, columns)) return rc;
    // The columns start SQLRG_PD_COLUMNS bytes into the block. sqlrLoadGetColumnInfo finds them by
    // the same offset, so the two must change together.
    const size_t size = SQLRG_PD_COLUMNS + columns.size() * sizeof(SQLD_COLUMN);
    // Zeroed memory, so header fields and gaps not set below read as 0.
    auto* pd = static_cast<sqlrg_pd*>(std::calloc(1, size));
    if (!pd) return SQLO_NO_MEMORY;
    pd->size = uint32_t(size);
    pd->poolId = f.table->poolId;
    pd->tableId = f.table->tableId;
    pd->columnCount = uint16_t(columns.size());
    pd->indexCount = uint16_t(f.table->indexes.size());
    pd->indexPoolId = poolNamed(*f.snapshot, f.table->indexTableSpace, f.table->poolId);
    pd->longPoolId = poolNamed(*f.snapshot, f.table->longTableSpace, f.table->poolId);
    pd->flags = tcb.flags;
    pd->pageSize = tcb.pageSize;
    pd->maxRecordLength = tcb.maxRecordLength;
    std::memcpy(reinterpret_cast<uint8_t*>(pd) + SQLRG_PD_COLUMNS, columns.data(), columns.size() * sizeof(SQLD_COLUMN));
    *descriptor = pd;
    if (descriptorLength) *descriptorLength = int32_t(size);
    if (poolId) *poolId = f.table->poolId;
    if (objectId) *objectId = f.table->tableId;
    if (tableKind) *tableKind = 'T';
    // 'V' marks a table with value compression and a blank any other.
    if (tableKind2) *tableKind2 = f.table->valueCompression ? 'V' : ' ';
    return 0;
}

extern "C" KVT_EXPORT void sqlrLoadFreeTableInfo(sqlrg_pd* descriptor) { std::free(descriptor); }

// Gives the pools of the table's data, indexes and long data, with names for those that differ.
// With data in pool 4, indexes in 5 and long data in 4, the ids are 4, 5 and 4, and only the data
// and index names are filled. A length of 0 for the long name then means "with the data", as the
// structure was cleared first.
extern "C" KVT_EXPORT int sqlrl_get_tspace_name(struct sqle_agent_privatecb* agent, const sqlr_name* schema,
                                                const sqlr_name* table, sqlrl_table_parms* parms, struct sqlca* ca) {
    if (!parms) return SQLB_REQUEST_NOT_VALID;
    const Found f = findTable(agent, textOf(schema), textOf(table));
    if (!f.table) return notFound(ca, textOf(schema) + "." + textOf(table), "TABLE");
    *parms = sqlrl_table_parms{};
    const Snapshot& s = *f.snapshot;
    parms->dataPoolId = f.table->poolId;
    parms->indexPoolId = poolNamed(s, f.table->indexTableSpace, f.table->poolId);
    parms->longPoolId = poolNamed(s, f.table->longTableSpace, f.table->poolId);
    copyPoolName(s, parms->dataPoolId, parms->dataLength, parms->dataName);
    // An index or long name only where the data lives apart from the table's own.
    if (parms->indexPoolId != parms->dataPoolId) copyPoolName(s, parms->indexPoolId, parms->indexLength, parms->indexName);
    if (parms->longPoolId != parms->dataPoolId) copyPoolName(s, parms->longPoolId, parms->longLength, parms->longName);
    return 0;
}

// Reports whether the table has a generated column other than an identity one. An identity column
// alone leaves the status 0, though its `generated` code is set as well.
extern "C" KVT_EXPORT int sqlrlgcpld(struct sqle_agent_privatecb* agent, const sqlr_name* schema, const sqlr_name* table,
                                     char, const sqlrg_pd*, int32_t* constraintStatus, struct sqlca* ca) {
    if (!constraintStatus) return SQLB_REQUEST_NOT_VALID;
    const Found f = findTable(agent, textOf(schema), textOf(table));
    if (!f.table) return notFound(ca, textOf(schema) + "." + textOf(table), "TABLE");
    *constraintStatus = 0;
    for (const ColumnInfo& c : f.table->columns)
        if (c.generated != ' ' && !c.identity) *constraintStatus |= SQLR_CONSTRAINT_GENERATED;
    return 0;
}

// Fills one entry per column in each array the caller passes; a null array is skipped. No capacity
// is passed, so the arrays must have room for the descriptor's column count.
extern "C" KVT_EXPORT int sqlrLoadGetColumnInfo(struct sqle_agent_privatecb* agent, const sqlrg_pd* descriptor,
                                                int32_t* attrA, int32_t* attrB, int32_t* flags, sqlr_name* names,
                                                int16_t* types, uint16_t* lengths, int32_t* attrC,
                                                int32_t* numColumns, int32_t* numGenColumns, int32_t* identityRef,
                                                struct sqlca* ca) {
    std::shared_ptr<const Snapshot> keep;
    const TableInfo* t = tableOf(agent, descriptor, keep);
    if (!t) return notFound(ca, "", "TABLE");
    const SQLD_COLUMN* columns =
        reinterpret_cast<const SQLD_COLUMN*>(reinterpret_cast<const uint8_t*>(descriptor) + SQLRG_PD_COLUMNS);
    // The snapshot may be newer than the descriptor and hold a different number of columns. The
    // smaller count keeps both the catalog's list and the descriptor's columns within bounds.
    const size_t count = std::min<size_t>(t->columns.size(), descriptor->columnCount);
    int32_t generated = 0;
    for (size_t i = 0; i < count; ++i) {
        const ColumnInfo& c = t->columns[i];
        int32_t f = c.nullable ? SQLR_COLUMN_NULLABLE : 0;
        if (c.identity) f |= SQLR_COLUMN_IDENTITY;
        // Identity and generated exclude each other in the flags, but ALWAYS below applies to
        // both. An identity column with code 'A' that refuses nulls gets IDENTITY and ALWAYS, and
        // is not in numGenColumns.
        if (c.generated != ' ' && !c.identity) {
            f |= SQLR_COLUMN_GENERATED;
            ++generated;
        }
        if (c.generated == 'A') f |= SQLR_COLUMN_ALWAYS;
        if (attrA) attrA[i] = int32_t(i);
        if (attrB) attrB[i] = columns[i].offset;
        if (flags) flags[i] = f;
        if (names) setName(names[i], c.name);
        if (types) types[i] = int16_t(columns[i].type);
        // A decimal's length comes from the descriptor's column, the others' from the catalog. The
        // snapshot keeps length 0 for types of fixed size (addColumns), so those report 0 here.
        if (lengths) lengths[i] = c.type == SQLV_TYPE_DECIMAL ? uint16_t(columns[i].length) : uint16_t(c.length);
        // Only types stored in a slot have a data width; the others report 0.
        if (attrC) attrC[i] = int32_t(kvt::dm::typeInfo(columns[i].type).storage == kvt::dm::Storage::Slot
                                          ? kvt::dm::slotDataWidth(columns[i])
                                          : 0);
    }
    if (numColumns) *numColumns = int32_t(count);
    if (numGenColumns) *numGenColumns = generated;
    if (identityRef) *identityRef = t->identitySequence;
    return 0;
}

// Describes the indexes of the descriptor's table as the agent's snapshot now has them. Either
// output array may be null, but the capacity is checked all the same.
extern "C" KVT_EXPORT int sqlrLoadGetIndexInfo(struct sqle_agent_privatecb* agent, const sqlrg_pd* descriptor,
                                               SQLD_IDEF* indexDefs, int32_t* indexAttr, uint32_t capacity,
                                               int32_t* numIndexes, struct sqlca* ca) {
    std::shared_ptr<const Snapshot> keep;
    const TableInfo* t = tableOf(agent, descriptor, keep);
    // An unknown table is reported ahead of a null count.
    if (!t || !numIndexes) return t ? SQLB_REQUEST_NOT_VALID : notFound(ca, "", "TABLE");
    *numIndexes = int32_t(t->indexes.size());
    // The count is already set, so a caller that gets this code can allocate that many entries and
    // call again. Neither array has been touched.
    if (t->indexes.size() > capacity) return SQLO_AREA_TOO_SMALL;
    for (size_t i = 0; i < t->indexes.size(); ++i) {
        const IndexInfo& index = t->indexes[i];
        SQLD_IDEF d{};
        d.indexId = index.indexId;
        for (const auto& [column, order] : index.columns) {
            // Columns of order 'I' take no key slot. An index on A ascending, B descending and C
            // with 'I' gets keyCount 2: A with flags 0 and B with flags 1. Keys past
            // SQLD_IDEF_MAX_KEYS are left out, which keeps the write inside `keys`.
            if (order == 'I' || d.keyCount >= SQLD_IDEF_MAX_KEYS) continue;
            for (size_t c = 0; c < t->columns.size(); ++c)
                if (t->columns[c].name == column) {
                    SQLD_IDEF_KEY& k = d.keys[d.keyCount++];
                    // The column's place in the table, counted from 0. An index column whose name
                    // the table lacks matches nothing and adds no key.
                    k.column = uint16_t(c);
                    k.flags = order == 'D' ? 1 : 0;
                    k.type = t->columns[c].type;
                    k.length = int16_t(t->columns[c].length);
                }
        }
        if (indexDefs) indexDefs[i] = d;
        if (indexAttr) indexAttr[i] = 1;
    }
    return 0;
}

// Unlike the table lookups, an unknown name here gives sqlcode 100 and no message tokens.
extern "C" KVT_EXPORT int sqlrLoadTablespaceNameToID(struct sqle_agent_privatecb* agent, const char* name,
                                                     int32_t length, uint16_t* id, struct sqlca* ca) {
    Catalog* c = catalogOfAgent(agent);
    if (!c || !name || length < 0 || !id) return SQLB_REQUEST_NOT_VALID;
    std::string n(name, size_t(length));
    // Drops the blanks that pad the name: in "TS1  " the last other character is at 2, so erasing
    // starts at 3. For a name of blanks only, npos + 1 wraps to 0 and the text becomes empty.
    n.erase(n.find_last_not_of(' ') + 1);
    const TableSpaceInfo* ts = c->snapshot()->tableSpace(n);
    if (!ts) {
        if (ca) {
            *ca = sqlca{};
            ca->sqlcode = 100;
        }
        return SQLB_POOL_NOT_FOUND;
    }
    *id = ts->id;
    return 0;
}

// Copies the map of the group that the table's data space belongs to. The caller's array must hold
// SQLR_PARTITION_MAP_ENTRIES entries, since no capacity is passed; mapBytes returns the size in
// bytes, not entries.
extern "C" KVT_EXPORT int sqlrLoadGetPartitionMap(struct sqle_agent_privatecb* agent, const sqlr_name* table,
                                                  const sqlr_name* schema, const sqlrg_pd*, int16_t* map,
                                                  int16_t* mapId, int32_t* mapBytes, struct sqlca* ca) {
    if (!map || !mapId || !mapBytes) return SQLB_REQUEST_NOT_VALID;
    const Found f = findTable(agent, textOf(schema), textOf(table));
    if (!f.table) return notFound(ca, textOf(schema) + "." + textOf(table), "TABLE");
    // Null when the data space names a group that the snapshot lacks.
    const PartitionGroupInfo* g = f.snapshot->groupOf(*f.table);
    if (!g) return notFound(ca, textOf(schema) + "." + textOf(table), "DATABASE PARTITION GROUP");
    for (size_t b = 0; b < SQLR_PARTITION_MAP_ENTRIES; ++b) map[b] = int16_t(g->map[b]);
    *mapId = g->mapId;
    *mapBytes = int32_t(SQLR_PARTITION_MAP_ENTRIES * sizeof *map);
    return 0;
}

// The nodes that the map names (where the table's rows are), ascending: the
// map of `mapId`, else the map of the table's group.
extern "C" KVT_EXPORT int sqlrLoadGetNodeInfo(struct sqle_agent_privatecb* agent, const sqlrg_pd* descriptor,
                                              int16_t mapId, int16_t* nodes, uint32_t capacity, int32_t* count,
                                              struct sqlca* ca) {
    std::shared_ptr<const Snapshot> keep;
    const TableInfo* t = tableOf(agent, descriptor, keep);
    if (!t) return notFound(ca, "", "TABLE");
    if (!nodes || !count) return SQLB_REQUEST_NOT_VALID;
    // The table's own group is the fallback; a group whose map id matches replaces it in the loop
    // below.
    const PartitionGroupInfo* g = keep->groupOf(*t);
    for (const auto& [name, group] : keep->groups)
        if (group.mapId == mapId) g = &group;
    if (!g) return notFound(ca, t->schema + "." + t->name, "DATABASE PARTITION GROUP");
    std::vector<uint16_t> used(g->map);
    // Sorting must come first, because unique drops only equal neighbours: a map of 3, 1, 3, 1
    // becomes 1, 1, 3, 3 and then 1, 3.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    *count = int32_t(used.size());
    // The count is set even when the nodes do not fit, so the caller learns the capacity it needs.
    if (used.size() > capacity) return SQLO_AREA_TOO_SMALL;
    for (size_t i = 0; i < used.size(); ++i) nodes[i] = int16_t(used[i]);
    return 0;
}

// Gives the number of partition key columns, which is the capacity that sqlrLoadGetPartKeyColumns
// needs. A table without a partition key gives 0.
extern "C" KVT_EXPORT int sqlrLoadGetPartColInfo(struct sqle_agent_privatecb* agent, const sqlr_name* table,
                                                 const sqlr_name* schema, const sqlrg_pd*, uint16_t* count,
                                                 struct sqlca* ca) {
    if (!count) return SQLB_REQUEST_NOT_VALID;
    const Found f = findTable(agent, textOf(schema), textOf(table));
    if (!f.table) return notFound(ca, textOf(schema) + "." + textOf(table), "TABLE");
    *count = uint16_t(f.table->partitionKey.size());
    return 0;
}

extern "C" KVT_EXPORT int sqlrLoadGetPartKeyColumns(struct sqle_agent_privatecb* agent, const sqlr_name* table,
                                                    const sqlr_name* schema, const sqlrg_pd* descriptor,
                                                    sqluGenColInfoRef* columns, uint16_t capacity, uint16_t* count,
                                                    struct sqlca* ca) {
    // A null array is allowed with capacity 0, which makes the call a query for the count alone.
    // It then returns SQLO_AREA_TOO_SMALL unless the key is empty.
    if (!count || (!columns && capacity)) return SQLB_REQUEST_NOT_VALID;
    const Found f = findTable(agent, textOf(schema), textOf(table));
    if (!f.table) return notFound(ca, textOf(schema) + "." + textOf(table), "TABLE");
    const std::vector<uint16_t>& key = f.table->partitionKey;
    *count = uint16_t(key.size());
    if (key.size() > capacity) return SQLO_AREA_TOO_SMALL;
    // The entries follow the order of the key, not of the table's columns; key[i] is the column's
    // place in the table.
    for (size_t i = 0; i < key.size(); ++i) {
        sqluGenColInfoRef& ref = columns[i];
        // Must run before the lines below, which add to the flags it leaves and read the
        // columnIndex it sets.
        describeColumnRef(*f.table, descriptor, key[i], ref);
        const ColumnInfo& c = f.table->columns[key[i]];
        // Here an identity column gets the flag too, as its `generated` code is set;
        // sqlrLoadGetColumnInfo keeps the two apart.
        if (c.generated != ' ') ref.flags |= SQLR_COLUMN_GENERATED;
        // The load reads word 0 as "the input may leave it out", and the
        // word at 48 as the nullability bits 0x4 and 0x8 of its key columns.
        ref.mayBeAbsent = c.defaultText || c.generated != ' ' || c.identity ? 1 : 0;
        ref.position = c.nullable ? 0xC : 0;
        // Both places start at the column's own: the input's column of the same number.
        std::memcpy(reinterpret_cast<uint8_t*>(&ref) + 40, &ref.columnIndex, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(&ref) + 44, &ref.columnIndex, 4);
    }
    return 0;
}

// Reports a table's ids and the distinct table spaces that hold its parts. The caller passes no
// agent, so it is taken from the thread's static data, and a thread without one fails with
// SQLO_CALL_FAILED.
extern "C" KVT_EXPORT int sqlr_quiesce_table_info(const char* schema, uint16_t schemaLength, const char* table,
                                                  uint16_t tableLength, int16_t, uint32_t* poolId, uint16_t* tableId,
                                                  uint8_t* kind, uint16_t* poolList, uint32_t* poolCount,
                                                  int32_t* found, int32_t* kindU, struct sqlca* ca) {
    if (!schema || !table || !poolId || !tableId || !kind || !poolList || !poolCount || !found || !kindU)
        return SQLB_REQUEST_NOT_VALID;
    *found = 0;
    *kindU = 0;
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    auto* agent = data ? static_cast<sqle_agent_privatecb*>(data->agent) : nullptr;
    if (!catalogOfAgent(agent)) {
        if (ca) sqlzRcToSqlca(SQLO_CALL_FAILED, ca);
        return SQLO_CALL_FAILED;
    }
    const Found f = findTable(agent, std::string(schema, schemaLength), std::string(table, tableLength));
    // A missing table is no error here: the code is 0 and *found stays 0, so callers must test
    // *found before they read the ids or the list.
    if (!f.table) return 0;
    *found = 1;
    *poolId = f.table->poolId;
    *tableId = f.table->tableId;
    kind[0] = 'T';
    kind[1] = '\0';
    const uint16_t pools[] = {f.table->poolId, poolNamed(*f.snapshot, f.table->indexTableSpace, f.table->poolId),
                              poolNamed(*f.snapshot, f.table->longTableSpace, f.table->poolId)};
    uint32_t n = 0;
    // Each pool goes in once, in the order data, index, long. Pools 4, 5 and 4 give 4, 5 and the
    // end mark, with a count of 2. With three different pools the list needs four places, and the
    // count leaves out the end mark.
    for (uint16_t p : pools)
        if (std::find(poolList, poolList + n, p) == poolList + n) poolList[n++] = p;
    poolList[n] = SQLB_STATE_END_OF_LIST;
    *poolCount = n;
    return 0;
}
