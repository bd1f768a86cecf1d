/*
 * Turns the list in catalog.def into the catalog's table descriptions and into the DDL that
 * creates them. The list is included twice under different macro definitions, once for the columns
 * and once for the tables, and buildTables() joins the two by table id on the first call of
 * catalogTables(). The lookups and the DDL all read that one result, which does not change
 * afterwards. Names go into SQL through catalogTableText() and catalogColumnText(), so that the
 * DDL and the statements on catalog rows spell them alike.
 */
#include "catalogtables.h"

#include <algorithm>

namespace kvt::sqlfront {

namespace {

// Ties a column to its table, since the list is flat.
struct ColumnLine {
    CatalogTableId table;
    CatalogColumn column;
};

// A mirror's column has just its name and its source here; the kind NAME, length 0 and "not
// nullable" are fillers. Whoever needs the real definition looks up the source column, as
// createMirrorTable() does.
constexpr ColumnLine kColumns[] = {
#define KVT_CATALOG_TABLE(id_, schema_, name_, meaning)
#define KVT_CATALOG_COLUMN(table_, name_, kind_, length_, nullable_, key_, meaning) \
    {.table = CatalogTableId::table_,                                                 \
     .column = {.name = name_, .kind = CatalogKind::kind_, .length = length_, .nullable = nullable_ != 0, .key = key_, .source = ""}},
#define KVT_CATALOG_MIRROR(id_, schema_, name_, source_, meaning)
#define KVT_CATALOG_MIRROR_COLUMN(mirror_, name_, source_) \
    {.table = CatalogTableId::mirror_,                      \
     .column = {.name = name_, .kind = CatalogKind::NAME, .length = 0, .nullable = false, .key = 0, .source = source_}},
#include "catalog.def"
#undef KVT_CATALOG_TABLE
#undef KVT_CATALOG_COLUMN
#undef KVT_CATALOG_MIRROR
#undef KVT_CATALOG_MIRROR_COLUMN
};

// For a table that is no mirror, `source` is its own id, so `mirror` has to be tested before
// `source` means anything.
struct TableLine {
    CatalogTableId id;
    std::string_view schema;
    std::string_view name;
    bool mirror;
    CatalogTableId source;
};

// catalogTable() uses the id's value as an index into the tables built from this list, so the
// lines must stand in the order of the enumerators, without gaps.
constexpr TableLine kTables[] = {
#define KVT_CATALOG_TABLE(id_, schema_, name_, meaning) \
    {.id = CatalogTableId::id_, .schema = schema_, .name = name_, .mirror = false, .source = CatalogTableId::id_},
#define KVT_CATALOG_COLUMN(table_, name_, kind_, length_, nullable_, key_, meaning)
#define KVT_CATALOG_MIRROR(id_, schema_, name_, source_, meaning) \
    {.id = CatalogTableId::id_, .schema = schema_, .name = name_, .mirror = true, .source = CatalogTableId::source_},
#define KVT_CATALOG_MIRROR_COLUMN(mirror_, name_, source_)
#include "catalog.def"
#undef KVT_CATALOG_TABLE
#undef KVT_CATALOG_COLUMN
#undef KVT_CATALOG_MIRROR
#undef KVT_CATALOG_MIRROR_COLUMN
};

// The column lines of one table stand together, in the table's order.
std::vector<CatalogTable> buildTables() {
    static std::vector<std::vector<CatalogColumn>> columns;  // lives as long as the tables
    columns.reserve(std::size(kTables));
    std::vector<CatalogTable> tables;
    for (const TableLine& t : kTables) {
        const auto first = std::find_if(std::begin(kColumns), std::end(kColumns),
                                        [&](const ColumnLine& c) { return c.table == t.id; });
        // Ends at the first line of another table. A line of this table placed further on would be
        // left out without any error; a table with no lines gets no columns.
        const auto last = std::find_if(first, std::end(kColumns), [&](const ColumnLine& c) { return c.table != t.id; });
        columns.emplace_back();
        for (auto c = first; c != last; ++c) columns.back().push_back(c->column);
        tables.push_back({.id = t.id, .schema = t.schema, .name = t.name, .columns = columns.back(), .mirror = t.mirror,
                          .source = t.source});
    }
    return tables;
}

// Words that the back ends' grammars keep for themselves wherever a name stands.
bool isKeyword(std::string_view name) { return name == "DEFAULT" || name == "REFERENCES"; }

// The length counts for NAME, VARCHAR and CODE alone; the other kinds ignore it.
std::string columnDefinition(const StoreDialect& d, const CatalogColumn& c) {
    std::string type;
    switch (c.kind) {
        case CatalogKind::NAME:
        case CatalogKind::VARCHAR: type = "VARCHAR(" + std::to_string(c.length) + ")"; break;
        case CatalogKind::CODE: type = "CHAR(" + std::to_string(c.length) + ")"; break;
        case CatalogKind::SMALLINT: type = "SMALLINT"; break;
        case CatalogKind::INTEGER: type = "INTEGER"; break;
        case CatalogKind::BIGINT: type = "BIGINT"; break;
        // PostgreSQL knows no type called plain DOUBLE.
        case CatalogKind::DOUBLE: type = d.kind() == StoreKind::SQLite ? "DOUBLE" : "DOUBLE PRECISION"; break;
        case CatalogKind::TIMESTAMP: type = d.kind() == StoreKind::SQLite ? "TIMESTAMP" : "TIMESTAMP(6)"; break;
        case CatalogKind::TEXT: type = "TEXT"; break;
    }
    return catalogColumnText(d, c.name) + " " + type + (c.nullable ? "" : " NOT NULL");
}

// Holds the columns only; the key is a separate statement from createKey().
std::string createTable(const StoreDialect& d, const CatalogTable& t) {
    std::string sql = "CREATE TABLE " + catalogTableText(d, t) + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) sql += (i ? ", " : "") + columnDefinition(d, t.columns[i]);
    return sql + ")";
}

// The unique key of a table whose key columns are never null.
std::string createKey(const StoreDialect& d, const CatalogTable& t) {
    // A column's `key` is its place in the key, counted from 1; 0 keeps it out.
    std::vector<const CatalogColumn*> key;
    for (const CatalogColumn& c : t.columns)
        if (c.key > 0) key.push_back(&c);
    // An empty text means no key, and catalogDdl() then adds no statement.
    if (key.empty()) return "";
    // The key's order may differ from the table's: with key 2 on the first column and key 1 on the
    // second, the index starts with the second.
    std::sort(key.begin(), key.end(), [](auto* a, auto* b) { return a->key < b->key; });
    // SQLite names the index's schema and the table alone; PostgreSQL puts
    // the index in its table's schema.
    const std::string index = d.quoted(derivedName("kvtx_", t.schema, t.name, "KEY"));
    std::string sql = "CREATE UNIQUE INDEX ";
    if (d.kind() == StoreKind::SQLite) sql += d.name(t.schema) + "." + index + " ON " + d.quoted(t.name) + " (";
    else sql += index + " ON " + catalogTableText(d, t) + " (";
    for (size_t i = 0; i < key.size(); ++i) sql += (i ? ", " : "") + catalogColumnText(d, key[i]->name);
    return sql + ")";
}

// PostgreSQL: a view over the source, its columns renamed.
std::string createMirrorView(const StoreDialect& d, const CatalogTable& m) {
    // A mirror column N with source S becomes "S AS N". The view holds no rows of its own, so
    // writes to the source show in it at once.
    std::string sql = "CREATE VIEW " + catalogTableText(d, m) + " AS SELECT ";
    for (size_t i = 0; i < m.columns.size(); ++i)
        sql += (i ? ", " : "") + catalogColumnText(d, m.columns[i].source) + " AS " + catalogColumnText(d, m.columns[i].name);
    return sql + " FROM " + catalogTableText(d, catalogTable(m.source));
}

// SQLite: a table of the source's column definitions under the mirror's names.
std::string createMirrorTable(const StoreDialect& d, const CatalogTable& m) {
    const CatalogTable& source = catalogTable(m.source);
    std::string sql = "CREATE TABLE " + catalogTableText(d, m) + " (";
    for (size_t i = 0; i < m.columns.size(); ++i) {
        // The result is used without a test for the end, so every mirror column must name an
        // existing column of the source table.
        CatalogColumn c = *std::find_if(source.columns.begin(), source.columns.end(),
                                        [&](const CatalogColumn& s) { return s.name == m.columns[i].source; });
        // Only the name changes; kind, length and nullability stay the source's, so copied values
        // fit. The key is not carried into the mirror's DDL.
        c.name = m.columns[i].name;
        sql += (i ? ", " : "") + columnDefinition(d, c);
    }
    return sql + ")";
}

}  // namespace

std::span<const CatalogTable> catalogTables() {
    // Built once, on first use, and kept to the end of the program, so pointers and references
    // into it stay valid.
    static const std::vector<CatalogTable> tables = buildTables();
    return tables;
}

// There is no range check: the id must be one that has a line in kTables.
const CatalogTable& catalogTable(CatalogTableId id) { return catalogTables()[static_cast<size_t>(id)]; }

// Empty for a table without mirrors, which lets callers loop over the result without asking first.
std::vector<const CatalogTable*> mirrorsOf(CatalogTableId id) {
    std::vector<const CatalogTable*> out;
    for (const CatalogTable& t : catalogTables())
        if (t.mirror && t.source == id) out.push_back(&t);
    return out;
}

// The match is exact, case included, and finds mirrors as well as source tables; null when there
// is none.
const CatalogTable* catalogTableNamed(std::string_view schema, std::string_view name) {
    for (const CatalogTable& t : catalogTables())
        if (t.schema == schema && t.name == name) return &t;
    return nullptr;
}

bool isCatalogSchema(std::string_view schema) { return schema == "SYSCAT" || schema == "SYSJQZ" || schema == "SYSSTAT"; }

// A name that is a keyword must be quoted, or the back end would read it as grammar. The schema
// never needs this test.
std::string catalogTableText(const StoreDialect& d, const CatalogTable& t) {
    return d.name(t.schema) + "." + (isKeyword(t.name) ? d.quoted(t.name) : d.name(t.name));
}

std::string catalogColumnText(const StoreDialect& d, std::string_view column) {
    return isKeyword(column) ? d.quoted(column) : d.name(column);
}

// The order matters, and the statements are to be run as listed: schemas, then each table followed
// by its key, then the mirrors.
std::vector<std::string> catalogDdl(const StoreDialect& d) {
    std::vector<std::string> ddl;
    // PostgreSQL needs the schemas to exist before a table can be created in them.
    if (d.kind() == StoreKind::PostgreSQL) {
        ddl.push_back("CREATE SCHEMA " + d.name("SYSCAT"));
        ddl.push_back("CREATE SCHEMA " + d.name("SYSJQZ"));
    }
    for (const CatalogTable& t : catalogTables()) {
        if (t.mirror) continue;
        ddl.push_back(createTable(d, t));
        if (std::string key = createKey(d, t); !key.empty()) ddl.push_back(std::move(key));
    }
    // A second pass, because a view can be created only once its source table exists, wherever the
    // two stand in the list.
    for (const CatalogTable& t : catalogTables())
        if (t.mirror) ddl.push_back(d.kind() == StoreKind::SQLite ? createMirrorTable(d, t) : createMirrorView(d, t));
    return ddl;
}

}  // namespace kvt::sqlfront
