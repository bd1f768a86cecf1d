// The executor's reads and writes of catalog rows: every value bound as a
// parameter (NULL written as NULL, a time of making, a timestamp that
// may not be null, as the store's clock),
// every name written through the dialect. On SQLite a write to a table
// that SYSJQZ mirrors is made to the mirror as well, in the same
// transaction; on PostgreSQL the mirrors are views. A failed step throws
// Refusal (storerefusal.h).
//
// On PostgreSQL, where every statement is a round trip to the server,
// consecutive inserts (or deletes) wait and go as one statement of
// data-modifying WITH clauses: before any read, before an update, when the
// kind changes, and at flush(), which the statement's entry calls before it
// commits.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogtables.h"
#include "storedialect.h"
#include "storesession.h"

namespace kvt::sqlfront {

// Column values by name; a column left out of an insert gets its kind's
// empty value (a blank code, an empty text, 0, NULL where it may be null).
using CatalogValues = std::vector<std::pair<std::string_view, StoreValue>>;

// A column numbered by the insert itself: one more than the column's largest
// value under the conditions, at least `first` (as next() reads it), with no
// read before the insert.
struct NextNumber {
    std::string_view column;
    CatalogValues where;
    int64_t first = 1;
};

class CatalogRows {
public:
    CatalogRows(StoreSession& session, const StoreDialect& dialect) : m_session(session), m_dialect(dialect) {}

    void insert(CatalogTableId table, const CatalogValues& values, const NextNumber* numbered = nullptr);
    void update(CatalogTableId table, const CatalogValues& set, const CatalogValues& where);
    void remove(CatalogTableId table, const CatalogValues& where);
    // The rows of `table` whose `keys` are those of a row of `owner` under
    // the conditions, in one statement: no read first. (A table that SYSJQZ
    // mirrors on SQLite is removed from by remove().)
    void removeOwnedBy(CatalogTableId table, std::span<const std::string_view> keys, CatalogTableId owner,
                       const CatalogValues& where);

    // The rows' columns, in the order asked, under equality conditions;
    // `orderBy` a column to order by (empty: none).
    StoreRows select(CatalogTableId table, std::span<const std::string_view> columns, const CatalogValues& where,
                     std::string_view orderBy = "");
    // The first such row, nullopt when there is none.
    std::optional<StoreRow> first(CatalogTableId table, std::span<const std::string_view> columns,
                                  const CatalogValues& where);
    bool exists(CatalogTableId table, const CatalogValues& where);
    // One more than the largest value of the column under the conditions,
    // `firstNumber` when there is none.
    int64_t next(CatalogTableId table, std::string_view column, const CatalogValues& where, int64_t firstNumber);

    // A query of the executor's own making on catalog tables (the table
    // texts through catalogTableText), its values bound.
    StoreRows query(const std::string& sql, std::span<const StoreValue> parameters);

    // Sends the writes that wait.
    void flush();

    const StoreDialect& dialect() const { return m_dialect; }
    std::string tableText(CatalogTableId table) const { return catalogTableText(m_dialect, catalogTable(table)); }
    std::string columnText(std::string_view column) const { return catalogColumnText(m_dialect, column); }

private:
    enum class WriteKind : uint8_t { Insert, Update, Delete };
    struct PendingWrite {
        WriteKind kind;
        std::string sql;
        std::vector<StoreValue> parameters;
    };

    std::string condition(const CatalogValues& where, std::vector<StoreValue>& parameters) const;
    void write(WriteKind kind, const std::string& sql, const std::vector<StoreValue>& parameters);
    void insertInto(const CatalogTable& table, const CatalogValues& values, const NextNumber* numbered);

    StoreSession& m_session;
    const StoreDialect& m_dialect;
    std::vector<PendingWrite> m_pending;
};

// A row's column as an integer, or a text ("" for NULL).
int64_t numberOf(const std::optional<std::string>& column);
std::string textOf(const std::optional<std::string>& column);

}  // namespace kvt::sqlfront
