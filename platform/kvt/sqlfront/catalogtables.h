// The catalog's tables as tables/catalog.def describes them, and the back
// end's DDL that makes them: SYSCAT and its mirrors in SYSJQZ.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storedialect.h"

namespace kvt::sqlfront {

enum class CatalogTableId : uint8_t {
#define KVT_CATALOG_TABLE(id, schema, name, meaning) id,
#define KVT_CATALOG_COLUMN(table, column, kind, length, nullable, key, meaning)
#define KVT_CATALOG_MIRROR(id, schema, name, source, meaning) id,
#define KVT_CATALOG_MIRROR_COLUMN(mirror, column, source)
#include "catalog.def"
#undef KVT_CATALOG_TABLE
#undef KVT_CATALOG_COLUMN
#undef KVT_CATALOG_MIRROR
#undef KVT_CATALOG_MIRROR_COLUMN
};

enum class CatalogKind : uint8_t { NAME, VARCHAR, CODE, SMALLINT, INTEGER, BIGINT, DOUBLE, TIMESTAMP, TEXT };

struct CatalogColumn {
    std::string_view name;
    CatalogKind kind = CatalogKind::NAME;
    int length = 0;
    bool nullable = false;
    int key = 0;                  // place in the unique key, 0 none
    std::string_view source;      // a mirror's column: the source column
};

struct CatalogTable {
    CatalogTableId id;
    std::string_view schema;
    std::string_view name;
    std::span<const CatalogColumn> columns;
    bool mirror = false;
    CatalogTableId source = id;   // a mirror's source table
};

std::span<const CatalogTable> catalogTables();
const CatalogTable& catalogTable(CatalogTableId id);
// The mirrors of a table (SYSJQZ's copies of its rows).
std::vector<const CatalogTable*> mirrorsOf(CatalogTableId id);
// The catalog table of that schema and name, or null.
const CatalogTable* catalogTableNamed(std::string_view schema, std::string_view name);
// Whether a schema holds only the catalog (SYSCAT, SYSJQZ, SYSSTAT): its
// tables change only through DDL.
bool isCatalogSchema(std::string_view schema);

// A catalog table or column as a statement names it: ordinary names as the
// store folds them, a name that is an SQL keyword (DEFAULT, REFERENCES)
// delimited in upper case on every store, so that its delimited form
// selects it.
std::string catalogTableText(const StoreDialect& dialect, const CatalogTable& table);
std::string catalogColumnText(const StoreDialect& dialect, std::string_view column);

// The statements that make the catalog in an empty store whose SYSCAT and
// SYSJQZ schemas exist (SQLite: their files attached; PostgreSQL: schemas
// made by the first statements here).
std::vector<std::string> catalogDdl(const StoreDialect& dialect);

}  // namespace kvt::sqlfront
