// The catalog's tables on pages: the tables of catalog.def that a page-store
// database keeps, as ordinary tables of the data manager in pool 0 with the
// fixed table ids 1 to n, so that backup and restore carry them with no
// special case. Table 1's page 0 holds the bootstrap (the mark, the layout
// version and n in its table descriptor record). A row is one value per
// column of catalog.def, in its order; names are stored as VARCHAR(128),
// codes as CHAR, texts as VARCHAR.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalogtables.h"
#include "sqld.h"

namespace kvt::catalog {

using sqlfront::CatalogTable;
using sqlfront::CatalogTableId;

inline constexpr uint16_t kCatalogPool = 0;
// A long text of the catalog (a generated column's expression) on a page.
inline constexpr int16_t kTextLength = 1024;

// A column's value: null, an integer, a floating-point number or a text
// (a timestamp as yyyy-mm-dd-hh.mm.ss.nnnnnn).
using Value = std::variant<std::monostate, int64_t, double, std::string>;
using Row = std::vector<Value>;

// The catalog tables on pages, in the order of their table ids from 1.
struct PageTable {
    CatalogTableId id;
    int16_t tableId;
    const CatalogTable* def;
    std::vector<SQLD_COLUMN> columns;  // laid out by sqldLayoutColumns
    uint16_t fixedLength = 0;
    uint32_t maxRecord = 0;
    // The column's place in `def`, or -1.
    int column(std::string_view name) const;
};
const std::vector<PageTable>& pageTables();
const PageTable& pageTable(CatalogTableId id);

// A descriptor of a catalog table for the data manager (its columns point
// into pageTables()).
void describe(const PageTable& table, SQLD_TCB& tcb);

// The row's values for sqldRowInsert: `storage` keeps their bytes.
struct EncodedRow {
    std::vector<SQLD_VALUE> values;
    std::vector<std::string> storage;
    std::vector<SQLD_VALUE*> pointers();
};
EncodedRow encode(const PageTable& table, const Row& row);
// A stored row back into values; false when a value does not read.
bool decode(const PageTable& table, const SQLD_TCB& tcb, const uint8_t* record, uint32_t length, Row& row);

// Row access by column name.
inline const Value& at(const PageTable& t, const Row& r, std::string_view column) { return r[size_t(t.column(column))]; }
int64_t integer(const Value& v, int64_t otherwise = 0);
std::string text(const Value& v);
bool isNull(const Value& v);

// The bootstrap on table 1's page 0: written when the catalog is made,
// checked when it opens (SQLD_CATALOG_NOT_VALID when it is not there).
int writeBootstrap(SQLB_GLOBALS* globals, const SQLD_TCB& first);
int checkBootstrap(SQLB_GLOBALS* globals, const SQLD_TCB& first);

// The time of making, as a catalog text.
std::string now();

}  // namespace kvt::catalog
