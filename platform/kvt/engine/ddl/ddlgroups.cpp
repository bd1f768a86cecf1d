// CREATE and DROP DATABASE PARTITION GROUP, a group's new map, and the
// partitioning key of a new table (its group's nodes decide whether a table
// needs one).
#include <algorithm>
#include <set>

#include "ddlexecutor.h"
#include "partitionmaps.h"
#include "sqld.h"
#include "sqlk.h"
#include "sqlv.h"

namespace kvt::ddl {

namespace {

using namespace sqlfront;
using Id = catalog::CatalogTableId;
using catalog::Value;

// The nodes the ranges name (every node of the instance when none), each
// a node of the node file (-266 with the first that is not).
std::vector<uint16_t> groupNodes(const std::vector<PartitionRange>& ranges) {
    // The binary search below needs this list in ascending order.
    const std::vector<uint16_t> instance = catalog::instanceNodes();
    if (ranges.empty()) return instance;
    std::set<uint16_t> nodes;
    for (const PartitionRange& r : ranges)
        for (int32_t n = r.first; n <= r.last; ++n) {
            if (!std::binary_search(instance.begin(), instance.end(), uint16_t(n)))
                refuse(KVT_STORE_NODE_NOT_DEFINED, {std::to_string(n)});
            nodes.insert(uint16_t(n));
        }
    // The set drops duplicates and sorts, so ranges 3 to 5 and 4 to 6 give 3, 4, 5, 6. setGroupMap
    // searches a group's nodes by binary search and relies on that order.
    return {nodes.begin(), nodes.end()};
}

// The lowest id no group of the unit's snapshot holds: with 0, 1 and 3 taken it gives 2, so a
// dropped group's id can come back.
int16_t freeMapId(Unit& u) {
    std::set<int16_t> taken;
    for (const auto& [name, g] : u.snap().groups) taken.insert(g.mapId);
    int16_t id = 0;
    while (taken.count(id)) ++id;
    return id;
}

bool keyType(const ColumnDefinition& c) {
    // A DECIMAL's length word holds its precision and scale; others need none.
    const bool decimal = c.type.valueType == SQLV_TYPE_DECIMAL;
    // Precision goes in the low byte and scale in the high one: DECIMAL(10,2) gives 10 + 2 * 256 =
    // 522.
    const uint16_t word = decimal ? uint16_t((c.type.length & 0xFF) | (c.type.scale << 8)) : 1;
    uint16_t type = 0, length = 0;
    return sqlkbcan(uint16_t(c.type.valueType), word, &type, &length) == 0;
}

}  // namespace

void createPartitionGroup(Unit& u, const CreatePartitionGroup& s) {
    checkName(s.name);
    if (s.name.size() > 18) refuse(KVT_PARSE_NAME_TOO_LONG, {s.name});
    if (u.snap().group(s.name)) refuse(KVT_STORE_EXISTS, {s.name, "DATABASE PARTITION GROUP"});
    const std::vector<uint16_t> nodes = groupNodes(s.partitions);
    // The map id passes through u.assign, as createIndex does with its index id, so that another
    // node replaying the statement uses the recorded id and not its own lowest free one.
    catalog::GroupRows rows{s.name, u.authid, catalog::now(), u.assign(freeMapId(u)), nodes, catalog::defaultMap(nodes)};
    catalog::insertGroupRows(rows, [&](Id id, const catalog::Row& r) {
        u.insert(id, r);
        return 0;
    });
}

void dropPartitionGroup(Unit& u, const std::string& name) {
    const catalog::PartitionGroupInfo* g = u.snap().group(name);
    if (!g) refuse(KVT_STORE_NOT_FOUND, {name, "DATABASE PARTITION GROUP"});
    if (catalog::isSystemGroup(name)) refuse(KVT_STORE_SCHEMA_NOT_EMPTY, {name, "DATABASE"});
    // A table space still placed in the group blocks the drop, and the refusal names that space.
    for (const auto& [space, ts] : u.snap().tableSpaces)
        if (ts.nodeGroup == name) refuse(KVT_STORE_SCHEMA_NOT_EMPTY, {name, space});
    // Read before the removals, since g points into the unit's snapshot; the map's rows are found
    // by this id and not by the group's name.
    const int64_t mapId = g->mapId;
    u.removeWhere(Id::CATALOG_NODEGROUPS, {{"NGNAME", name}});
    u.removeWhere(Id::CATALOG_NODEGROUPDEF, {{"NGNAME", name}});
    u.removeWhere(Id::CATALOG_PARTITIONMAPS, {{"PMAP_ID", mapId}});
}

namespace {

[[noreturn]] void mapRefused(const std::string& group, const std::string& why) {
    refuse(KVT_STORE_MAP_REFUSED, {group, why});
}

// Whether the table holds a row (its lock taken first: no writer adds one
// until the unit ends).
bool holdsRows(Unit& u, const catalog::TableInfo& t) {
    lockTable(u, t);
    SQLD_TCB* tcb = nullptr;
    check(u.catalog.fix(t.poolId, t.tableId, &tcb, u.agent));
    SQLD_SCAN* scan = nullptr;
    int rc = sqldScanOpen(u.agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan);
    SQLD_ROW row;
    if (rc == 0) {
        // One fetch settles it: 0 means a row exists, SQLD_NO_MORE_ROWS an empty table.
        rc = sqldRowFetch(scan, &row);
        sqldmclo(scan);
    }
    // Unfixed before the error check, which may leave the function and would otherwise keep the
    // table fixed.
    u.catalog.unfix(tcb);
    if (rc != 0 && rc != SQLD_NO_MORE_ROWS) check(rc);
    return rc == 0;
}

}  // namespace

// Every check comes before the first catalog change. The new map keeps the group's map id, so the
// group's own row needs no update.
void setGroupMap(Unit& u, const std::string& name, const std::vector<uint16_t>& map) {
    const catalog::PartitionGroupInfo* g = u.snap().group(name);
    if (!g) refuse(KVT_STORE_NOT_FOUND, {name, "DATABASE PARTITION GROUP"});
    if (map.size() != catalog::kMapBuckets)
        mapRefused(name, "the map holds " + std::to_string(map.size()) + " node numbers, not 4096");
    for (uint16_t node : map)
        if (!std::binary_search(g->nodes.begin(), g->nodes.end(), node))
            mapRefused(name, "node " + std::to_string(node) + " is not a node of the group");
    // Stored rows were placed by the old map and would be looked for on the wrong nodes under a
    // new one. The group test comes first, so tables of other groups are neither locked nor
    // scanned.
    for (const auto& [key, table] : u.snap().tables)
        if (u.snap().groupOf(*table) == g && holdsRows(u, *table))
            mapRefused(name, "table " + table->schema + "." + table->name + " of the group holds rows");
    // Copies, because the changes below alter the catalog rows that g describes.
    const std::string group = g->name;
    const int64_t mapId = g->mapId;
    const std::vector<uint16_t> nodes = g->nodes;
    u.removeWhere(Id::CATALOG_PARTITIONMAPS, {{"PMAP_ID", mapId}});
    catalog::insertMapRows(mapId, map, [&](Id id, const catalog::Row& r) {
        u.insert(id, r);
        return 0;
    });
    for (uint16_t node : nodes) {
        // A group node the map leaves out stays in the group, marked unused: nodes 1, 2, 3 with a
        // map naming only 1 and 2 get Y, Y, N.
        const bool used = std::find(map.begin(), map.end(), node) != map.end();
        u.updateWhere(Id::CATALOG_NODEGROUPDEF, {{"IN_USE", std::string(used ? "Y" : "N")}},
                      {{"NGNAME", group}, {"NODENUM", int64_t{node}}});
    }
}

void requireGroup(Unit& u, const std::string& name) {
    if (!u.snap().group(name)) refuse(KVT_STORE_NOT_FOUND, {name, "DATABASE PARTITION GROUP"});
}

// Returns the named key once its columns are known to exist, have a usable type and appear once.
// With no key named, the first column of a usable type in declared order becomes the key.
std::vector<std::string> partitioningKeyOf(Unit& u, const CreateTable& s, const catalog::TableSpaceInfo& space) {
    const std::string table = u.schemaOf(s.table) + "." + s.table.name;
    const auto column = [&](const std::string& name) -> const ColumnDefinition& {
        for (const ColumnDefinition& c : s.columns)
            if (c.name == name) return c;
        refuse(KVT_STORE_COLUMN_NOT_FOUND, {name, table});
    };
    std::vector<std::string> key = s.options.partitioningKey;
    std::set<std::string> seen;
    for (const std::string& name : key) {
        if (!keyType(column(name))) refuse(KVT_STORE_NOT_SUPPORTED, {"PARTITIONING KEY", name});
        if (!seen.insert(name).second) refuse(KVT_STORE_COLUMN_EXISTS, {name});
    }
    if (key.empty())
        for (const ColumnDefinition& c : s.columns)
            if (keyType(c)) {
                key.push_back(c.name);
                break;
            }
    const catalog::PartitionGroupInfo* g = u.snap().group(space.nodeGroup);
    // An empty key passes when the group has a single node or the space's group is not found; with
    // two or more nodes the table is refused.
    if (key.empty() && g && g->nodes.size() > 1) refuse(KVT_STORE_NOT_SUPPORTED, {"PARTITIONING KEY", table});
    return key;
}

}  // namespace kvt::ddl
