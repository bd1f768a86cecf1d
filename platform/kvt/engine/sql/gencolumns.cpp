// Generated columns of the bridge's inserts and updates (sqllobs.h): each
// generated column's expression, as the catalog keeps it (the canonical
// text of its parsed tree, never the text given), compiled by SQLite as one
// SELECT over the row's values bound as parameters.
#include <cstring>

#include "sqldseq.h"
#include "sqllobs.h"

namespace kvt::sql {

namespace {

// The expression of a generated column: the catalog's "AS (expression)".
std::string expressionOfColumn(const kvt::catalog::ColumnInfo& c) {
    std::string e = c.expression;
    if (e.rfind("AS (", 0) == 0 && !e.empty() && e.back() == ')') e = e.substr(4, e.size() - 5);
    return e;
}

// Sets a column's value in the row's values (replacing one given).
void setValue(std::vector<SQLD_VALUE>& values, size_t column, const sqlz_value& v) {
    for (SQLD_VALUE& d : values)
        if (d.column == column) {
            d.value = v;
            return;
        }
    SQLD_VALUE d{};
    d.column = uint16_t(column);
    d.value = v;
    values.push_back(d);
}

// The identity column's next value from its sequence, on an insert that
// gives none (or always, for GENERATED ALWAYS).
int identityValue(PageTable& t, std::vector<EngineValue>& held, std::vector<SQLD_VALUE>& values) {
    const size_t column = size_t(t.identity);
    bool given = false;
    for (const SQLD_VALUE& d : values)
        if (d.column == column && !(d.value.flags & SQLZ_VALUE_NULL)) given = true;
    if (given && !t.identityAlways) return 0;
    SQLD_SEQ d;
    sqldSeqInitDesc(&d);
    d.flags = SQLD_SEQ_ONE_VALUE;
    d.identityRef = t.sequence;
    d.wanted = 1;
    if (int rc = sqldSeqGenerate(t.session->agent(), &d)) return rc;
    EngineValue& v = held[column];
    const ColumnType& c = t.columns[column];
    v.bytes.assign(16, '\0');
    const bool decimal = c.type == SQLV_TYPE_DECIMAL;
    v.value = {c.type, decimal ? c.lengthWord : int16_t(c.type == SQLV_TYPE_SMALLINT ? 2 : c.type == SQLV_TYPE_INTEGER ? 4 : 8),
               0, 0, v.bytes.data()};
    if (int rc = sqldSeqGenFromCache(&d, &v.value)) return rc;
    setValue(values, column, v.value);
    return 0;
}

}  // namespace

int generateColumns(PageTable& t, bool insert, uint32_t rid, std::vector<EngineValue>& held,
                    std::vector<SQLD_VALUE>& values) {
    if (insert && t.identity >= 0)
        if (int rc = identityValue(t, held, values)) return rc;
    if (t.generated.empty()) return 0;
    const kvt::catalog::TableInfo* info = t.session->snapshot()->table(t.poolId, t.tableId);
    if (!info) return SQLD_TCB_NOT_FOUND;
    // The row as it will be: the values given, the old row's for the rest
    // (an update), or null (an insert).
    std::vector<sqlz_value> row(t.columns.size());
    for (sqlz_value& v : row) v = {0, 0, SQLZ_VALUE_NULL, 0, nullptr};
    std::vector<uint8_t> record;
    if (!insert) {
        record.resize(t.tcb->maxRecordLength + 64);
        uint32_t length = 0;
        if (int rc = sqldFetchDirect(t.session->agent(), t.tcb, rid, record.data(), uint32_t(record.size()), &length))
            return rc;
        if (int rc = sqldRowToValues(t.tcb, record.data(), length, row.data(), uint32_t(row.size()))) return rc;
    }
    for (const SQLD_VALUE& d : values) row[d.column] = d.value;
    std::string sql = "SELECT ";
    for (size_t g = 0; g < t.generated.size(); ++g)
        sql += (g ? ", " : "") + expressionOfColumn(info->columns[size_t(t.generated[g])]);
    sql += " FROM (SELECT ";
    for (size_t c = 0; c < t.columns.size(); ++c) sql += (c ? ", ?" : "?") + std::to_string(c + 1) + " AS " + quoted(info->columns[c].name);
    sql += ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(t.session->db(), sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return SQLR_NOT_CONVERTIBLE;
    }
    int rc = 0;
    for (size_t c = 0; c < t.columns.size() && rc == 0; ++c)
        if (!isLob(t.columns[c].type) && bindStored(st, int(c + 1), t.columns[c], row[c]) != SQLITE_OK) rc = SQLR_NOT_CONVERTIBLE;
    if (rc == 0 && sqlite3_step(st) != SQLITE_ROW) rc = SQLR_NOT_CONVERTIBLE;
    for (size_t g = 0; g < t.generated.size() && rc == 0; ++g) {
        const size_t column = size_t(t.generated[g]);
        if ((rc = toEngine(sqlite3_column_value(st, int(g)), t.columns[column], held[column]))) break;
        held[column].value.data = held[column].bytes.data();
        setValue(values, column, held[column].value);
    }
    sqlite3_finalize(st);
    return rc;
}

}  // namespace kvt::sql
