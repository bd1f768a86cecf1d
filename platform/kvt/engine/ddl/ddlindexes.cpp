// CREATE INDEX and DROP INDEX of the page store: the index built over the
// table's rows in its index object first, the catalog rows that name it
// last; a DROP takes the rows first and the pages once the new snapshot
// is published.
#include <algorithm>

#include "ddlexecutor.h"
#include "tableindexes.h"

namespace kvt::ddl {

namespace {

using namespace sqlfront;
using catalog::CatalogTableId;
using Id = catalog::CatalogTableId;
using catalog::Value;

std::string code(char c) { return std::string(1, c); }

// The table and index that hold an index of the name, or none.
std::pair<const catalog::TableInfo*, const catalog::IndexInfo*> findIndex(Unit& u, const std::string& schema,
                                                                          const std::string& name) {
    for (const auto& [key, table] : u.snap().tables)
        for (const catalog::IndexInfo& i : table->indexes)
            if (i.schema == schema && i.name == name) return {table.get(), &i};
    return {nullptr, nullptr};
}

// The table's descriptor for the statement's run, as the unit sees it: a
// table an earlier statement of the same unit made is there too.
struct FixedTable {
    Unit& u;
    SQLD_TCB* tcb = nullptr;
    FixedTable(Unit& unit, const catalog::TableInfo& t) : u(unit) {
        check(u.catalog.fix(t.poolId, t.tableId, &tcb, u.agent));
    }
    ~FixedTable() {
        if (tcb) u.catalog.unfix(tcb);
    }
};

int columnOf(const catalog::TableInfo& t, const std::string& name) {
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (t.columns[c].name == name) return int(c);
    return -1;
}

}  // namespace

void createIndex(Unit& u, const CreateIndex& s) {
    const std::string schema = u.schemaOf(s.index), tableSchema = u.schemaOf(s.table);
    checkName(schema);
    checkName(s.index.name);
    requireUserSchema(schema);
    const catalog::TableInfo* t = u.snap().table(tableSchema, s.table.name);
    if (!t) refuse(KVT_STORE_NOT_FOUND, {tableSchema + "." + s.table.name, "TABLE"});
    if (findIndex(u, schema, s.index.name).first) refuse(KVT_STORE_EXISTS, {schema + "." + s.index.name, "INDEX"});
    if (s.keys.size() + s.include.size() > SQLI_MAX_KEY_PARTS) refuse(KVT_STORE_NOT_SUPPORTED, {"more than 16 index columns"});
    SQLD_IDEF def{};
    std::vector<std::string> seen;
    auto take = [&](const std::string& column, uint16_t flags) {
        const int c = columnOf(*t, column);
        if (c < 0) refuse(KVT_STORE_COLUMN_NOT_FOUND, {column, tableSchema + "." + s.table.name});
        if (std::find(seen.begin(), seen.end(), column) != seen.end()) refuse(KVT_STORE_COLUMN_EXISTS, {column});
        seen.push_back(column);
        def.keys[def.keyCount++] = {uint16_t(c), flags, t->columns[size_t(c)].type, int16_t(t->columns[size_t(c)].length), 0};
    };
    for (const IndexKey& k : s.keys) take(k.column, k.descending ? SQLD_IDEF_KEY_DESCENDING : 0);
    for (const std::string& c : s.include) take(c, SQLD_IDEF_KEY_INCLUDE);
    lockTable(u, *t);
    uint16_t id = 1;
    for (const catalog::IndexInfo& i : t->indexes) id = std::max<uint16_t>(id, uint16_t(i.indexId + 1));
    FixedTable fixed(u, *t);
    // An index dropped in this unit keeps its pages until the commit: its
    // id is still taken in the index object.
    id = uint16_t(u.assign(index::unusedIndexId(*fixed.tcb, id)));
    def.indexId = id;
    def.flags = s.unique ? SQLD_IDEF_UNIQUE : 0;
    const int rc = index::buildIndex(u.catalog.agent(), *fixed.tcb, def, s.percentFree.value_or(-1),
                                     s.minPercentUsed.value_or(0));
    if (rc == SQLI_DUPLICATE_KEY) refuse(KVT_STORE_DUPLICATE_KEYS, {schema + "." + s.index.name});
    check(rc);
    try {
        std::string names;
        for (const IndexKey& k : s.keys) names += (k.descending ? "-" : "+") + k.column;
        for (const std::string& c : s.include) names += "+" + c;
        u.insert(Id::CATALOG_INDEXES,
                 u.row(Id::CATALOG_INDEXES, {{"INDSCHEMA", schema},
                                             {"INDNAME", s.index.name},
                                             {"DEFINER", u.authid},
                                             {"TABSCHEMA", tableSchema},
                                             {"TABNAME", s.table.name},
                                             {"COLNAMES", names},
                                             {"UNIQUERULE", code(s.unique ? 'U' : 'D')},
                                             {"COLCOUNT", int64_t(s.keys.size() + s.include.size())},
                                             {"UNIQUE_COLCOUNT", s.unique ? int64_t(s.keys.size()) : int64_t{-1}},
                                             {"INDEXTYPE", std::string(s.cluster ? "CLUS" : "REG ")},
                                             {"PCTFREE", int64_t{s.percentFree.value_or(-1)}},
                                             {"MINPCTUSED", int64_t{s.minPercentUsed.value_or(0)}},
                                             {"REVERSE_SCANS", code(s.allowReverseScans.value_or(false) ? 'Y' : 'N')},
                                             {"INDEXID", int64_t{id}},
                                             {"TBSPACEID", int64_t{t->poolId}},
                                             {"SYSTEM_REQUIRED", int64_t{0}},
                                             {"CREATE_TIME", catalog::now()}}));
        int64_t sequence = 1;
        auto use = [&](const std::string& column, char order) {
            u.insert(Id::CATALOG_INDEXCOLUSE, u.row(Id::CATALOG_INDEXCOLUSE, {{"INDSCHEMA", schema},
                                                                              {"INDNAME", s.index.name},
                                                                              {"COLNAME", column},
                                                                              {"COLSEQ", sequence++},
                                                                              {"COLORDER", code(order)}}));
        };
        for (const IndexKey& k : s.keys) use(k.column, k.descending ? 'D' : 'A');
        for (const std::string& c : s.include) use(c, 'I');
    } catch (const Refusal&) {
        // The rows go with the statement's refusal; the index's pages here.
        index::dropIndex(u.catalog.agent(), *fixed.tcb, def);
        throw;
    }
}

void dropIndex(Unit& u, const ObjectName& n) {
    const std::string schema = u.schemaOf(n);
    requireUserSchema(schema);
    const auto [t, i] = findIndex(u, schema, n.name);
    if (!t) refuse(KVT_STORE_NOT_FOUND, {schema + "." + n.name, "INDEX"});
    lockTable(u, *t);
    SQLD_IDEF def{};
    {
        FixedTable fixed(u, *t);
        for (uint32_t k = 0; k < fixed.tcb->indexCount; ++k)
            if (fixed.tcb->indexDefs[k].indexId == i->indexId) def = fixed.tcb->indexDefs[k];
    }
    // The page store keeps no index authorities (INDEXAUTH is the SQL store's).
    for (Id id : {Id::CATALOG_INDEXCOLUSE, Id::CATALOG_INDEXES})
        u.removeWhere(id, {{"INDSCHEMA", schema}, {"INDNAME", n.name}});
    const uint16_t pool = t->poolId, table = t->tableId;
    u.afterPublish.push_back([&catalog = u.catalog, pool, table, def] {
        SQLD_TCB* tcb = nullptr;
        if (int rc = sqldFixTCB(catalog.agent(), pool, table, 0, 0, &tcb)) return rc;
        // After the commit, outside any unit (the pages are flushed at once):
        // a unit of the catalog's agent would hold the table's ownership
        // with nothing to end it, and the next row change of the table
        // would wait for it.
        const int rc = index::dropIndex(nullptr, *tcb, def);
        sqldUnfixTCB(catalog.agent(), tcb);
        return rc;
    });
}

}  // namespace kvt::ddl
