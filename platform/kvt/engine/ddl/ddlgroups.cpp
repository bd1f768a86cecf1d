// CREATE and DROP DATABASE PARTITION GROUP, and the partitioning key of a
// new table (its group's nodes decide whether a table needs one).
#include <algorithm>
#include <set>

#include "ddlexecutor.h"
#include "partitionmaps.h"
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
    const std::vector<uint16_t> instance = catalog::instanceNodes();
    if (ranges.empty()) return instance;
    std::set<uint16_t> nodes;
    for (const PartitionRange& r : ranges)
        for (int32_t n = r.first; n <= r.last; ++n) {
            if (!std::binary_search(instance.begin(), instance.end(), uint16_t(n)))
                refuse(KVT_STORE_NODE_NOT_DEFINED, {std::to_string(n)});
            nodes.insert(uint16_t(n));
        }
    return {nodes.begin(), nodes.end()};
}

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
    catalog::GroupRows rows{s.name, u.authid, catalog::now(), freeMapId(u), nodes, catalog::defaultMap(nodes)};
    catalog::insertGroupRows(rows, [&](Id id, const catalog::Row& r) {
        u.insert(id, r);
        return 0;
    });
}

void dropPartitionGroup(Unit& u, const std::string& name) {
    const catalog::PartitionGroupInfo* g = u.snap().group(name);
    if (!g) refuse(KVT_STORE_NOT_FOUND, {name, "DATABASE PARTITION GROUP"});
    if (catalog::isSystemGroup(name)) refuse(KVT_STORE_CATALOG_READ_ONLY, {name});
    for (const auto& [space, ts] : u.snap().tableSpaces)
        if (ts.nodeGroup == name) refuse(KVT_STORE_SCHEMA_NOT_EMPTY, {name, space});
    const int64_t mapId = g->mapId;
    u.removeWhere(Id::CATALOG_NODEGROUPS, {{"NGNAME", name}});
    u.removeWhere(Id::CATALOG_NODEGROUPDEF, {{"NGNAME", name}});
    u.removeWhere(Id::CATALOG_PARTITIONMAPS, {{"PMAP_ID", mapId}});
}

void requireGroup(Unit& u, const std::string& name) {
    if (!u.snap().group(name)) refuse(KVT_STORE_NOT_FOUND, {name, "DATABASE PARTITION GROUP"});
}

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
    if (key.empty() && g && g->nodes.size() > 1) refuse(KVT_STORE_NOT_SUPPORTED, {"PARTITIONING KEY", table});
    return key;
}

}  // namespace kvt::ddl
