// The generated-column section of a load (sqlr.h): the expressions of the
// load's generated columns, as the catalog keeps them, compiled once by
// SQLite as one SELECT over the table's columns bound as parameters, on a
// connection of the section's own (each load formatter has its section),
// and run once per row. The values go in and out in the columns' types as
// the bridge's own inserts compute them (gencolumns.cpp); a division by
// zero fails the run with -802 (divisorcheck.h), where SQLite would give NULL.
// When every expression has a form whose SQLite value is plain to compute
// (gencolnative.h) and the table has no LOB column, a row's values are
// computed without SQLite; a row whose value SQLite computes otherwise (an
// integer overflow), or whose values are not of their columns' types, goes
// through the statement.
// A LOB input comes as its bytes, as a piece list in memory, or as a piece
// list of one LOB handle (the load collects a LOB file's value into one).
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "divisorcheck.h"
#include "gencolnative.h"
#include "kvtexport.h"
#include "sqlca.h"
#include "sqllobs.h"
#include "sqlr.h"
#include "sqlvalues.h"

namespace kvt::sql {
namespace {

std::string expressionText(const kvt::catalog::ColumnInfo& c) {
    std::string e = c.expression;
    if (e.rfind("AS (", 0) == 0 && !e.empty() && e.back() == ')') e = e.substr(4, e.size() - 5);
    return e;
}

std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char ch : name) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

// A LOB input's bytes: CLOB as text (its characters count), others as a blob.
int bindLob(sqlite3_stmt* st, int i, uint16_t type, void* relational, const sqlz_value& v, std::string& scratch) {
    if (v.flags & SQLZ_VALUE_NULL) return sqlite3_bind_null(st, i) == SQLITE_OK ? 0 : SQLR_NOT_CONVERTIBLE;
    if (int rc = lobValueBytes(relational, v, scratch)) return rc;
    const int brc = type == SQLV_TYPE_CLOB
                        ? sqlite3_bind_text64(st, i, scratch.data(), scratch.size(), SQLITE_STATIC, SQLITE_UTF8)
                        : sqlite3_bind_blob64(st, i, scratch.data(), scratch.size(), SQLITE_STATIC);
    return brc == SQLITE_OK ? 0 : SQLR_NOT_CONVERTIBLE;
}

}  // namespace
}  // namespace kvt::sql

struct SQLR_GENCOL_SECTION {
    void* relational = nullptr;  // the LOB handles' block: the agent that opened the section
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::vector<kvt::sql::ColumnType> columns;     // per table column
    std::vector<int32_t> outputs;                  // the generated columns' indexes
    std::vector<kvt::sql::EngineValue> results;    // per generated column, until the next run
    std::vector<std::string> scratch;              // converted inputs
    // Per generated column its expression without SQLite; empty when any
    // expression needs SQLite or the table has a LOB column.
    std::vector<kvt::sql::NativeExpression> native;
    std::vector<const kvt::sql::NativeExpression::Value*> nativeValues;
    // Per table column the type and length words of a value descriptor of
    // its own type (a DECIMAL's length word counts) and the bits that say so.
    std::vector<uint32_t> typeWords, typeMasks;
    // Per generated column the room of a short folded text.
    std::vector<std::array<char, kvt::sql::NativeExpression::kShortText>> shortTexts;
};

using namespace kvt::sql;

extern "C" KVT_EXPORT int sqlriGenColOpen(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                                          const int32_t* columns, int32_t count, SQLR_GENCOL_SECTION** out) {
    if (!agent || !out || (count > 0 && !columns)) return SQLO_CALL_FAILED;
    *out = nullptr;
    kvt::catalog::Catalog* cat = kvt::catalog::catalogOfAgent(agent);
    if (!cat) return SQLO_CALL_FAILED;
    const auto snapshot = cat->snapshot();
    const kvt::catalog::TableInfo* info = snapshot->table(poolId, tableId);
    if (!info) return SQLD_TCB_NOT_FOUND;
    SQLD_TCB* tcb = nullptr;
    if (int rc = sqldFixTCB(agent, poolId, tableId, 0, 0, &tcb)) return rc;
    auto s = std::make_unique<SQLR_GENCOL_SECTION>();
    s->relational = agent;
    s->columns = columnTypesOf(*tcb);
    (void)sqldUnfixTCB(agent, tcb);
    std::vector<std::string> names;
    for (const kvt::catalog::ColumnInfo& c : info->columns) names.push_back(c.name);
    std::string sql = "SELECT ";
    for (int32_t g = 0; g < count; ++g) {
        const int32_t c = columns[g];
        if (c < 0 || size_t(c) >= info->columns.size() || info->columns[size_t(c)].expression.empty())
            return SQLR_NOT_CONVERTIBLE;
        sql += (g ? ", " : "") + divisorCheckedExpression(expressionText(info->columns[size_t(c)]), names);
        s->outputs.push_back(c);
    }
    sql += " FROM (SELECT ";
    for (size_t c = 0; c < info->columns.size(); ++c)
        sql += (c ? ", ?" : "?") + std::to_string(c + 1) + " AS " + quotedName(info->columns[c].name);
    sql += ")";
    sqliteProcessSetUp();
    if (sqlite3_open_v2(":memory:", &s->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        registerDivisorCheck(s->db) != SQLITE_OK ||
        // One transaction for the section's life: a statement that ends
        // outside one ends an implicit transaction, whose end takes a lock
        // that every connection of the process shares.
        sqlite3_exec(s->db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(s->db, sql.c_str(), int(sql.size()), &s->st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s->st);
        sqlite3_close(s->db);
        return SQLR_NOT_CONVERTIBLE;
    }
    s->results.resize(s->outputs.size());
    s->scratch.resize(s->columns.size());
    bool lobs = false;
    for (const ColumnType& t : s->columns) lobs = lobs || isLob(t.type);
    for (size_t g = 0; g < s->outputs.size() && !lobs; ++g) {
        std::optional<NativeExpression> e =
            NativeExpression::compile(expressionText(info->columns[size_t(s->outputs[g])]), names, s->columns);
        if (!e) break;
        s->native.push_back(std::move(*e));
    }
    if (s->native.size() != s->outputs.size()) s->native.clear();
    s->nativeValues.resize(s->native.size());
    s->shortTexts.resize(s->native.size());
    for (const ColumnType& t : s->columns) {
        const bool decimal = t.type == SQLV_TYPE_DECIMAL;
        s->typeWords.push_back(uint32_t(t.type) | (decimal ? uint32_t(uint16_t(t.lengthWord)) << 16 : 0));
        s->typeMasks.push_back(decimal ? 0xFFFFFFFFu : 0xFFFFu);
    }
    // Each result's room as the conversion sizes it, from the first row on
    // (the direct stores above fill rooms of that size only).
    for (size_t g = 0; g < s->native.size(); ++g) (void)nullToEngine(s->columns[size_t(s->outputs[g])], s->results[g]);
    *out = s.release();
    return 0;
}

namespace {

// The commonest results put into their column at once, with the
// descriptor and bytes the conversion gives them (toColumn): an integer
// that fits an integer column, and text that fits a VARCHAR (its bytes,
// those past its length zero). The descriptor is built whole and stored
// once. False for every other value, which toColumn converts.
template <class T>
bool storeFitting(int64_t i, uint16_t type, EngineValue& e, sqlz_value& out) {
    if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max() || e.bytes.size() != sizeof(T))
        return false;
    const T n = T(i);
    std::memcpy(e.bytes.data(), &n, sizeof n);
    out = sqlz_value{type, int16_t(sizeof(T)), 0, 0, e.bytes.data()};
    return true;
}

bool directOutput(const NativeExpression::Value& v, const ColumnType& t, EngineValue& e, sqlz_value& out) {
    if (v.kind == NativeExpression::Value::Integer) {
        switch (t.type) {
        case SQLV_TYPE_SMALLINT: return storeFitting<int16_t>(v.integer, t.type, e, out);
        case SQLV_TYPE_INTEGER: return storeFitting<int32_t>(v.integer, t.type, e, out);
        case SQLV_TYPE_BIGINT: return storeFitting<int64_t>(v.integer, t.type, e, out);
        default: return false;
        }
    }
    if (v.kind != NativeExpression::Value::Text || t.type != SQLV_TYPE_VARCHAR) return false;
    const size_t room = size_t(uint16_t(t.lengthWord));
    if (v.length > room || e.bytes.size() != std::max<size_t>(room, 1)) return false;
    char* to = e.bytes.data();
    if (v.length) std::memcpy(to, v.text, v.length);
    std::memset(to + v.length, 0, e.bytes.size() - v.length);
    out = sqlz_value{SQLV_TYPE_VARCHAR, int16_t(v.length), 0, kCharCodePage, to};
    return true;
}

// The row's values computed without SQLite: 0 or a reason code as the
// statement gives them; NativeExpression::kLeftToSqlite for a row the
// statement must compute. Every value first (a zero divisor fails the row
// before any value is converted, as in the statement), then each converted.
int nativeRun(SQLR_GENCOL_SECTION* s, const sqlz_value* values, sqlz_value* outputs) {
    // Without a branch per column: which columns are null varies from row
    // to row, and a guess per column would often be wrong.
    // A descriptor's type and length words compared with the column's at
    // once (sqlz.h: type, length, then flags). The flags are read apart: a
    // reader that has just set a null flag alone has stored those 2 bytes
    // alone, and a wider load over them would wait for that store.
    static_assert(offsetof(sqlz_value, flags) == 4 && std::endian::native == std::endian::little);
    bool otherType = false;
    const uint32_t* words = s->typeWords.data();
    const uint32_t* masks = s->typeMasks.data();
    for (size_t c = 0; c < s->columns.size(); ++c) {
        uint32_t w;
        std::memcpy(&w, &values[c], sizeof w);
        otherType |= !(values[c].flags & SQLZ_VALUE_NULL) & ((w & masks[c]) != words[c]);
    }
    if (otherType) return NativeExpression::kLeftToSqlite;
    // A short fold into a VARCHAR is computed with its store below (it
    // cannot fail); every other expression first.
    bool folds = false;
    for (size_t g = 0; g < s->native.size(); ++g) {
        if (s->native[g].foldsColumn()) {
            folds = true;
            continue;
        }
        if (int rc = s->native[g].evaluate(values, s->nativeValues[g])) return rc;
    }
    for (size_t g = 0; g < s->native.size(); ++g) {
        EngineValue& e = s->results[g];
        const ColumnType& t = s->columns[size_t(s->outputs[g])];
        if (folds && s->native[g].foldsColumn()) {
            char* to = s->shortTexts[g].data();
            size_t n = 0;
            bool null = false;
            if (t.type == SQLV_TYPE_VARCHAR && s->native[g].foldShort(values, to, n, null) && !null &&
                n <= size_t(uint16_t(t.lengthWord))) {
                outputs[g] = sqlz_value{SQLV_TYPE_VARCHAR, int16_t(n), 0, kCharCodePage, to};
                continue;
            }
            if (int rc = s->native[g].evaluate(values, s->nativeValues[g])) return rc;
        }
        if (directOutput(*s->nativeValues[g], t, e, outputs[g])) continue;
        if (int rc = NativeExpression::toColumn(*s->nativeValues[g], t, e)) return rc;
        outputs[g] = e.value;
        outputs[g].data = (e.value.flags & SQLZ_VALUE_NULL) ? nullptr : e.bytes.data();
    }
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqlriSectInvoke(SQLR_GENCOL_SECTION* s, const sqlz_value* values, sqlz_value* outputs,
                                          struct sqlca* ca) {
    if (!s || !values || !outputs) return SQLO_CALL_FAILED;
    if (!s->native.empty()) {
        const int rc = nativeRun(s, values, outputs);
        if (rc != NativeExpression::kLeftToSqlite) {
            if (rc && ca) sqlzRcToSqlca(rc, ca);
            return rc;
        }
    }
    sqlite3_reset(s->st);  // every parameter is bound again below
    int rc = 0;
    for (size_t c = 0; c < s->columns.size() && rc == 0; ++c) {
        const ColumnType& t = s->columns[c];
        if (isLob(t.type)) {
            rc = bindLob(s->st, int(c + 1), t.type, s->relational, values[c], s->scratch[c]);
            continue;
        }
        sqlz_value v = values[c];
        // A value of another type is converted into the column's first.
        if (!(v.flags & SQLZ_VALUE_NULL) && (v.type != t.type || (t.type == SQLV_TYPE_DECIMAL && v.length != t.lengthWord))) {
            s->scratch[c].assign(32768, '\0');
            sqlz_value target{t.type, t.lengthWord, 0, v.codepage, s->scratch[c].data()};
            if ((rc = sqlrxciu(nullptr, &v, &target)) != 0) break;
            v = target;
        }
        if (bindStored(s->st, int(c + 1), t, v) != SQLITE_OK) rc = SQLR_NOT_CONVERTIBLE;
    }
    if (rc == 0 && sqlite3_step(s->st) != SQLITE_ROW)
        rc = failedOnZeroDivisor(s->db) ? SQLR_DIVIDE_BY_ZERO : SQLR_NOT_CONVERTIBLE;
    for (size_t g = 0; g < s->outputs.size() && rc == 0; ++g) {
        EngineValue& e = s->results[g];
        rc = toEngine(sqlite3_column_value(s->st, int(g)), s->columns[size_t(s->outputs[g])], e);
        if (rc == 0) {
            outputs[g] = e.value;
            outputs[g].data = (e.value.flags & SQLZ_VALUE_NULL) ? nullptr : e.bytes.data();
        }
    }
    sqlite3_reset(s->st);
    if (rc && ca) sqlzRcToSqlca(rc, ca);
    return rc;
}

extern "C" KVT_EXPORT int kvtGenColNativeCount(const SQLR_GENCOL_SECTION* s) {
    return s ? int(s->native.size()) : 0;
}

extern "C" KVT_EXPORT void kvtGenColSqliteOnly(SQLR_GENCOL_SECTION* s) {
    if (s) s->native.clear();
}

extern "C" KVT_EXPORT void sqlriGenColClose(SQLR_GENCOL_SECTION* s) {
    if (!s) return;
    sqlite3_finalize(s->st);
    sqlite3_close(s->db);
    delete s;
}
