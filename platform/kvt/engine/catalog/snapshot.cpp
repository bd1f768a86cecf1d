/*
 * Turns the stored rows of the catalog tables into one linked, read-only picture of the database,
 * and answers lookups on it. buildSnapshot runs the builders in a fixed order, because later ones
 * resolve names and ids against what earlier ones added: table spaces come before tables, and
 * tables before their columns, indexes and sequences. Tables are gathered by name and only then
 * moved into the map by id that the lookups use. A fault in the rows yields no snapshot at all,
 * with the reason in `why`. The pointers that lookups return lead into the snapshot and last only
 * as long as it does.
 */
#include "snapshot.h"

#include <algorithm>

#include "ddltypes.h"
#include "partitionmaps.h"
#include "tableobjects.h"

namespace kvt::catalog {

namespace {

using Id = CatalogTableId;

// A row's columns by name, over its catalog table.
struct Fields {
    // Both are references, so a Fields must not outlive the row it reads.
    const PageTable& table;
    const Row& row;
    const Value& operator[](std::string_view column) const { return at(table, row, column); }
    std::string str(std::string_view c) const { return text((*this)[c]); }
    int64_t num(std::string_view c) const { return integer((*this)[c]); }
    // Empty text reads as a blank, so a code that is not set compares equal to ' ', the value that
    // the tests of `generated` rely on.
    char code(std::string_view c) const {
        const std::string s = str(c);
        return s.empty() ? ' ' : s[0];
    }
};

// The place of a table in pageTables() is also its place in Snapshot::stored. An id that is not
// found yields 0, the first table.
size_t indexOf(Id id) {
    const auto& tables = pageTables();
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].id == id) return i;
    return 0;
}

// Matches the stored type name exactly, case included; addColumns turns an unknown name into a
// fault.
std::optional<uint16_t> valueTypeOf(const std::string& typeName) {
    for (const sqlfront::TypeSpelling& s : sqlfront::typeSpellings())
        if (s.spelling == typeName) return uint16_t(s.valueType);
    return std::nullopt;
}

// True for types whose size follows from the type alone. For the others the catalog's LENGTH
// matters.
bool fixedType(uint16_t type) {
    return type != SQLV_TYPE_CHAR && type != SQLV_TYPE_VARCHAR && type != SQLV_TYPE_GRAPHIC &&
           type != SQLV_TYPE_VARGRAPHIC && type != SQLV_TYPE_DECIMAL && type != SQLV_TYPE_BLOB &&
           type != SQLV_TYPE_CLOB && type != SQLV_TYPE_DBCLOB;
}

// Each builder answers false with `why` set for a row that names what no
// row of the catalog holds.
bool addTableSpaces(Snapshot& s, std::string* why) {
    // Spaces must all be in before the containers are read, since each container is attached to
    // its space by id.
    const PageTable& t = pageTable(Id::CATALOG_TABLESPACES);
    for (const StoredRow& r : s.rows(Id::CATALOG_TABLESPACES)) {
        Fields f{t, r.values};
        TableSpaceInfo ts;
        ts.name = f.str("TBSPACE");
        ts.id = uint16_t(f.num("TBSPACEID"));
        ts.managedBy = f.code("TBSPACETYPE");
        ts.dataType = f.code("DATATYPE");
        ts.pageSize = uint32_t(f.num("PAGESIZE"));
        ts.extentSize = uint32_t(f.num("EXTENTSIZE"));
        ts.prefetchSize = uint32_t(f.num("PREFETCHSIZE"));
        ts.bufferPoolId = uint16_t(f.num("BUFFERPOOLID"));
        ts.nodeGroup = f.str("NGNAME");
        s.tableSpaces[ts.name] = ts;
    }
    const PageTable& c = pageTable(Id::CATALOG_CONTAINERS);
    for (const StoredRow& r : s.rows(Id::CATALOG_CONTAINERS)) {
        Fields f{c, r.values};
        // The lookup returns const for the snapshot's users; the snapshot is still being built
        // here and is not const, so the cast is allowed.
        TableSpaceInfo* ts = const_cast<TableSpaceInfo*>(s.tableSpace(uint16_t(f.num("TBSPACEID"))));
        if (!ts) return *why = "a container row names table space " + std::to_string(f.num("TBSPACEID")), false;
        const int64_t type = f.num("TYPE");
        // Type 2 becomes 'F', type 1 'D' and any other 'P'.
        ts->containers.push_back({f.str("NAME"), type == 2 ? 'F' : type == 1 ? 'D' : 'P', f.num("TOTAL_PAGES")});
    }
    return true;
}

// The groups with their nodes and maps; a map piece that does not read,
// or a group without all 16, is a fault.
bool addGroups(Snapshot& s, std::string* why) {
    const PageTable& g = pageTable(Id::CATALOG_NODEGROUPS);
    // These pointers stay valid while more groups are added, because a std::map does not move its
    // elements.
    std::map<int64_t, PartitionGroupInfo*> byMap;
    for (const StoredRow& r : s.rows(Id::CATALOG_NODEGROUPS)) {
        Fields f{g, r.values};
        PartitionGroupInfo& info = s.groups[f.str("NGNAME")];
        info.name = f.str("NGNAME");
        info.mapId = int16_t(f.num("PMAP_ID"));
        // The map gets its full size up front, since readMapPiece writes straight into it.
        info.map.assign(kMapBuckets, 0);
        byMap[info.mapId] = &info;
    }
    const PageTable& d = pageTable(Id::CATALOG_NODEGROUPDEF);
    for (const StoredRow& r : s.rows(Id::CATALOG_NODEGROUPDEF)) {
        Fields f{d, r.values};
        auto it = s.groups.find(f.str("NGNAME"));
        // A node row may only name a group read above, so the groups have to come first.
        if (it == s.groups.end()) return *why = "a node row names partition group " + f.str("NGNAME"), false;
        it->second.nodes.push_back(uint16_t(f.num("NODENUM")));
    }
    std::map<int64_t, size_t> pieces;
    const PageTable& m = pageTable(Id::CATALOG_PARTITIONMAPS);
    for (const StoredRow& r : s.rows(Id::CATALOG_PARTITIONMAPS)) {
        Fields f{m, r.values};
        auto it = byMap.find(f.num("PMAP_ID"));
        const int64_t piece = f.num("PIECE");
        // The order of the tests matters: the map id and the piece's range are checked before the
        // pointer is formed. Piece 3 fills the 256 buckets from 768 on.
        if (it == byMap.end() || piece < 0 || size_t(piece) >= kMapPieces ||
            !readMapPiece(f.str("NODES"), it->second->map.data() + size_t(piece) * kBucketsPerPiece))
            return *why = "partitioning map " + std::to_string(f.num("PMAP_ID")) + " does not read", false;
        ++pieces[f.num("PMAP_ID")];
    }
    for (auto& [name, info] : s.groups) {
        std::sort(info.nodes.begin(), info.nodes.end());
        // Counts the pieces read for the group's map; with 15 of the 16, some buckets would still
        // hold the 0 they were filled with and pass for node 0.
        if (pieces[info.mapId] != kMapPieces) return *why = "partition group " + name + " lacks a map", false;
    }
    return true;
}

// Collects all columns first, sorted by number, and then fills each table, so the rows may be
// stored in any order. A column without a table, an unknown type or a gap in the numbers is a
// fault.
bool addColumns(Snapshot& s, std::map<std::pair<std::string, std::string>, TableInfo>& byName, std::string* why) {
    const PageTable& t = pageTable(Id::CATALOG_COLUMNS);
    std::map<std::pair<std::string, std::string>, std::map<int64_t, ColumnInfo>> columns;
    std::map<std::pair<std::string, std::string>, std::map<int64_t, uint16_t>> keys;  // PARTKEYSEQ, COLNO
    for (const StoredRow& r : s.rows(Id::CATALOG_COLUMNS)) {
        Fields f{t, r.values};
        const auto key = std::make_pair(f.str("TABSCHEMA"), f.str("TABNAME"));
        if (!byName.count(key)) return *why = "a column row names table " + key.first + "." + key.second, false;
        const std::optional<uint16_t> type = valueTypeOf(f.str("TYPENAME"));
        if (!type) return *why = "column " + f.str("COLNAME") + " has the type " + f.str("TYPENAME"), false;
        ColumnInfo c;
        c.name = f.str("COLNAME");
        c.type = *type;
        // Fixed types keep 0 whatever LENGTH says, and sqlrLoadGetColumnInfo passes that 0 on.
        c.length = fixedType(*type) ? 0 : f.num("LENGTH");
        c.scale = int16_t(f.num("SCALE"));
        // Anything but 'N' allows nulls, a blank included.
        c.nullable = f.code("NULLS") != 'N';
        c.compress = f.code("COMPRESS") == 'S';
        // Code page 0 marks bit data for the two character types only; other types may have code
        // page 0 without that meaning.
        c.forBitData = f.num("CODEPAGE") == 0 && (*type == SQLV_TYPE_CHAR || *type == SQLV_TYPE_VARCHAR);
        c.identity = f.code("IDENTITY") == 'Y';
        c.generated = f.code("GENERATED");
        c.logged = f.code("LOGGED") != 'N';
        c.compact = f.code("COMPACT") == 'Y';
        c.dimension = int16_t(isNull(f["DIMENSION"]) ? 0 : f.num("DIMENSION"));
        // A null leaves defaultText unset, which differs from a default that is an empty text.
        if (!isNull(f["DEFAULT"])) c.defaultText = f.str("DEFAULT");
        c.expression = f.str("TEXT");
        // Sorted by place in the key, not by column number: PARTKEYSEQ 1 for column 4 and 2 for
        // column 0 make the key 4, 0.
        if (!isNull(f["PARTKEYSEQ"])) keys[key][f.num("PARTKEYSEQ")] = uint16_t(f.num("COLNO"));
        columns[key][f.num("COLNO")] = std::move(c);
    }
    for (auto& [key, table] : byName) {
        int64_t next = 0;
        for (auto& [number, column] : columns[key]) {
            // The numbers must run 0, 1, 2 without a gap, because a column's place in the vector
            // is used as its number from here on. With 0, 1, 3 the third column fails, as 2 was
            // expected.
            if (number != next++) return *why = "table " + key.first + "." + key.second + " lacks a column", false;
            table.columns.push_back(std::move(column));
        }
        if (table.columns.empty()) return *why = "table " + key.first + "." + key.second + " has no columns", false;
        for (const auto& [seq, column] : keys[key]) {
            // Checked after the columns are in place, so users of partitionKey can index the
            // columns with it directly.
            if (column >= table.columns.size())
                return *why = "table " + key.first + "." + key.second + " has a key column it lacks", false;
            table.partitionKey.push_back(column);
        }
        // Comes last for each table, when its columns and partition key are complete.
        kvt::lob::describeColumnLists(table);
    }
    return true;
}

// Unlike the builders that return false, this one passes over an index whose table is unknown, and
// a column whose index is unknown.
void addIndexes(Snapshot& s, std::map<std::pair<std::string, std::string>, TableInfo>& byName) {
    const PageTable& t = pageTable(Id::CATALOG_INDEXES);
    // Each index by its table's list and place there: a table's second
    // index moves the list, so no address into it is kept.
    std::map<std::pair<std::string, std::string>, std::pair<std::vector<IndexInfo>*, size_t>> indexes;
    for (const StoredRow& r : s.rows(Id::CATALOG_INDEXES)) {
        Fields f{t, r.values};
        auto table = byName.find({f.str("TABSCHEMA"), f.str("TABNAME")});
        if (table == byName.end()) continue;
        std::vector<IndexInfo>& list = table->second.indexes;
        list.push_back({f.str("INDSCHEMA"), f.str("INDNAME"), f.code("UNIQUERULE"), uint16_t(f.num("INDEXID")),
                        uint16_t(f.num("TBSPACEID")), {}});
        // The list's address is stable, since it belongs to a table in a std::map; an element's
        // address is not, hence the place within the list.
        indexes[{list.back().schema, list.back().name}] = {&list, list.size() - 1};
    }
    const PageTable& u = pageTable(Id::CATALOG_INDEXCOLUSE);
    for (const StoredRow& r : s.rows(Id::CATALOG_INDEXCOLUSE)) {
        Fields f{u, r.values};
        auto i = indexes.find({f.str("INDSCHEMA"), f.str("INDNAME")});
        if (i != indexes.end()) (*i->second.first)[i->second.second].columns.emplace_back(f.str("COLNAME"), f.code("COLORDER"));
    }
}

bool addTables(Snapshot& s, std::string* why) {
    // Tables stay changeable in byName while columns, indexes and sequences are added; only the
    // finished ones go into the snapshot.
    const PageTable& t = pageTable(Id::CATALOG_TABLES);
    std::map<std::pair<std::string, std::string>, TableInfo> byName;
    for (const StoredRow& r : s.rows(Id::CATALOG_TABLES)) {
        Fields f{t, r.values};
        TableInfo info;
        info.schema = f.str("TABSCHEMA");
        info.name = f.str("TABNAME");
        info.definer = f.str("DEFINER");
        info.remarks = f.str("REMARKS");
        info.tableSpace = f.str("TBSPACE");
        info.indexTableSpace = f.str("INDEX_TBSPACE");
        info.longTableSpace = f.str("LONG_TBSPACE");
        info.poolId = uint16_t(f.num("TBSPACEID"));
        info.tableId = uint16_t(f.num("TABLEID"));
        info.valueCompression = f.code("COMPRESSION") == 'V';
        info.pageState = uint32_t(f.num("PAGESTATE"));
        info.status = f.code("STATUS");
        info.constChecked = f.str("CONST_CHECKED");
        // A null PCTFREE becomes -1, which keeps "not given" apart from 0.
        info.percentFree = int16_t(integer(f["PCTFREE"], -1));
        info.rowId = r.rid;
        // Later code can thus count on a table's data space being found. The index and long spaces
        // are not checked here, and poolNamed falls back to the data pool for them.
        if (!s.tableSpace(info.poolId))
            return *why = "table " + info.schema + "." + info.name + " names table space " +
                          std::to_string(info.poolId),
                   false;
        byName[{info.schema, info.name}] = std::move(info);
    }
    // Needs every table in byName, as a column row without its table is a fault.
    if (!addColumns(s, byName, why)) return false;
    addIndexes(s, byName);
    const PageTable& q = pageTable(Id::CATALOG_SEQUENCES);
    for (const StoredRow& r : s.rows(Id::CATALOG_SEQUENCES)) {
        Fields f{q, r.values};
        auto table = byName.find({f.str("TABSCHEMA"), f.str("TABNAME")});
        // Only sequences of type 'I' belong to an identity column; other sequences, and those of
        // unknown tables, are passed over.
        if (table != byName.end() && f.code("SEQTYPE") == 'I') table->second.identitySequence = int32_t(f.num("SEQID"));
    }
    for (auto& [name, info] : byName) {
        const Snapshot::Key key{info.poolId, info.tableId};
        // Names are unique as keys of byName, but ids need this test: a second table with the same
        // pool and table id would replace the first, and both names would lead to it.
        if (s.tables.count(key)) return *why = "two tables have the id of " + name.first + "." + name.second, false;
        s.tableNames[name] = key;
        // The move empties the entry in byName but not its key, so `name` remains usable. The
        // table is const from here on and can be shared.
        s.tables[key] = std::make_shared<const TableInfo>(std::move(info));
    }
    return true;
}

}  // namespace

const TableInfo* Snapshot::table(uint16_t pool, uint16_t tableId) const {
    auto it = tables.find({pool, tableId});
    return it == tables.end() ? nullptr : it->second.get();
}
// Shares ownership, so the table outlives the snapshot for as long as the caller holds the result;
// the plain pointer from table() does not.
std::shared_ptr<const TableInfo> Snapshot::shared(uint16_t pool, uint16_t tableId) const {
    auto it = tables.find({pool, tableId});
    return it == tables.end() ? nullptr : it->second;
}
// Goes through the ids, so a lookup by name and one by id reach the same object.
const TableInfo* Snapshot::table(const std::string& schema, const std::string& name) const {
    auto it = tableNames.find({schema, name});
    return it == tableNames.end() ? nullptr : table(it->second.first, it->second.second);
}
const TableSpaceInfo* Snapshot::tableSpace(const std::string& name) const {
    auto it = tableSpaces.find(name);
    return it == tableSpaces.end() ? nullptr : &it->second;
}
const TableSpaceInfo* Snapshot::tableSpace(uint16_t id) const {
    // The map is ordered by name, so an id takes a walk over all spaces.
    for (const auto& [name, ts] : tableSpaces)
        if (ts.id == id) return &ts;
    return nullptr;
}
const BufferPoolInfo* Snapshot::bufferPool(const std::string& name) const {
    auto it = bufferPools.find(name);
    return it == bufferPools.end() ? nullptr : &it->second;
}
const BufferPoolInfo* Snapshot::bufferPool(uint16_t id) const {
    for (const auto& [name, bp] : bufferPools)
        if (bp.id == id) return &bp;
    return nullptr;
}
// Relies on buildSnapshot having given `stored` one entry for each catalog table.
const std::vector<StoredRow>& Snapshot::rows(CatalogTableId id) const { return stored[indexOf(id)]; }
const PartitionGroupInfo* Snapshot::group(const std::string& name) const {
    auto it = groups.find(name);
    return it == groups.end() ? nullptr : &it->second;
}
// The group is that of the data space; index and long spaces play no part. Null when either the
// space or its group is unknown.
const PartitionGroupInfo* Snapshot::groupOf(const TableInfo& table) const {
    const TableSpaceInfo* ts = tableSpace(table.poolId);
    return ts ? group(ts->nodeGroup) : nullptr;
}

// Takes over the rows, which must be in the order of pageTables(). `why` must not be null, since
// the builders write to it without a test. On a fault the result is null and the half-built
// snapshot is dropped.
std::shared_ptr<const Snapshot> buildSnapshot(std::vector<std::vector<StoredRow>> stored, std::string* why) {
    auto s = std::make_shared<Snapshot>();
    s->stored = std::move(stored);
    // Tables for which no rows were passed become empty lists, so rows() finds an entry for each.
    s->stored.resize(pageTables().size());
    if (!addTableSpaces(*s, why) || !addGroups(*s, why)) return nullptr;
    const PageTable& b = pageTable(Id::CATALOG_BUFFERPOOLS);
    for (const StoredRow& r : s->rows(Id::CATALOG_BUFFERPOOLS)) {
        Fields f{b, r.values};
        s->bufferPools[f.str("BPNAME")] = {f.str("BPNAME"), uint16_t(f.num("BUFFERPOOLID")), f.num("NPAGES"),
                                           uint32_t(f.num("PAGESIZE"))};
    }
    const PageTable& sc = pageTable(Id::CATALOG_SCHEMATA);
    for (const StoredRow& r : s->rows(Id::CATALOG_SCHEMATA)) {
        Fields f{sc, r.values};
        s->schemas[f.str("SCHEMANAME")] = f.str("DEFINER");
    }
    // Needs the table spaces from above, as each table must name one that exists.
    if (!addTables(*s, why)) return nullptr;
    return s;
}

}  // namespace kvt::catalog
