/*
 * Builds the SQL text for catalog reads and writes, and beside it the list of bound values, which
 * must stay in the order of the markers in the text. Inserts, updates and deletes all end in
 * write(), which either runs the statement or puts it in m_pending. Reads end in query(), which
 * empties that queue first, so a read sees the writes made before it. On SQLite, insert(),
 * update() and remove() repeat the work for each mirror table after the source table, with the
 * values translated to the mirror's column names.
 */
#include "catalogrows.h"

#include <algorithm>
#include <cstdlib>

#include "storerefusal.h"

namespace kvt::sqlfront {

namespace {

bool isNull(const StoreValue& v) { return std::holds_alternative<std::monostate>(v); }

// An unknown name ends in refuse(), which must not return: there is no column to give back after
// it.
const CatalogColumn& columnOf(const CatalogTable& table, std::string_view name) {
    for (const CatalogColumn& c : table.columns)
        if (c.name == name) return c;
    refuse(KVT_STORE_COLUMN_NOT_FOUND, {std::string(name), std::string(table.name)});
}

// What an insert writes in a column that it was given no value for.
StoreValue emptyValue(const CatalogColumn& c) {
    // NULL wins over the kind: a column that may be null gets NULL whatever it holds.
    if (c.nullable) return std::monostate{};
    switch (c.kind) {
        // Padded with blanks to the full length, so a code of length 3 becomes three blanks.
        case CatalogKind::CODE: return std::string(static_cast<size_t>(c.length), ' ');
        case CatalogKind::NAME:
        case CatalogKind::VARCHAR:
        case CatalogKind::TEXT: return std::string();
        case CatalogKind::DOUBLE: return 0.0;
        default: return int64_t{0};
    }
}

// A mirror's values: those of the source columns it copies, renamed.
CatalogValues mirrored(const CatalogTable& mirror, const CatalogValues& values, bool all) {
    // Goes by the mirror's columns, so a value whose column the mirror does not copy drops out.
    CatalogValues out;
    for (const CatalogColumn& m : mirror.columns) {
        const auto found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == m.source; });
        if (found != values.end()) out.emplace_back(m.name, found->second);
        else if (all) out.emplace_back(m.name, std::monostate{});
    }
    return out;
}

// A parsed-expression node for the current timestamp, so that the dialect writes it in the store's
// own form.
Expr now() {
    Expr e;
    e.kind = ExprKind::SpecialRegister;
    e.specialRegister = SpecialRegister::CurrentTimestamp;
    return e;
}

}  // namespace

// Gives " WHERE A = ? AND B IS NULL" for a value of A and a null B, and appends one parameter. No
// conditions give an empty text, which makes the statement reach every row. Call it at the point
// where its text joins the statement, since it appends to the parameters in marker order.
std::string CatalogRows::condition(const CatalogValues& where, std::vector<StoreValue>& parameters) const {
    std::string sql;
    for (const auto& [column, value] : where) {
        sql += sql.empty() ? " WHERE " : " AND ";
        // "= NULL" is never true in SQL, so a null has to be asked for with IS NULL and binds
        // nothing.
        if (isNull(value)) {
            sql += columnText(column) + " IS NULL";
            continue;
        }
        sql += columnText(column) + " = ?";
        parameters.push_back(value);
    }
    return sql;
}

void CatalogRows::write(WriteKind kind, const std::string& sql, const std::vector<StoreValue>& parameters) {
    // Asked for every write, also for one that will only wait, so a failure shows at the write
    // that caused it and not at a later flush.
    check(m_session.beforeCatalogWrite());
    // SQLite's statements cost no round trip; an update of a row may follow
    // a write of it, which one statement would not order.
    if (m_dialect.kind() == StoreKind::SQLite || kind == WriteKind::Update) {
        // The waiting writes go out first, so that an update finds the rows inserted before it.
        flush();
        check(m_session.execute(sql, parameters));
        return;
    }
    // The parts of one WITH statement read the same snapshot and run in no fixed order, so a
    // delete would not see rows inserted in the same statement. Only writes of one kind may share
    // it.
    if (!m_pending.empty() && m_pending.back().kind != kind) flush();
    m_pending.push_back({kind, sql, parameters});
}

void CatalogRows::flush() {
    if (m_pending.empty()) return;
    std::string sql;
    std::vector<StoreValue> parameters;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        PendingWrite& w = m_pending[i];
        const bool last = i + 1 == m_pending.size();
        // Three waiting writes A, B and C become "WITH w0 AS (A), w1 AS (B) C"; a single one is
        // sent as it stands.
        if (m_pending.size() > 1) sql += last ? " " : (i == 0 ? "WITH " : ", ") + std::string("w") + std::to_string(i) + " AS (";
        sql += w.sql;
        if (m_pending.size() > 1 && !last) sql += ")";
        // Appended in the order of the statement texts, which keeps each value with its marker.
        parameters.insert(parameters.end(), std::make_move_iterator(w.parameters.begin()),
                          std::make_move_iterator(w.parameters.end()));
    }
    // Emptied before the statement runs: if it fails, a later flush does not send the same writes,
    // whose parameters are already moved away.
    m_pending.clear();
    check(m_session.execute(sql, parameters));
}

// Names every column of the table, in the table's order, so nothing is left to a default of the
// store.
void CatalogRows::insertInto(const CatalogTable& table, const CatalogValues& values, const NextNumber* numbered) {
    // The loop below looks values up by the table's columns, so a misspelled name would otherwise
    // be passed over in silence.
    for (const auto& v : values) columnOf(table, v.first);  // every name is the table's
    std::string names, markers;
    std::vector<StoreValue> parameters;
    for (const CatalogColumn& c : table.columns) {
        names += (names.empty() ? "" : ", ") + columnText(c.name);
        markers += markers.empty() ? "" : ", ";
        const auto given = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == c.name; });
        const StoreValue value = given != values.end() ? given->second : emptyValue(c);
        // Comes before the other cases, so the computed number replaces a value given for the same
        // column. With first = 1, no rows give 1 and a largest value of 7 gives 8; with first =
        // 100, that 7 gives 100.
        if (numbered && numbered->column == c.name) {
            const std::string column = columnText(c.name), first = std::to_string(numbered->first);
            markers += "(SELECT CASE WHEN MAX(" + column + ") IS NULL OR MAX(" + column + ") < " + first + " THEN " +
                       first + " ELSE MAX(" + column + ") + 1 END FROM " + catalogTableText(m_dialect, table) +
                       condition(numbered->where, parameters) + ")";
        } else if (c.kind == CatalogKind::TIMESTAMP && !c.nullable && given == values.end()) {
            // Written as an expression and not bound, since emptyValue() would offer the integer 0
            // for this kind.
            markers += m_dialect.expression(now(), nullptr);
        } else if (isNull(value)) {
            markers += "NULL";
        } else {
            markers += "?";
            parameters.push_back(value);
        }
    }
    write(WriteKind::Insert, "INSERT INTO " + catalogTableText(m_dialect, table) + " (" + names + ") VALUES (" + markers + ")",
          parameters);
}

void CatalogRows::insert(CatalogTableId id, const CatalogValues& values, const NextNumber* numbered) {
    insertInto(catalogTable(id), values, numbered);
    if (m_dialect.kind() != StoreKind::SQLite) return;
    for (const CatalogTable* mirror : mirrorsOf(id)) {
        // Mirror columns are all listed with the kind NAME, so the gaps are filled here by the
        // kind of the source column. Left to insertInto(), an integer column would get an empty
        // text instead of 0.
        CatalogValues copy = mirrored(*mirror, values, false);
        // The source's empty values where the insert gave none.
        for (const CatalogColumn& m : mirror->columns)
            if (std::none_of(copy.begin(), copy.end(), [&](const auto& v) { return v.first == m.name; }))
                copy.emplace_back(m.name, emptyValue(columnOf(catalogTable(id), m.source)));
        insertInto(*mirror, copy, nullptr);
    }
}

void CatalogRows::update(CatalogTableId id, const CatalogValues& set, const CatalogValues& where) {
    const auto run = [&](const CatalogTable& table, const CatalogValues& s, const CatalogValues& w) {
        // An update that touches none of a mirror's columns comes here with an empty set; going on
        // would make an UPDATE with nothing after SET.
        if (s.empty()) return;
        std::vector<StoreValue> parameters;
        std::string sql = "UPDATE " + catalogTableText(m_dialect, table) + " SET ";
        for (size_t i = 0; i < s.size(); ++i) {
            sql += (i ? ", " : "") + columnText(s[i].first) + " = " + (isNull(s[i].second) ? "NULL" : "?");
            if (!isNull(s[i].second)) parameters.push_back(s[i].second);
        }
        // After the SET loop, because its markers stand after those of SET.
        sql += condition(w, parameters);
        write(WriteKind::Update, sql, parameters);
    };
    run(catalogTable(id), set, where);
    if (m_dialect.kind() != StoreKind::SQLite) return;
    for (const CatalogTable* mirror : mirrorsOf(id)) run(*mirror, mirrored(*mirror, set, false), mirrored(*mirror, where, false));
}

// Empty conditions delete every row of the table.
void CatalogRows::remove(CatalogTableId id, const CatalogValues& where) {
    const auto run = [&](const CatalogTable& table, const CatalogValues& w) {
        std::vector<StoreValue> parameters;
        const std::string sql = "DELETE FROM " + catalogTableText(m_dialect, table) + condition(w, parameters);
        write(WriteKind::Delete, sql, parameters);
    };
    run(catalogTable(id), where);
    if (m_dialect.kind() != StoreKind::SQLite) return;
    for (const CatalogTable* mirror : mirrorsOf(id)) run(*mirror, mirrored(*mirror, where, false));
}

// The key columns must have the same names in both tables, and at least one is needed. The owner's
// rows must still be there, so call this before removing them; if PostgreSQL gets both deletes in
// one statement, they read the same snapshot and the owners are still seen.
void CatalogRows::removeOwnedBy(CatalogTableId id, std::span<const std::string_view> keys, CatalogTableId owner,
                                const CatalogValues& where) {
    std::string columns;
    for (std::string_view k : keys) columns += (columns.empty() ? "" : ", ") + columnText(k);
    std::vector<StoreValue> parameters;
    const std::string sql = "DELETE FROM " + tableText(id) + " WHERE (" + columns + ") IN (SELECT " + columns + " FROM " +
                            tableText(owner) + condition(where, parameters) + ")";
    write(WriteKind::Delete, sql, parameters);
}

StoreRows CatalogRows::select(CatalogTableId id, std::span<const std::string_view> columns, const CatalogValues& where,
                              std::string_view orderBy) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columnText(columns[i]);
    std::vector<StoreValue> parameters;
    sql += " FROM " + tableText(id) + condition(where, parameters);
    if (!orderBy.empty()) sql += " ORDER BY " + columnText(orderBy);
    return query(sql, parameters);
}

// Fetches all matching rows and keeps the front one. No order is asked for, so where several
// match, the store decides which comes first.
std::optional<StoreRow> CatalogRows::first(CatalogTableId id, std::span<const std::string_view> columns,
                                           const CatalogValues& where) {
    StoreRows rows = select(id, columns, where);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

bool CatalogRows::exists(CatalogTableId id, const CatalogValues& where) {
    std::vector<StoreValue> parameters;
    const std::string sql = "SELECT 1 FROM " + tableText(id) + condition(where, parameters);
    return !query(sql, parameters).empty();
}

// The number is not reserved: a second call before the insert gives the same one.
int64_t CatalogRows::next(CatalogTableId id, std::string_view column, const CatalogValues& where, int64_t firstNumber) {
    std::vector<StoreValue> parameters;
    const std::string sql = "SELECT MAX(" + columnText(column) + ") FROM " + tableText(id) + condition(where, parameters);
    const StoreRows rows = query(sql, parameters);
    // MAX over no rows still gives one row, with NULL in it; that is the usual sign of an empty
    // set.
    if (rows.empty() || !rows[0][0]) return firstNumber;
    // A largest value of 7 gives 8 with firstNumber 1, and 100 with firstNumber 100.
    return std::max(firstNumber, numberOf(rows[0][0]) + 1);
}

StoreRows CatalogRows::query(const std::string& sql, std::span<const StoreValue> parameters) {
    // Without this, rows whose inserts still wait would be missing from the result.
    flush();
    StoreRows rows;
    check(m_session.query(sql, parameters, rows));
    return rows;
}

// The store's values arrive as text; NULL and text that does not start with a number both give 0.
int64_t numberOf(const std::optional<std::string>& column) { return column ? std::strtoll(column->c_str(), nullptr, 10) : 0; }
std::string textOf(const std::optional<std::string>& column) { return column ? *column : std::string(); }

}  // namespace kvt::sqlfront
