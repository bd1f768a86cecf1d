/*
 * Queues the rows of an import and inserts them in multi-row statements, falling back to one row
 * at a time when a batch cannot be sent. prepare comes first: it learns the target's columns and
 * readies the single-row INSERT, on which the later steps depend. add then copies rows into the
 * queue and flush empties it, also when add finds a full batch. A row refused on its own goes to
 * the callback given at construction, with its line and the store's reason. The caller must flush
 * at the end, because the destructor frees statements and sends nothing.
 */
#include "importrows.h"

#include <algorithm>
#include <bit>

#include "kvtcli.h"
#include "kvtsqlcli.h"
#include "sqlo.h"

namespace kvt::app {

namespace {

// CLI takes text through pointers that are not const. The result is valid as long as the string it
// came from.
SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

std::string joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// "(?, ?, ?)" for a row of `columns` values.
std::string rowMarkers(size_t columns) {
    std::string row = "(";
    for (size_t i = 0; i < columns; ++i) row += i ? ", ?" : "?";
    return row + ")";
}

}  // namespace

// The engine's state for a code, unless that is just the general one for its sign ("01000" above
// zero, otherwise "58004") and the caller has a state to offer in its place.
std::string stateOfCode(int32_t code, const std::string& otherwise) {
    sqlca ca;
    sqloinca(&ca);
    ca.sqlcode = code;
    sqlofica(&ca);
    const std::string state(ca.sqlstate, sizeof ca.sqlstate);
    const bool generic = state == (code > 0 ? "01000" : "58004");
    return generic && !otherwise.empty() ? otherwise : state;
}

RowInserter::RowInserter(SQLHDBC dbc, Rejected rejected) : m_dbc(dbc), m_rejected(std::move(rejected)) {}

RowInserter::~RowInserter() {
    for (const auto& [rows, stmt] : m_batches)
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (m_single) SQLFreeHandle(SQL_HANDLE_STMT, m_single);
}

Outcome RowInserter::prepare(const ImportAction& action) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_single))) return cliFailure(m_dbc, SQL_NULL_HSTMT);
    const std::string list = joined(action.columns);
    // The condition is true for no row, so the query yields the column descriptions without data.
    // An empty column list selects all columns of the table.
    const std::string probe =
        "SELECT " + (list.empty() ? std::string("*") : list) + " FROM " + action.table + " WHERE 1 = 0";
    if (!SQL_SUCCEEDED(SQLExecDirect(m_single, chars(probe), SQL_NTS))) return cliFailure(m_dbc, m_single);
    SQLSMALLINT count = 0;
    SQLNumResultCols(m_single, &count);
    for (SQLSMALLINT c = 1; c <= count; ++c)
        m_columns.push_back(describeColumn(m_dbc, m_single, static_cast<SQLUSMALLINT>(c)));
    // The cursor of the probe must be closed before the same handle is prepared for the INSERT.
    SQLFreeStmt(m_single, SQL_CLOSE);
    m_head = "INSERT INTO " + action.table + (list.empty() ? "" : " (" + list + ")") + " VALUES ";
    const std::string sql = m_head + rowMarkers(m_columns.size());
    if (!SQL_SUCCEEDED(SQLPrepare(m_single, chars(sql), SQL_NTS))) return cliFailure(m_dbc, m_single);
    return Outcome();
}

// A statement holds one parameter per value, so wide tables get fewer rows per batch. The inner
// max avoids a division by zero, and the lower bound of 1 keeps flush moving forward.
size_t RowInserter::batchRows() const {
    return std::clamp<size_t>(kMaxParameters / std::max<size_t>(m_columns.size(), 1), 1, kMaxBatchRows);
}

// The prepared INSERT of `rows` rows; null when the store cannot take the
// multi-row form (then no batch is tried again).
SQLHSTMT RowInserter::batchStatement(size_t rows) {
    if (m_batchesRefused) return SQL_NULL_HSTMT;
    if (auto kept = m_batches.find(rows); kept != m_batches.end()) return kept->second;
    std::string sql = m_head;
    const std::string row = rowMarkers(m_columns.size());
    for (size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + row;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // Failing to get a handle does not rule out batches for good, unlike a refused prepare below.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) return SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLPrepare(stmt, chars(sql), SQL_NTS))) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        m_batchesRefused = true;
        return SQL_NULL_HSTMT;
    }
    // Kept by its number of rows and reused by later batches of that size; the destructor frees
    // it.
    m_batches[rows] = stmt;
    return stmt;
}

// Binds a row's values as parameters first+1 ...; lengths: one per value.
bool RowInserter::bindRow(SQLHSTMT stmt, size_t first, const QueuedRow& row, SQLLEN* lengths) {
    // The driver reads the data and the lengths at SQLExecute, not here, so the row and the
    // lengths must stay in place until then. For a table of three columns the second row has first
    // = 3 and fills parameters 4 to 6.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const std::optional<std::string>& value = row.values[i];
        lengths[i] = value ? static_cast<SQLLEN>(value->size()) : SQL_NULL_DATA;
        const ColumnShape& column = m_columns[i];
        SQLPOINTER data = value ? const_cast<char*>(value->data()) : nullptr;
        const SQLRETURN rc =
            SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(first + i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, column.type,
                             column.size, column.scale, data, value ? lengths[i] + 1 : 0, &lengths[i]);
        if (!SQL_SUCCEEDED(rc)) return false;
    }
    return true;
}

Refusal RowInserter::refusalOf(SQLHSTMT stmt) const {
    sqlca ca{};
    kvtcliGetSqlca(SQL_NULL_HENV, m_dbc, stmt, &ca);
    // The store's refusal under the engine's code and that code's state (a
    // driver may give only a general one); the store's own text.
    return {ca.sqlcode, stateOfCode(ca.sqlcode, std::string(ca.sqlstate, sizeof ca.sqlstate)),
            std::string(ca.sqlerrmc, ca.sqlerrml)};
}

// The row ends in one of two ways: counted as inserted or passed to the callback. A failed bind is
// reported like a failed execution.
void RowInserter::sendAlone(const QueuedRow& row) {
    m_lengths.resize(m_columns.size());
    if (bindRow(m_single, 0, row, m_lengths.data()) && SQL_SUCCEEDED(SQLExecute(m_single))) {
        ++m_inserted;
        return;
    }
    m_rejected(row.line, refusalOf(m_single));
}

void RowInserter::add(size_t line, const std::vector<const std::string_view*>& values) {
    QueuedRow row{line, {}};
    row.values.reserve(values.size());
    // The values are copied because the caller reuses its buffers for the next row.
    for (const std::string_view* value : values)
        row.values.push_back(value ? std::optional<std::string>(std::string(*value)) : std::nullopt);
    m_queue.push_back(std::move(row));
    if (m_queue.size() >= batchRows()) flush();
}

// The queue goes in full batches, a remainder in batches of powers of two,
// so that at most a few statement sizes are ever prepared.
void RowInserter::flush() {
    const size_t full = batchRows();
    for (size_t at = 0; at < m_queue.size();) {
        const size_t left = m_queue.size() - at;
        // With batches of 100 rows, 237 queued rows go as 100, 100, 32, 4 and 1. A single row
        // takes the path of sendAlone.
        const size_t rows = left >= full ? full : std::bit_floor(left);
        const SQLHSTMT stmt = rows > 1 ? batchStatement(rows) : SQL_NULL_HSTMT;
        bool sent = false;
        if (stmt) {
            const size_t width = m_columns.size();
            // Sized before the first bind, since a later growth could move the lengths that the
            // driver already points to.
            m_lengths.resize(rows * width);
            sent = true;
            for (size_t r = 0; sent && r < rows; ++r)
                sent = bindRow(stmt, r * width, m_queue[at + r], m_lengths.data() + r * width);
            // When a batch fails, its rows are sent again one by one, so that in a batch of 8 with
            // one bad row 7 go in and one is reported. This relies on a failed multi-row INSERT
            // leaving none of its rows behind.
            sent = sent && SQL_SUCCEEDED(SQLExecute(stmt));
        }
        if (sent)
            m_inserted += static_cast<uint32_t>(rows);
        else
            for (size_t r = 0; r < rows; ++r) sendAlone(m_queue[at + r]);
        at += rows;
    }
    // The kept statements still point at the values dropped here, which is why a row is bound anew
    // before each execution.
    m_queue.clear();
}

}  // namespace kvt::app
