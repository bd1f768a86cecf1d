// The load's generated-column definitions (sqlrLoadGetGenColInfo): each
// generated column's expression read back from the catalog's text
// through the DDL parser, the columns it reads found in its tree.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "catalog.h"
#include "kvtexport.h"
#include "sqloedu.h"
#include "sqlfront.h"
#include "sqlomem.h"
#include "sqlr.h"

// These structures are shared by layout, so a field that moves stops the build instead of shifting
// what the other side reads.
static_assert(sizeof(sqluGenColInfoRef) == 188 && offsetof(sqluGenColInfoRef, flags) == 4 &&
              offsetof(sqluGenColInfoRef, maxLength) == 8 && offsetof(sqluGenColInfoRef, attrA) == 12 &&
              offsetof(sqluGenColInfoRef, scale) == 16 && offsetof(sqluGenColInfoRef, type) == 24 &&
              offsetof(sqluGenColInfoRef, attrB) == 28 && offsetof(sqluGenColInfoRef, position) == 48 &&
              offsetof(sqluGenColInfoRef, columnIndex) == 52 && offsetof(sqluGenColInfoRef, name) == 56);
static_assert(sizeof(sqluGenColInfoCol) == 204 && offsetof(sqluGenColInfoCol, expressionLength) == 8 &&
              offsetof(sqluGenColInfoCol, pairCount) == 12 && offsetof(sqluGenColInfoCol, pairs) == 16 &&
              offsetof(sqluGenColInfoCol, outputLength) == 24 && offsetof(sqluGenColInfoCol, outputScale) == 32 &&
              offsetof(sqluGenColInfoCol, outputType) == 40 && offsetof(sqluGenColInfoCol, partitioningKey) == 64 &&
              offsetof(sqluGenColInfoCol, columnIndex) == 68 && offsetof(sqluGenColInfoCol, name) == 72);

namespace kvt::catalog {

namespace {

// The expression of the catalog's "AS (expression)".
std::string expressionText(const std::string& stored) {
    // Four characters go at the front and one at the back: "AS (A+B)" has 8, so 3 are kept from
    // place 4, "A+B". Any other form gives an empty string, which fillColumn refuses as a catalog
    // that is not valid.
    if (stored.size() < 5 || stored.rfind("AS (", 0) != 0 || stored.back() != ')') return {};
    return stored.substr(4, stored.size() - 5);
}

// Walks the tree depth first, left to right, and keeps only the last part of a qualified name, so
// T.A counts as A. Repeated columns are added again; readColumns removes them.
void columnsOf(const sqlfront::Expr& e, std::vector<std::string>& names) {
    if (e.kind == sqlfront::ExprKind::Column && !e.names.empty()) names.push_back(e.names.back());
    for (const sqlfront::Expr& operand : e.operands) columnsOf(operand, names);
}

// The columns an expression reads, in the order first read; false when the
// text does not parse as a generated column's expression (a damaged row).
bool readColumns(const std::string& expression, std::vector<std::string>& names) {
    // The parser takes whole statements, so the expression is wrapped in a one-column table. The
    // names T and C and the type INTEGER are mere filler: only the expression's tree is used.
    const sqlfront::ParseResult parsed =
        sqlfront::parseStatement("CREATE TABLE \"T\" (\"C\" INTEGER GENERATED ALWAYS AS (" + expression + "))");
    if (!parsed) return false;
    const auto* create = std::get_if<sqlfront::CreateTable>(&*parsed.statement);
    // The text must come back as exactly one generated column with an expression; one that parses
    // into anything else is refused too.
    if (!create || create->columns.size() != 1 || !create->columns[0].options.generated ||
        !create->columns[0].options.generated->expression)
        return false;
    std::vector<std::string> all;
    columnsOf(*create->columns[0].options.generated->expression, all);
    // Keeps the first occurrence of each name, so A + B * A yields A, B. That order decides the
    // order of the pairs in fillColumn.
    for (const std::string& n : all)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return true;
}

// `out` needs room for 132 bytes, the size of both name fields: up to 131 of the name and the
// closing zero. A longer name is cut.
void copyName(char* out, const std::string& name) {
    const size_t n = std::min<size_t>(name.size(), 131);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

}  // namespace

// `column` must be a valid index into t.columns, as it is not checked here. `pd` may be null;
// without it, or when it has fewer columns, attrB stays 0 instead of holding the column's offset
// in the record.
void describeColumnRef(const TableInfo& t, const sqlrg_pd* pd, int32_t column, sqluGenColInfoRef& ref) {
    const ColumnInfo& c = t.columns[size_t(column)];
    ref = sqluGenColInfoRef{};
    ref.flags = c.identity ? SQLR_COLUMN_IDENTITY : 0;
    ref.maxLength = int32_t(c.length);
    ref.attrA = column;
    if (pd && column < pd->columnCount) {
        // The column array lies SQLRG_PD_COLUMNS bytes after the start of the descriptor, hence
        // the byte arithmetic.
        const auto* columns = reinterpret_cast<const SQLD_COLUMN*>(reinterpret_cast<const uint8_t*>(pd) + SQLRG_PD_COLUMNS);
        ref.attrB = columns[column].offset;
    }
    ref.scale = c.scale;
    ref.type = c.type;
    ref.columnIndex = column;
    copyName(ref.name, c.name);
}

namespace {

// A size of 0 succeeds with a null pointer, so callers test the pointer before they copy into it
// or free it.
int block(SQLO_MEM_POOL pool, size_t size, void** out) {
    *out = nullptr;
    return size ? sqlogmblk(pool, size, 0, out) : 0;
}

// Compares names exactly, case included; -1 means the table has no such column.
int32_t indexOf(const TableInfo& t, const std::string& name) {
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name == name) return int32_t(i);
    return -1;
}

// The reference of table column `column`, made at its first read.
int referenceOf(const TableInfo& t, const sqlrg_pd* pd, int32_t column, sqluCGenColDefs* defs, int32_t* made,
                int32_t* at) {
    // The references are shared by all generated columns of the call: a column read by several
    // expressions gets one entry, and each later read returns that entry's place.
    for (int32_t r = 0; r < *made; ++r)
        if (defs->refs[r].columnIndex == column) return *at = r, 0;
    // Until the call succeeds, defs->refCount is the caller's capacity for refs, not the number
    // filled; `made` counts those.
    if (*made >= defs->refCount) return SQLO_AREA_TOO_SMALL;
    describeColumnRef(t, pd, column, defs->refs[*made]);
    *at = (*made)++;
    return 0;
}

// Each column read adds a pair: its index in the table, then its place in defs->refs. With A and B
// as columns 0 and 1, the first generated column B + A makes refs[0] for B and refs[1] for A and
// gets the pairs (1,0) and (0,1). A later one reading only A gets (0,1) and adds no reference.
int fillColumn(const TableInfo& t, const sqlrg_pd* pd, int32_t column, SQLO_MEM_POOL pool, sqluCGenColDefs* defs,
               int32_t* refs, sqluGenColInfoCol& out) {
    const ColumnInfo& c = t.columns[size_t(column)];
    const std::string expression = expressionText(c.expression);
    std::vector<std::string> reads;
    if (expression.empty() || !readColumns(expression, reads)) return SQLD_CATALOG_NOT_VALID;
    out = sqluGenColInfoCol{};
    out.outputLength = int32_t(c.length);
    out.outputScale = uint8_t(c.scale);
    out.outputType = c.type;
    out.columnIndex = column;
    copyName(out.name, c.name);
    std::vector<int32_t> pairs;
    for (const std::string& name : reads) {
        const int32_t read = indexOf(t, name);
        // An expression that names a column the table does not have means that the catalog row
        // contradicts itself.
        if (read < 0) return SQLD_CATALOG_NOT_VALID;
        int32_t at = 0;
        if (int rc = referenceOf(t, pd, read, defs, refs, &at)) return rc;
        pairs.push_back(read);
        pairs.push_back(at);
    }
    void* text = nullptr;
    void* list = nullptr;
    if (int rc = block(pool, expression.size(), &text)) return rc;
    // Both blocks are obtained before `out` receives either pointer, so a failure here frees the
    // text and leaves no half-filled entry.
    if (int rc = block(pool, pairs.size() * sizeof(int32_t), &list)) {
        if (text) sqlofmblkEx(text);
        return rc;
    }
    if (text) std::memcpy(text, expression.data(), expression.size());
    if (list) std::memcpy(list, pairs.data(), pairs.size() * sizeof(int32_t));
    out.expression = static_cast<char*>(text);
    // The text is copied without a closing zero; readers must go by this length.
    out.expressionLength = int32_t(expression.size());
    out.pairs = static_cast<int32_t*>(list);
    // The list holds two integers per pair, so four integers count as 2.
    out.pairCount = int32_t(pairs.size() / 2);
    return 0;
}

}  // namespace

}  // namespace kvt::catalog

using namespace kvt::catalog;

// On entry `count` is the room in defs->columns and defs->refCount the room in defs->refs. Only
// success replaces the counts in `defs` with the numbers filled; an error return leaves them as
// the caller set them.
extern "C" KVT_EXPORT int sqlrLoadGetGenColInfo(struct sqle_agent_privatecb* agent, const sqlr_name* table,
                                                const sqlr_name* schema, int32_t count, struct sqlo_mem_pool* pool,
                                                const sqlrg_pd* tableDesc, sqluCGenColDefs* defs, struct sqlca* ca) {
    if (!defs || !tableDesc || count < 0 || (count > 0 && !defs->columns) || (defs->refCount > 0 && !defs->refs))
        return SQLB_REQUEST_NOT_VALID;
    Catalog* c = catalogOfAgent(agent);
    // `t` points into the snapshot, so `keep` has to live until the end of the call, even if a
    // newer snapshot is published meanwhile.
    std::shared_ptr<const Snapshot> keep = c ? c->snapshot() : nullptr;
    const TableInfo* t = keep ? keep->table(tableDesc->poolId, tableDesc->tableId) : nullptr;
    if (!t) {
        if (ca) {
            const std::string name = table ? std::string(table->data, std::min<size_t>(table->length, 128)) : "";
            const uint16_t lengths[] = {uint16_t(name.size()), 5};
            const char* tokens[] = {name.c_str(), "TABLE"};
            sqlegsca(KVT_STORE_NOT_FOUND, 2, lengths, tokens, ca);
        }
        return SQLD_TCB_NOT_FOUND;
    }
    (void)schema;
    int32_t columns = 0, refs = 0;
    for (size_t i = 0; i < t->columns.size() && columns < count; ++i) {
        const ColumnInfo& col = t->columns[i];
        // A blank marks a column that is not generated. Identity columns are passed over as well
        // and use up no entry, so `columns` can lag behind `i`.
        if (col.generated == ' ' || col.identity) continue;
        if (int rc = fillColumn(*t, tableDesc, int32_t(i), pool, defs, &refs, defs->columns[columns])) return rc;
        ++columns;
    }
    defs->columnCount = columns;
    defs->refCount = refs;
    return 0;
}
