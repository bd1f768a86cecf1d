// The rows of an import on their way into the target table. Rows are
// queued and sent as one multi-row INSERT of up to kMaxBatchRows rows (one
// trip to the store where a row at a time took one each); a batch the
// store refuses changed nothing (every store takes a failed statement
// back), so its rows go again one at a time and only the rows refused then
// are rejected. A store that cannot prepare the multi-row form gets every
// row alone.
#pragma once

#include <sql.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actiontext.h"
#include "outcome.h"
#include "utilitycommon.h"

namespace kvt::app {

// Why a row is refused: its SQL code and state, and the store's text.
struct Refusal {
    int32_t code = 0;
    std::string state;
    std::string text;
};

// The state of an SQL code from the table of states; `otherwise` (when
// given) for a code without a row there.
std::string stateOfCode(int32_t code, const std::string& otherwise = "");

class RowInserter {
public:
    static constexpr size_t kMaxBatchRows = 100;
    // Parameters of one statement at most: what every store takes.
    static constexpr size_t kMaxParameters = 999;
    // Told each row the store refused: its line and why.
    using Rejected = std::function<void(size_t line, const Refusal&)>;

    RowInserter(SQLHDBC dbc, Rejected rejected);
    ~RowInserter();
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    // The target's columns (a query of no rows), then the one-row INSERT.
    Outcome prepare(const ImportAction& action);
    const std::vector<ColumnShape>& columns() const { return m_columns; }

    // Queues a row (its values copied; null for NULL); a full batch is sent.
    void add(size_t line, const std::vector<const std::string_view*>& values);
    // Sends what is queued: before a commit, before a rejection of the
    // import's own (the message file stays in line order), at the end.
    void flush();
    uint32_t inserted() const { return m_inserted; }

private:
    struct QueuedRow {
        size_t line = 0;
        std::vector<std::optional<std::string>> values;
    };

    size_t batchRows() const;
    SQLHSTMT batchStatement(size_t rows);
    bool bindRow(SQLHSTMT stmt, size_t first, const QueuedRow& row, SQLLEN* lengths);
    void sendAlone(const QueuedRow& row);
    Refusal refusalOf(SQLHSTMT stmt) const;

    SQLHDBC m_dbc;
    Rejected m_rejected;
    SQLHSTMT m_single = SQL_NULL_HSTMT;
    std::string m_head;  // "INSERT INTO t (c, ...) VALUES "
    std::vector<ColumnShape> m_columns;
    std::map<size_t, SQLHSTMT> m_batches;  // by row count; null: the store cannot
    bool m_batchesRefused = false;
    std::vector<QueuedRow> m_queue;
    std::vector<SQLLEN> m_lengths;
    uint32_t m_inserted = 0;
};

}  // namespace kvt::app
