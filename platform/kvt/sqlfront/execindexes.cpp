// CREATE INDEX and DROP INDEX: the back end's index, under a name derived
// from the engine's (indexes share the back ends' table namespace, and
// an engine index may live in a schema other than its table's), and the
// rows of INDEXES, INDEXCOLUSE and INDEXAUTH. The engine-only options
// (CLUSTER, PCTFREE, MINPCTUSED, reverse scans) are catalog state.
#include <algorithm>

#include "tablemodel.h"

namespace kvt::sqlfront {

// The index's own schema goes into the derived name, because indexes S1.IX and S2.IX may both be
// on tables of one schema and would otherwise meet under one back-end name. Creating, dropping,
// renaming and reorganizationText have to agree on this name, or a later statement would look for
// an index that was never made.
std::string backendIndexName(const std::string& schema, const std::string& name) {
    return derivedName("kvti_", schema, "", name);
}

namespace {

using Id = CatalogTableId;

// What dropping and renaming need from an INDEXES row: the table's schema, which qualifies the
// back-end index, the table itself for a rebuild, and the flag that bars both statements.
struct IndexRow {
    std::string tableSchema;
    std::string table;
    bool systemRequired = false;
};

// Looks the index up by its own schema and name, not by its table's. An empty result means there
// is no such index, so callers use it both to demand an index (drop, rename) and to see that a
// name is free (create, rename).
std::optional<IndexRow> indexRow(Executor& ex, const std::string& schema, const std::string& name) {
    constexpr std::string_view kColumns[] = {"TABSCHEMA", "TABNAME", "SYSTEM_REQUIRED"};
    const std::optional<StoreRow> r =
        ex.catalog().first(Id::CATALOG_INDEXES, kColumns, {{"INDSCHEMA", schema}, {"INDNAME", name}});
    if (!r) return std::nullopt;
    return IndexRow{.tableSchema = textOf((*r)[0]), .table = textOf((*r)[1]), .systemRequired = numberOf((*r)[2]) != 0};
}

void requireColumn(Executor& ex, const std::string& schema, const std::string& table, const std::string& column) {
    if (!ex.catalog().exists(Id::CATALOG_COLUMNS, {{"TABSCHEMA", schema}, {"TABNAME", table}, {"COLNAME", column}}))
        refuse(KVT_STORE_COLUMN_NOT_FOUND, {column, schema + "." + table});
}

void recordIndex(Executor& ex, const CreateIndex& s, const std::string& schema, const TableRow& table) {
    CatalogRows& catalog = ex.catalog();
    // COLNAMES takes each key with a sign for its direction, then the include columns with a plus.
    // Key A ascending, key B descending and include column C give "+A-B+C" and COLCOUNT 3;
    // UNIQUE_COLCOUNT is 2 if the index is unique, as include columns don't count towards it, and
    // -1 if it is not.
    std::string names;
    for (const IndexKey& k : s.keys) names += (k.descending ? "-" : "+") + k.column;
    for (const std::string& c : s.include) names += "+" + c;
    const int64_t columns = static_cast<int64_t>(s.keys.size() + s.include.size());
    const CatalogValues onTable = {{"TABSCHEMA", table.schema}, {"TABNAME", table.name}};
    catalog.insert(Id::CATALOG_INDEXES,
                   {{"INDSCHEMA", schema},
                    {"INDNAME", s.index.name},
                    {"DEFINER", ex.definer()},
                    {"TABSCHEMA", table.schema},
                    {"TABNAME", table.name},
                    {"COLNAMES", names},
                    {"UNIQUERULE", std::string(s.unique ? "U" : "D")},
                    {"COLCOUNT", columns},
                    {"UNIQUE_COLCOUNT", s.unique ? int64_t(s.keys.size()) : int64_t{-1}},
                    {"INDEXTYPE", std::string(s.cluster ? "CLUS" : "REG ")},
                    {"PCTFREE", int64_t{s.percentFree.value_or(-1)}},
                    {"MINPCTUSED", int64_t{s.minPercentUsed.value_or(0)}},
                    {"REVERSE_SCANS", std::string(s.allowReverseScans.value_or(false) ? "Y" : "N")},
                    {"INDEXID", catalog.next(Id::CATALOG_INDEXES, "INDEXID", onTable, 1)},
                    {"TBSPACEID", table.tableSpaceId},
                    {"SYSTEM_REQUIRED", int64_t{0}}});
    // The counter runs on from the keys into the include columns. recreateIndex reads the rows
    // back by COLSEQ and depends on it to rebuild the key with its columns in the order they were
    // declared.
    int64_t sequence = 1;
    const auto use = [&](const std::string& column, const char* order) {
        catalog.insert(Id::CATALOG_INDEXCOLUSE, {{"INDSCHEMA", schema},
                                                 {"INDNAME", s.index.name},
                                                 {"COLNAME", column},
                                                 {"COLSEQ", sequence++},
                                                 {"COLORDER", std::string(order)}});
    };
    for (const IndexKey& k : s.keys) use(k.column, k.descending ? "D" : "A");
    for (const std::string& c : s.include) use(c, "I");
    catalog.insert(Id::CATALOG_INDEXAUTH, {{"GRANTOR", std::string(kStoreDefiner)},
                                           {"GRANTEE", ex.definer()},
                                           {"GRANTEETYPE", std::string("U")},
                                           {"INDSCHEMA", schema},
                                           {"INDNAME", s.index.name},
                                           {"CONTROLAUTH", std::string("Y")}});
}

// An empty list would come out as "()", so makeBackendIndex passes an empty string instead of
// calling this when there are no include columns.
std::string columnList(const StoreDialect& d, const std::vector<std::string>& columns) {
    std::string out = "(";
    for (size_t i = 0; i < columns.size(); ++i) out += (i ? ", " : "") + d.name(columns[i]);
    return out + ")";
}

// The index is made in its table's schema; its own schema enters only through the derived name. No
// catalog row is read or written here, which lets createIndex call it before the rows exist and
// recreateIndex when they already do.
void makeBackendIndex(Executor& ex, bool unique, const std::string& schema, const std::string& name,
                      const std::string& tableSchema, const std::string& table, const std::vector<IndexKey>& keys,
                      const std::vector<std::string>& include) {
    const StoreDialect& d = ex.dialect();
    std::string keyList = "(";
    for (size_t i = 0; i < keys.size(); ++i)
        keyList += (i ? ", " : "") + d.name(keys[i].column) + (keys[i].descending ? " DESC" : " ASC");
    keyList += ")";
    ex.backend(d.createIndex(unique, tableSchema, backendIndexName(schema, name), table, keyList,
                             include.empty() ? "" : columnList(d, include)));
}

}  // namespace

// Rebuilds the back-end index from INDEXES and INDEXCOLUSE alone, on the schema and table given.
// The catalog rows must already carry the index name passed in, and a back-end index of the same
// derived name must be gone, since nothing here drops it.
void recreateIndex(Executor& ex, const std::string& indexSchema, const std::string& index, const std::string& schema,
                   const std::string& table) {
    constexpr std::string_view kIndexColumns[] = {"UNIQUERULE"};
    constexpr std::string_view kUseColumns[] = {"COLNAME", "COLORDER"};
    const CatalogValues named = {{"INDSCHEMA", indexSchema}, {"INDNAME", index}};
    const std::optional<StoreRow> row = ex.catalog().first(Id::CATALOG_INDEXES, kIndexColumns, named);
    std::vector<IndexKey> keys;
    std::vector<std::string> include;
    for (const StoreRow& use : ex.catalog().select(Id::CATALOG_INDEXCOLUSE, kUseColumns, named, "COLSEQ")) {
        // "I" marks an include column; every other order is a key, descending for "D" and
        // ascending otherwise. Rows A with "A", B with "D" and C with "I" give the key (A ASC, B
        // DESC) and the include list (C).
        if (textOf(use[1]) == "I") include.push_back(textOf(use[0]));
        else keys.push_back({.column = textOf(use[0]), .descending = textOf(use[1]) == "D"});
    }
    makeBackendIndex(ex, row && textOf((*row)[0]) == "U", indexSchema, index, schema, table, keys, include);
}

// Finds the indexes by their table, so those kept in other schemas are rebuilt too.
// System-required ones are passed over, as they belong to a constraint and not to a CREATE INDEX.
void recreateIndexes(Executor& ex, const std::string& schema, const std::string& table) {
    constexpr std::string_view kIndexColumns[] = {"INDSCHEMA", "INDNAME"};
    for (const StoreRow& index : ex.catalog().select(
             Id::CATALOG_INDEXES, kIndexColumns,
             {{"TABSCHEMA", schema}, {"TABNAME", table}, {"SYSTEM_REQUIRED", int64_t{0}}}))
        recreateIndex(ex, textOf(index[0]), textOf(index[1]), schema, table);
}

void createIndex(Executor& ex, const CreateIndex& s) {
    const std::string schema = ex.schemaOf(s.index);
    const std::string tableSchema = ex.schemaOf(s.table);
    ex.requireUserSchema(schema);
    ex.requireUserSchema(tableSchema);
    const TableRow table = ex.requireTable(tableSchema, s.table.name);
    if (table.type != 'T') refuse(KVT_STORE_NOT_FOUND, {tableSchema + "." + s.table.name, "TABLE"});
    // Keys and include columns share this list, so a column may appear once in the whole index:
    // key A with include column A is refused just as key (A, A) is.
    std::vector<std::string> seen;
    const auto take = [&](const std::string& column) {
        requireColumn(ex, tableSchema, table.name, column);
        if (std::find(seen.begin(), seen.end(), column) != seen.end()) refuse(KVT_STORE_COLUMN_EXISTS, {column});
        seen.push_back(column);
    };
    for (const IndexKey& k : s.keys) take(k.column);
    for (const std::string& c : s.include) take(c);
    if (indexRow(ex, schema, s.index.name)) refuse(KVT_STORE_EXISTS, {schema + "." + s.index.name, "INDEX"});
    // The index's own schema is catalog state until it holds a table.
    if (!ex.catalog().exists(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", schema}}))
        ex.catalog().insert(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", schema},
                                                   {"OWNER", std::string(kStoreDefiner)},
                                                   {"DEFINER", std::string(kStoreDefiner)}});
    // The checks above come first, so a statement they refuse has made no back-end index.
    makeBackendIndex(ex, s.unique, schema, s.index.name, tableSchema, table.name, s.keys, s.include);
    recordIndex(ex, s, schema, table);
}

void dropIndex(Executor& ex, const ObjectName& name) {
    const std::string schema = ex.schemaOf(name);
    const std::optional<IndexRow> index = indexRow(ex, schema, name.name);
    if (!index) refuse(KVT_STORE_NOT_FOUND, {schema + "." + name.name, "INDEX"});
    // The index of a key (the store's own, in SYSJQZ) goes with its constraint.
    if (index->systemRequired) refuse(KVT_STORE_SYSTEM_INDEX, {schema + "." + name.name});
    ex.requireUserSchema(schema);
    // The statement is qualified by the table's schema, where the back end keeps the index. For
    // index S1.IX on table T1.ORDERS it names T1, while S1 and IX go into the derived name.
    ex.backend("DROP INDEX " + ex.dialect().name(index->tableSchema) + "." +
               ex.dialect().quoted(backendIndexName(schema, name.name)));
    const CatalogValues named = {{"INDSCHEMA", schema}, {"INDNAME", name.name}};
    for (Id id : {Id::CATALOG_INDEXCOLUSE, Id::CATALOG_INDEXAUTH, Id::CATALOG_INDEXES}) ex.catalog().remove(id, named);
}

// RENAME INDEX: the back end's index takes the name derived from the new
// one (PostgreSQL renames it; SQLite, which renames no index, makes it
// again), and its catalog rows the new name.
void renameIndex(Executor& ex, const ObjectName& from, const std::string& to) {
    const std::string schema = ex.schemaOf(from);
    const std::optional<IndexRow> index = indexRow(ex, schema, from.name);
    if (!index) refuse(KVT_STORE_NOT_FOUND, {schema + "." + from.name, "INDEX"});
    if (index->systemRequired) refuse(KVT_STORE_SYSTEM_INDEX, {schema + "." + from.name});
    ex.requireUserSchema(schema);
    // A rename keeps the schema, so the new name is looked up beside the old one. Renaming an
    // index to the name it already has finds its own row and is refused.
    if (indexRow(ex, schema, to)) refuse(KVT_STORE_EXISTS, {schema + "." + to, "INDEX"});
    const StoreDialect& d = ex.dialect();
    const std::string old = d.name(index->tableSchema) + "." + d.quoted(backendIndexName(schema, from.name));
    const CatalogValues named = {{"INDSCHEMA", schema}, {"INDNAME", from.name}};
    // The rows change before the back end does because recreateIndex, on the SQLite path, reads
    // them under the new name. Run earlier, it would find no columns and build an empty key list.
    for (Id id : {Id::CATALOG_INDEXES, Id::CATALOG_INDEXCOLUSE, Id::CATALOG_INDEXAUTH})
        ex.catalog().update(id, {{"INDNAME", to}}, named);
    if (!ex.onSqlite()) {
        ex.backend("ALTER INDEX " + old + " RENAME TO " + d.quoted(backendIndexName(schema, to)));
        return;
    }
    ex.backend("DROP INDEX " + old);
    recreateIndex(ex, schema, to, index->tableSchema, index->table);
}

}  // namespace kvt::sqlfront
