/*
 * Maps the catalog's own tables onto data pages and turns their rows into record values and back.
 * The table list is built once from the SQL front end's definitions, and the other functions work
 * from it: describe points a table descriptor at an entry, encode prepares a row for storing, and
 * decode reads a stored record through such a descriptor. A mark, a version and a table count on
 * page 0 of the first table tie a database to this layout. They are written by writeBootstrap and
 * compared by checkBootstrap.
 */
#include "catalogpages.h"

#include <array>
#include <chrono>
#include <cstring>
#include <ctime>

#include "dmrecords.h"
#include "rowtypes.h"
#include "kvtrecord.h"
#include "sqlv.h"
#include "table.h"
#include "tablepages.h"

namespace kvt::catalog {

namespace {

using sqlfront::CatalogColumn;
using sqlfront::CatalogKind;
using Id = CatalogTableId;

// The catalog tables on pages, by table id from 1; the order is the layout
// of SQLD_CATALOG_VERSION.
constexpr Id kPageTableIds[] = {Id::CATALOG_TABLES,      Id::CATALOG_COLUMNS,     Id::CATALOG_INDEXES,
                                Id::CATALOG_INDEXCOLUSE, Id::CATALOG_TABLESPACES, Id::CATALOG_CONTAINERS,
                                Id::CATALOG_BUFFERPOOLS, Id::CATALOG_SCHEMATA,    Id::CATALOG_SEQUENCES,
                                Id::CATALOG_DATATYPES,   Id::CATALOG_NODEGROUPS,  Id::CATALOG_NODEGROUPDEF,
                                Id::CATALOG_PARTITIONMAPS, Id::CATALOG_PARTDDL};

// Gives a front end column its stored type and length. NAME, VARCHAR and TEXT all become VARCHAR
// and differ only in their longest length.
SQLD_COLUMN storedColumn(const CatalogColumn& c) {
    SQLD_COLUMN s{};
    s.flags = c.nullable ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL;
    switch (c.kind) {
        case CatalogKind::NAME: s.type = SQLV_TYPE_VARCHAR, s.length = 128; break;
        case CatalogKind::VARCHAR: s.type = SQLV_TYPE_VARCHAR, s.length = int16_t(c.length); break;
        case CatalogKind::CODE: s.type = SQLV_TYPE_CHAR, s.length = int16_t(c.length); break;
        case CatalogKind::SMALLINT: s.type = SQLV_TYPE_SMALLINT; break;
        case CatalogKind::INTEGER: s.type = SQLV_TYPE_INTEGER; break;
        case CatalogKind::BIGINT: s.type = SQLV_TYPE_BIGINT; break;
        case CatalogKind::DOUBLE: s.type = SQLV_TYPE_DOUBLE; break;
        case CatalogKind::TIMESTAMP: s.type = SQLV_TYPE_TIMESTAMP; break;
        case CatalogKind::TEXT: s.type = SQLV_TYPE_VARCHAR, s.length = kTextLength; break;
    }
    // A type with a width of its own overrides the length; a width of 0 keeps what the switch set.
    if (const uint8_t width = dm::typeInfo(s.type).width) s.length = width;
    return s;
}

// The longest row: every slot, every varying column at its declared length;
// at most what a 4 KB page takes.
uint32_t longestRow(const PageTable& t) {
    // A fixed part of 40 bytes with two VARCHAR columns of 128 gives 296. The row header is taken
    // off the page's limit, so the result counts the record without it.
    uint32_t length = t.fixedLength;
    for (const SQLD_COLUMN& c : t.columns)
        if (c.type == SQLV_TYPE_VARCHAR) length += uint32_t(c.length);
    return std::min(length, dm::largestRow(4096) - SQLD_ROW_HEADER_SIZE);
}

std::vector<PageTable> makePageTables() {
    std::vector<PageTable> tables;
    // Ids follow the position in kPageTableIds, so inserting or moving an entry there would
    // renumber the tables after it and no longer match databases already written.
    int16_t id = 1;
    for (Id which : kPageTableIds) {
        PageTable t{which, id++, &sqlfront::catalogTable(which), {}};
        for (const CatalogColumn& c : t.def->columns) t.columns.push_back(storedColumn(c));
        // The layout needs the complete column list and sets fixedLength, which longestRow reads
        // next, so these steps cannot change places.
        sqldLayoutColumns(t.columns.data(), uint32_t(t.columns.size()), &t.fixedLength);
        t.maxRecord = longestRow(t);
        tables.push_back(std::move(t));
    }
    return tables;
}

// Copies the bytes because a value inside a record need not be aligned for T. The caller must
// choose T to match the column's stored type.
template <class T>
T readNumber(const sqlz_value& v) {
    T n{};
    std::memcpy(&n, v.data, sizeof n);
    return n;
}

}  // namespace

// The stored columns are built one for one from the definition, so the index serves both lists and
// a Row as well. The match is exact, and -1 means no such column.
int PageTable::column(std::string_view name) const {
    for (size_t i = 0; i < def->columns.size(); ++i)
        if (def->columns[i].name == name) return int(i);
    return -1;
}

const std::vector<PageTable>& pageTables() {
    // Built on first use, once even if several threads arrive together, and never changed
    // afterwards. That is why descriptors may keep pointers into it.
    static const std::vector<PageTable> tables = makePageTables();
    return tables;
}

const PageTable& pageTable(CatalogTableId id) {
    for (const PageTable& t : pageTables())
        if (t.id == id) return t;
    // An id that has no pages gets the first table and no error, so callers must pass only ids
    // from kPageTableIds.
    return pageTables().front();
}

// The descriptor borrows its columns and names from the table and copies none of them, so the
// table must outlive it, as entries of pageTables() do. Other fields stay as the caller set them.
void describe(const PageTable& table, SQLD_TCB& tcb) {
    tcb.poolId = kCatalogPool;
    tcb.tableId = table.tableId;
    tcb.columnCount = uint16_t(table.columns.size());
    tcb.columns = table.columns.data();
    tcb.fixedLength = table.fixedLength;
    tcb.maxRecordLength = table.maxRecord;
    tcb.schema = table.def->schema.data();
    tcb.schemaLength = uint16_t(table.def->schema.size());
    tcb.name = table.def->name.data();
    tcb.nameLength = uint16_t(table.def->name.size());
}

// The pointers lead into values, so they hold only while this row lives and its values are not
// added to.
std::vector<SQLD_VALUE*> EncodedRow::pointers() {
    std::vector<SQLD_VALUE*> p;
    for (SQLD_VALUE& v : values) p.push_back(&v);
    return p;
}

EncodedRow encode(const PageTable& table, const Row& row) {
    EncodedRow out;
    out.values.reserve(row.size());
    // Each value points at bytes held in storage. A short string keeps its bytes inside the string
    // object, so a growing vector would move them and leave earlier pointers dangling; reserving
    // up front prevents that.
    out.storage.reserve(row.size());
    for (size_t i = 0; i < row.size() && i < table.columns.size(); ++i) {
        const SQLD_COLUMN& c = table.columns[i];
        if (std::holds_alternative<std::monostate>(row[i])) continue;  // its missing value: null, or the default
        SQLD_VALUE v{};
        v.column = uint16_t(i);
        v.value.type = c.type;
        std::string& bytes = out.storage.emplace_back();
        if (const int64_t* n = std::get_if<int64_t>(&row[i])) {
            const int16_t s = int16_t(*n);
            const int32_t w = int32_t(*n);
            bytes = c.type == SQLV_TYPE_SMALLINT  ? std::string(reinterpret_cast<const char*>(&s), 2)
                    : c.type == SQLV_TYPE_INTEGER ? std::string(reinterpret_cast<const char*>(&w), 4)
                                                  : std::string(reinterpret_cast<const char*>(n), 8);
            // Any other column type is handed the full 8 bytes, so the value is tagged BIGINT to
            // describe its bytes, even where the column is, say, DOUBLE.
            if (c.type != SQLV_TYPE_SMALLINT && c.type != SQLV_TYPE_INTEGER) v.value.type = SQLV_TYPE_BIGINT;
        } else if (const double* d = std::get_if<double>(&row[i])) {
            bytes.assign(reinterpret_cast<const char*>(d), 8);
            v.value.type = SQLV_TYPE_DOUBLE;
        } else {
            const std::string& s = std::get<std::string>(row[i]);
            if (c.type == SQLV_TYPE_TIMESTAMP) {
                // The packed timestamp takes 10 bytes, and the buffer must have that size before
                // sqlvstmp writes into it.
                bytes.assign(10, '\0');
                if (sqlvstmp(s.data(), uint32_t(s.size()), reinterpret_cast<uint8_t*>(bytes.data()))) bytes.clear();
            } else {
                bytes = s;
                v.value.type = c.type == SQLV_TYPE_CHAR ? SQLV_TYPE_CHAR : SQLV_TYPE_VARCHAR;
            }
        }
        v.value.length = int16_t(bytes.size());
        // Taken only after the bytes are final, since assigning to the string can move its buffer.
        v.value.data = bytes.data();
        out.values.push_back(v);
    }
    return out;
}

// Small and plain integers are widened to int64_t, so readers need only integer() for them. On
// false the row must not be used: a timestamp that fails to convert leaves it partly filled.
bool decode(const PageTable& table, const SQLD_TCB& tcb, const uint8_t* record, uint32_t length, Row& row) {
    std::vector<sqlz_value> read(table.columns.size());
    if (sqldRowToValues(&tcb, record, length, read.data(), uint32_t(read.size()))) return false;
    // Every column starts out null, so the loop can simply skip the null ones.
    row.assign(read.size(), Value{});
    for (size_t i = 0; i < read.size(); ++i) {
        const sqlz_value& v = read[i];
        if (v.flags & SQLZ_VALUE_NULL) continue;
        const char* bytes = static_cast<const char*>(v.data);
        switch (table.columns[i].type) {
            case SQLV_TYPE_SMALLINT: row[i] = int64_t{readNumber<int16_t>(v)}; break;
            case SQLV_TYPE_INTEGER: row[i] = int64_t{readNumber<int32_t>(v)}; break;
            case SQLV_TYPE_BIGINT: row[i] = readNumber<int64_t>(v); break;
            case SQLV_TYPE_DOUBLE: row[i] = readNumber<double>(v); break;
            case SQLV_TYPE_CHAR: {
                std::string s(bytes, size_t(v.length));
                // Drops the blank padding of CHAR: AB followed by two blanks reads back as AB. For
                // all blanks the search returns npos, adding 1 gives 0, and the whole string is
                // erased.
                s.erase(s.find_last_not_of(' ') + 1);
                row[i] = std::move(s);
                break;
            }
            case SQLV_TYPE_TIMESTAMP: {
                char t[SQLV_TIMESTAMP_TEXT_SIZE];
                if (sqlvstmp2char(static_cast<const uint8_t*>(v.data), SQLV_FORM_ENGINE, t)) return false;
                row[i] = std::string(t);
                break;
            }
            default: row[i] = std::string(bytes, size_t(v.length)); break;
        }
    }
    return true;
}

// The fallback is returned for null and equally for a value of another kind, such as a double.
int64_t integer(const Value& v, int64_t otherwise) {
    if (const int64_t* n = std::get_if<int64_t>(&v)) return *n;
    return otherwise;
}
// Null and an empty string both come back as empty text; isNull tells them apart.
std::string text(const Value& v) {
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return "";
}
bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

int writeBootstrap(SQLB_GLOBALS*, const SQLD_TCB& first) {
    SQLD_TCB& table = const_cast<SQLD_TCB&>(first);
    {
        // The fix lives only inside this block, so it is gone before sqldFlushTable runs on the
        // table.
        dm::PageFix page0(table, 0, true);
        if (int rc = page0.rc()) return rc;
        uint8_t* D = dm::tdrOf(page0.bytes());
        kvtPut32(D, SQLD_TDR_SIZE, SQLDF_tdr_catalog_mark, uint32_t(SQLD_CATALOG_MARK));
        kvtPut16(D, SQLD_TDR_SIZE, SQLDF_tdr_catalog_version, uint16_t(SQLD_CATALOG_VERSION));
        kvtPut16(D, SQLD_TDR_SIZE, SQLDF_tdr_catalog_tables, uint16_t(pageTables().size()));
        if (int rc = page0.changed()) return rc;
    }
    return sqldFlushTable(&table);
}

int checkBootstrap(SQLB_GLOBALS*, const SQLD_TCB& first) {
    dm::PageFix page0(const_cast<SQLD_TCB&>(first), 0, false);
    if (int rc = page0.rc()) return rc;
    std::string why;
    // Page 0 has to pass its own check before fields are read from it.
    if (!dm::checkPage0(page0.bytes(), page0.size(), &why)) return SQLD_CATALOG_NOT_VALID;
    const uint8_t* D = dm::tdrOf(page0.bytes());
    uint32_t mark = 0;
    uint16_t version = 0, tables = 0;
    kvtGet32(D, SQLD_TDR_SIZE, SQLDF_tdr_catalog_mark, &mark);
    kvtGet16(D, SQLD_TDR_SIZE, SQLDF_tdr_catalog_version, &version);
    kvtGet16(D, SQLD_TDR_SIZE, SQLDF_tdr_catalog_tables, &tables);
    // The table count is compared as well as the version. The list has 14 entries, so a page that
    // says 13 is refused even with the right mark and version.
    const bool sound = mark == uint32_t(SQLD_CATALOG_MARK) && version == SQLD_CATALOG_VERSION &&
                       tables == pageTables().size();
    return sound ? 0 : SQLD_CATALOG_NOT_VALID;
}

// Gives UTC time as 26 characters with leading zeros, so comparing two such texts as strings also
// orders them in time. Seconds and microseconds come from one clock reading and therefore belong
// together: 1.5 seconds after the epoch is 1970-01-01-00.00.01.500000.
std::string now() {
    const auto t = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() % 1000000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d-%02d.%02d.%02d.%06lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(micros));
    return out;
}

}  // namespace kvt::catalog
