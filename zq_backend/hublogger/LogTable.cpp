/*
 * Turns log rows into SQL against one table, driven by a single array of column descriptions that
 * sets the column order of the insert, of the comparison query and of their parameters. A row is
 * either bound and executed alone on the first insert cursor, or goes in with others through
 * statements whose sizes are powers of two. The caller then commits and counts the stored rows,
 * which moves the next number on and, past the last number, purges and renumbers the table. ODBC
 * reads bound values only at execution, so rows, numbers and converted texts must keep their
 * addresses between binding and execution. The methods share one connection, so a commit made by
 * the purge or the renumbering also ends whatever unit of work is open on it.
 */
#include "LogTable.h"

#include <sqlext.h>

#include <algorithm>
#include <bit>
#include <string>
#include <type_traits>
#include <variant>

#include "ControlTables.h"
#include "failure.h"
#include "loggercodes.h"
#include "textbinding.h"
#include "trace.h"
#include "utf8.h"

namespace {

// Where a column's value lives in the row; a text's width is its column's
// in the table's definition (ControlTables.h), 0 for a LONG VARCHAR column,
// which is never cut.
using Field = std::variant<std::uint32_t LogRow::*, std::int32_t LogRow::*,
                           TIMESTAMP_STRUCT LogRow::*, ZQSTRING LogRow::*>;
// One entry drives three things: the column's name in the SQL, the parameter's position, and the
// member that supplies the value. A new column needs an entry here, a member in LogRow and a
// higher kColumns, and its place in the array decides its parameter number.
struct LogColumn {
    // The spelling used in the SQL and for looking up the width. It can differ from the member's:
    // ClStepTime is filled from CLStepTime.
    const char* name;
    // The alternative held here also chooses the ODBC type in bindRow, so changing a member's type
    // in LogRow means the pointer must still fit one of the four alternatives.
    Field field;
    // Read only when the field is a text; numbers and the time stamp are bound without it.
    int width;
};

// In the order of the insert statement and its parameters.
const LogColumn kLogColumns[LogTable::kColumns] = {
    {.name = "MsgRecnum", .field = &LogRow::MsgRecnum, .width = logMsgsWidth("MsgRecnum")},
    {.name = "MsgType", .field = &LogRow::MsgType, .width = logMsgsWidth("MsgType")},
    {.name = "MsgTimeStamp", .field = &LogRow::MsgTimeStamp, .width = logMsgsWidth("MsgTimeStamp")},
    {.name = "MsgBVName", .field = &LogRow::MsgBVName, .width = logMsgsWidth("MsgBVName")},
    {.name = "MsgBENumber", .field = &LogRow::MsgBENumber, .width = logMsgsWidth("MsgBENumber")},
    {.name = "MsgHostName", .field = &LogRow::MsgHostName, .width = logMsgsWidth("MsgHostName")},
    {.name = "ErrorHostName", .field = &LogRow::ErrorHostName, .width = logMsgsWidth("ErrorHostName")},
    {.name = "ErrorProcessName", .field = &LogRow::ErrorProcessName, .width = logMsgsWidth("ErrorProcessName")},
    {.name = "ErrorMethodName", .field = &LogRow::ErrorMethodName, .width = logMsgsWidth("ErrorMethodName")},
    {.name = "ErrorDomain", .field = &LogRow::ErrorDomain, .width = logMsgsWidth("ErrorDomain")},
    {.name = "ErrorRC1", .field = &LogRow::ErrorRC1, .width = 0},
    {.name = "ErrorRC2", .field = &LogRow::ErrorRC2, .width = 0},
    {.name = "ErrorSQLState", .field = &LogRow::ErrorSQLState, .width = logMsgsWidth("ErrorSQLState")},
    {.name = "ErrorSystemMsg", .field = &LogRow::ErrorSystemMsg, .width = logMsgsWidth("ErrorSystemMsg")},
    {.name = "ErrorZQMsg", .field = &LogRow::ErrorZQMsg, .width = logMsgsWidth("ErrorZQMsg")},
    {.name = "ErrorComment", .field = &LogRow::ErrorComment, .width = logMsgsWidth("ErrorComment")},
    {.name = "EventID", .field = &LogRow::EventID, .width = logMsgsWidth("EventID")},
    {.name = "EventMsg", .field = &LogRow::EventMsg, .width = logMsgsWidth("EventMsg")},
    {.name = "BuildUser", .field = &LogRow::BuildUser, .width = logMsgsWidth("BuildUser")},
    {.name = "BuildAction", .field = &LogRow::BuildAction, .width = logMsgsWidth("BuildAction")},
    {.name = "BuildSubAction", .field = &LogRow::BuildSubAction, .width = logMsgsWidth("BuildSubAction")},
    {.name = "BuildObjectName", .field = &LogRow::BuildObjectName, .width = logMsgsWidth("BuildObjectName")},
    {.name = "BuildObjectType", .field = &LogRow::BuildObjectType, .width = logMsgsWidth("BuildObjectType")},
    {.name = "BuildMsg", .field = &LogRow::BuildMsg, .width = logMsgsWidth("BuildMsg")},
    {.name = "JobSource", .field = &LogRow::JobSource, .width = logMsgsWidth("JobSource")},
    {.name = "JobCommand", .field = &LogRow::JobCommand, .width = logMsgsWidth("JobCommand")},
    {.name = "TreeLeafCount", .field = &LogRow::TreeLeafCount, .width = logMsgsWidth("TreeLeafCount")},
    {.name = "TreeLevelCount", .field = &LogRow::TreeLevelCount, .width = logMsgsWidth("TreeLevelCount")},
    {.name = "TreeRetryCount", .field = &LogRow::TreeRetryCount, .width = logMsgsWidth("TreeRetryCount")},
    {.name = "TreeRetryDelay", .field = &LogRow::TreeRetryDelay, .width = logMsgsWidth("TreeRetryDelay")},
    {.name = "CLType", .field = &LogRow::CLType, .width = logMsgsWidth("CLType")},
    {.name = "CLSourceType", .field = &LogRow::CLSourceType, .width = logMsgsWidth("CLSourceType")},
    {.name = "CLSourceDBName", .field = &LogRow::CLSourceDBName, .width = logMsgsWidth("CLSourceDBName")},
    {.name = "CLTargetType", .field = &LogRow::CLTargetType, .width = logMsgsWidth("CLTargetType")},
    {.name = "CLTargetDBName", .field = &LogRow::CLTargetDBName, .width = logMsgsWidth("CLTargetDBName")},
    {.name = "CLCurrentCmd", .field = &LogRow::CLCurrentCmd, .width = logMsgsWidth("CLCurrentCmd")},
    {.name = "CLRowCount", .field = &LogRow::CLRowCount, .width = logMsgsWidth("CLRowCount")},
    {.name = "CLByteCount", .field = &LogRow::CLByteCount, .width = logMsgsWidth("CLByteCount")},
    {.name = "ClStepTime", .field = &LogRow::CLStepTime, .width = logMsgsWidth("ClStepTime")},
    {.name = "CLTotalTime", .field = &LogRow::CLTotalTime, .width = logMsgsWidth("CLTotalTime")},
    {.name = "StepGroupType", .field = &LogRow::StepGroupType, .width = logMsgsWidth("StepGroupType")},
    {.name = "ProcessName", .field = &LogRow::ProcessName, .width = logMsgsWidth("ProcessName")},
};

// Each statement gets its table name from here, so a qualifier that the dialect refuses fails
// before any SQL is built from it.
ZQRC table(const SqlDialect& dialect, const ZQSTRING& qualifier, ZQSTRING& name) {
    return dialect.qualify(qualifier, "LogMsgs", name);
}

}  // namespace

// The list of markers is built once and repeated for each row: rows = 2 ends in VALUES
// (?,...,?),(?,...,?) with 84 markers. rows must be at least 1, since 0 would leave VALUES with
// nothing behind it.
ZQRC LogTable::BuildInsertStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                    ZQSTRING& sql, std::size_t rows) {
    ZQSTRING name;
    if (ZQRC rc = table(dialect, qualifier, name); rc != 0) return rc;
    ZQSTRING columns, markers;
    for (const LogColumn& c : kLogColumns) {
        if (!columns.empty()) {
            columns += u", ";
            markers += u",";
        }
        columns += dialect.column(c.name);
        markers += u"?";
    }
    sql = "INSERT INTO " + name + "(" + columns + ") VALUES ";
    for (std::size_t row = 0; row < rows; ++row) sql += (row == 0 ? "(" : ",(") + markers + ")";
    return ZQRC();
}

ZQRC LogTable::BuildMaxRecnumStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                       ZQSTRING& sql) {
    ZQSTRING name;
    ZQRC rc = table(dialect, qualifier, name);
    if (rc == 0) sql = "SELECT MAX(MsgRecnum) FROM " + name;
    return rc;
}

// With next = 1001 and limit = 300 the bound is 701, so rows 701 to 1000 stay. With limit = 2000
// the difference is -999 and the statement is empty, which PurgeToLimit takes as nothing to
// delete. A limit of 0 makes the bound next itself, which covers every row numbered so far.
ZQRC LogTable::BuildPurgeStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                   std::uint32_t next, std::uint32_t limit, ZQSTRING& sql) {
    ZQSTRING name;
    if (ZQRC rc = table(dialect, qualifier, name); rc != 0) return rc;
    // Without wrapping: a limit above the next number keeps every row.
    const std::int64_t below = std::int64_t{next} - std::int64_t{limit};
    sql = below > 0 ? "DELETE FROM " + name + " WHERE MsgRecNum < " + ZQSTRING::number(below)
                    : ZQSTRING();
    return ZQRC();
}

// The conditions follow the order of kLogColumns, so bindRow can fill this statement as if it were
// row 0 of an insert.
ZQRC LogTable::BuildSameRowStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                    ZQSTRING& sql) {
    ZQSTRING name;
    if (ZQRC rc = table(dialect, qualifier, name); rc != 0) return rc;
    ZQSTRING conditions;
    for (const LogColumn& c : kLogColumns)
        conditions += (conditions.empty() ? ZQSTRING() : ZQSTRING(u" AND ")) + dialect.column(c.name) + " = ?";
    sql = "SELECT COUNT(*) FROM " + name + " WHERE " + conditions;
    return ZQRC();
}

// Counts two bytes for each UTF-16 unit, before any cut to a column's width, so a text of 5000
// units counts 10000 bytes even when its column takes far less.
std::size_t LogTable::textBytes(const LogRow& row) {
    std::size_t bytes = 0;
    for (const LogColumn& c : kLogColumns)
        if (const auto* text = std::get_if<ZQSTRING LogRow::*>(&c.field)) bytes += (row.**text).size() * sizeof(char16_t);
    return bytes;
}

// ODBC numbers parameters from 1, so element 0 of both vectors stays unused: 64 * 42 + 1 = 2689
// elements for the largest insert, 43 for the comparison. They get their full size here and must
// not grow later, because a reallocation would move texts that a statement has bound.
LogTable::LogTable(ZQOdbcConnect& connection, const ZQSTRING& qualifier)
    : connection_(connection), qualifier_(qualifier), bound_(kRowsPerInsert * kColumns + 1), sameBound_(kColumns + 1) {
    // The cursors point at the caller's connection object, which must outlive this table.
    for (ZQOdbcCursor& insert : inserts_) insert.connection = &connection;
    highest_.connection = &connection;
    purge_.connection = &connection;
    same_.connection = &connection;
}

// Sets value and found only when a number was read, so the caller must start found at false. MAX
// and MIN over no rows still answer one row, holding NULL, which is why the indicator is tested as
// well as the fetch.
ZQRC LogTable::queryNumber(const ZQSTRING& sql, std::uint32_t& value, bool& found) {
    SQLUINTEGER answer = 0;
    SQLLEN indicator = SQL_NULL_DATA;
    ZQRC rc = highest_.prepare(sql);
    if (rc == 0) rc = highest_.bindCol(1, SQL_C_ULONG, &answer, 0, &indicator);
    if (rc == 0 && highest_.fetch(rc) == 1 && indicator != SQL_NULL_DATA) {
        value = answer;
        found = true;
    }
    // Freed on failure too, because the cursor is bound to local variables that end with this
    // call. The first failure is the one returned.
    const ZQRC freed = highest_.free();
    return rc != 0 ? rc : freed;
}

// On a failure next keeps its old value. If the highest stored number is 2147483647, next becomes
// 2147483648, which no row may take: renumberWhenExhausted has to run before the next insert.
ZQRC LogTable::number(const char*& errorPoint) {
    ZQSTRING sql;
    errorPoint = "pZQOdbcCursorMAX->prepare::init";
    if (ZQRC rc = BuildMaxRecnumStatement(connection_.dialect(), qualifier_, sql); rc != 0) return rc;
    std::uint32_t highest = 0;
    bool found = false;
    if (ZQRC rc = queryNumber(sql, highest, found); rc != 0) return rc;
    // An empty table answers NULL: numbering starts at 1.
    next = found ? highest + 1 : 1;
    return ZQRC();
}

// Prepares without looking at the cursor's state, unlike readyInsert, and must have succeeded
// before BindLogAttrs and executeInsert are used.
ZQRC LogTable::prepareInsert() {
    ZQSTRING sql;
    ZQRC rc = BuildInsertStatement(connection_.dialect(), qualifier_, sql);
    if (rc == 0) rc = inserts_[0].prepare(sql);
    return rc;
}

// shape is the power of two: shape 5 is the insert of 32 rows. Shape 0 is the same cursor that
// prepareInsert uses, so a lone row at the end of a batch normally finds it ready.
ZQRC LogTable::readyInsert(std::size_t shape) {
    ZQOdbcCursor& cursor = inserts_[shape];
    if (cursor.state != ZQOdbcCursor::None) return ZQRC();
    ZQSTRING sql;
    ZQRC rc = BuildInsertStatement(connection_.dialect(), qualifier_, sql, std::size_t{1} << shape);
    if (rc == 0) rc = cursor.prepare(sql);
    return rc;
}

// The trace lines name the column's number, the same in every row of an
// insert; the comparison of a row with the table writes none.
ZQRC LogTable::bindText(ZQOdbcCursor& cursor, std::vector<WideParameter>& bounds, unsigned parameter,
                        int number, const ZQSTRING& value, int width) {
    // The comparison's cursor is recognised by its address, so it must be the member same_ itself
    // and not a copy.
    const bool traced = &cursor != &same_;
    WideParameter& bound = bounds[parameter];
    const std::size_t bytes = rw::utf8Length(value);
    // The width counts UTF-8 bytes while the text is held in UTF-16. With a width of 4, "abc€"
    // takes 3 + 3 = 6 bytes and is cut to "abc", since the last character does not fit whole. A
    // width of 0 turns the cut off.
    if (width > 0 && bytes > static_cast<std::size_t>(width)) {
        bound = WideParameter(std::u16string(rw::prefixWithinUtf8Bytes(value, static_cast<std::size_t>(width))));
        if (traced && traceLevel_ != 0)
            traceWrite("      Truncated CHAR col# " + std::to_string(number) + " = " +
                       std::to_string(bytes) + " bytes long, max length = " + std::to_string(width));
    } else {
        bound = WideParameter(value);
        if (traced && traceLevel_ > 2)
            traceWrite((width > 0 ? "      CHAR col# " : "      LONG VARCHAR Col# ") +
                       std::to_string(number) + " = " + std::to_string(bytes) + " bytes long ");
    }
    // The bound form lives in the bounds vector and not in a local, because the driver reads it
    // only when the statement is executed.
    if (width > 0) return bound.bind(cursor, parameter, SQL_CHAR, static_cast<SQLULEN>(width));
    return bound.bind(cursor, parameter, SQL_LONGVARCHAR);
}

// The parameters are input only: the driver reads the row's values at the
// execution and never writes them, whatever the non-const pointers of ODBC say.
ZQRC LogTable::bindRow(ZQOdbcCursor& cursor, std::vector<WideParameter>& bounds, std::size_t index,
                       const LogRow& row, const std::uint32_t& number) {
    // Parameters run row by row through the statement: column 3 (i = 2) of the second row (index =
    // 1) is parameter 1 * 42 + 2 + 1 = 45.
    for (int i = 0; i < kColumns; ++i) {
        const LogColumn& c = kLogColumns[i];
        const auto parameter = static_cast<unsigned>(index * kColumns + static_cast<std::size_t>(i) + 1);
        ZQRC rc = std::visit(
            [&](auto member) -> ZQRC {
                using Value = std::remove_reference_t<decltype(row.*member)>;
                void* value = const_cast<std::remove_const_t<Value>*>(&(row.*member));
                if constexpr (std::is_same_v<Value, const ZQSTRING>) {
                    return bindText(cursor, bounds, parameter, i + 1, row.*member, c.width);
                } else if constexpr (std::is_same_v<Value, const TIMESTAMP_STRUCT>) {
                    return cursor.bindParameter(parameter, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                                SQL_TYPE_TIMESTAMP, 19, 0, value, 0, nullptr);
                } else {
                    constexpr int cType = std::is_same_v<Value, const std::uint32_t> ? SQL_C_ULONG : SQL_C_SLONG;
                    // The record number is always the first column, and it is read from number
                    // instead of the row. number is a reference because its address is what gets
                    // bound: it must stay in place, and hold the right value, until the execution.
                    if (i == 0) value = const_cast<std::uint32_t*>(&number);
                    return cursor.bindParameter(parameter, SQL_PARAM_INPUT, cType, SQL_INTEGER, 0, 0, value,
                                                0, nullptr);
                }
            },
            c.field);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

// Needed before each executeInsert. Numbers are bound by address but texts in a converted form,
// and an insertRows with an odd count of rows binds this same cursor to another row.
ZQRC LogTable::BindLogAttrs() { return bindRow(inserts_[0], bound_, 0, row, row.MsgRecnum); }

ZQRC LogTable::executeInsert() { return inserts_[0].execute(); }

// Each statement takes the largest size that the rows left fill.
ZQRC LogTable::insertRows(std::span<const LogRow* const> rows, std::uint32_t first, const char*& errorPoint) {
    for (std::size_t done = 0; done < rows.size();) {
        const std::size_t count = std::bit_floor(std::min(rows.size() - done, kRowsPerInsert));
        // The count is a power of two, so its trailing zero bits give the index of the cursor: 32
        // gives 5.
        const auto shape = static_cast<std::size_t>(std::countr_zero(count));
        errorPoint = "pZQOdbcCursorInsert->prepare";
        ZQRC rc = readyInsert(shape);
        errorPoint = "BindLogAttrs";
        // The last row first, as qmd::insertRows does: the driver's table of
        // parameters grows once, not at every bind.
        for (std::size_t i = count; rc == 0 && i-- > 0;) {
            // numbers_ and bound_ are reused by the next statement of the loop, which is possible
            // only because each statement is executed before the next one is bound.
            numbers_[i] = first + static_cast<std::uint32_t>(done + i);
            rc = bindRow(inserts_[shape], bound_, i, *rows[done + i], numbers_[i]);
        }
        if (rc != 0) return rc;
        errorPoint = "pZQOdbcCursorInsert->execute";
        if ((rc = inserts_[shape].execute()) != 0) return rc;
        done += count;
    }
    return ZQRC();
}

// Read same only when the result is 0: it can already be true when freeing the cursor fails. The
// row's own MsgRecnum takes part in the comparison, so it must hold the number under which the row
// was to be stored.
ZQRC LogTable::holds(bool& same) {
    same = false;
    ZQSTRING sql;
    ZQRC rc = BuildSameRowStatement(connection_.dialect(), qualifier_, sql);
    if (rc == 0) rc = same_.prepare(sql);
    if (rc == 0) rc = bindRow(same_, sameBound_, 0, row, row.MsgRecnum);
    SQLUINTEGER count = 0;
    SQLLEN indicator = SQL_NULL_DATA;
    if (rc == 0) rc = same_.bindCol(1, SQL_C_ULONG, &count, 0, &indicator);
    if (rc == 0 && same_.fetch(rc) == 1) same = count == 1;
    const ZQRC freed = same_.free();
    return rc != 0 ? rc : freed;
}

// SQLite takes the setting only outside a unit of work: it is made in
// automatic commit.
ZQRC LogTable::commitsWithoutFlush() {
    ZQOdbcConnect& c = connection_;
    if (c.dialect().kind() != SqlDialect::SQLite) return ZQRC();
    ZQSTRING schema;
    ZQRC rc = c.dialect().identifier(qualifier_, schema);
    const bool manual = c.isManualCommit();
    // Leaving manual commit needs the open work finished first, so anything pending on the
    // connection is committed here. Call this only when nothing is waiting that might have to be
    // undone.
    if (rc == 0 && manual) rc = c.commit();
    if (rc == 0 && manual) rc = c.connectOptionAuto();
    if (rc == 0) rc = c.executeStmt("PRAGMA " + schema + ".synchronous = NORMAL", 0);
    // Manual commit is set again even after a failed step, so the caller finds the connection in
    // the mode it had. An earlier failure takes precedence over one from this switch.
    if (manual) {
        const ZQRC restored = c.connectOptionManual();
        if (rc == 0) rc = restored;
    }
    return rc;
}

ZQRC LogTable::commit() { return connection_.commit(); }

// Units of work do not nest: a second call before endWork would find manual commit on, overwrite
// the flag with false, and endWork would then leave automatic commit off.
ZQRC LogTable::beginWork() {
    automaticCommit_ = !connection_.isManualCommit();
    return automaticCommit_ ? connection_.connectOptionManual() : ZQRC();
}

ZQRC LogTable::endWork(bool keep) {
    ZQRC rc = keep ? connection_.commit() : ZQRC();
    // Undone either way; a lost connection has nothing left to undo.
    if (!keep || rc != 0) (void)connection_.rollback();
    if (automaticCommit_) {
        automaticCommit_ = false;
        // A failure to switch back is returned even when the commit went through, so a failed
        // result with keep set does not prove that the rows are missing; holds can tell.
        const ZQRC restored = connection_.connectOptionAuto();
        if (rc == 0) rc = restored;
    }
    return rc;
}

// Call it after the commit, once for each stored batch: next moves on even if the renumbering then
// fails. With next = 2147483647 and one row stored, next becomes 2147483648 and the renumbering
// starts.
ZQRC LogTable::countStored(std::uint32_t rows, std::uint32_t limit) {
    next += rows;
    return renumberWhenExhausted(limit);
}

// Must not run between beginWork and endWork, because its commit would also make the rows of that
// unit permanent. With nothing to delete it neither prepares nor commits.
ZQRC LogTable::PurgeToLimit(std::uint32_t limit) {
    ZQSTRING sql;
    ZQRC rc = BuildPurgeStatement(connection_.dialect(), qualifier_, next, limit, sql);
    if (rc == 0 && !sql.empty()) {
        rc = purge_.prepare(sql);
        if (rc == 0) rc = purge_.executeIgnoreNDF();
        if (rc == 0) rc = connection_.commit();
    }
    const ZQRC freed = purge_.free();
    if (rc == 0) rc = freed;
    if (rc == 0 && traceLevel_ != 0) traceWrite("      Purge complete: " + sql.toAscii());
    return rc;
}

// The old and the new numbers do not meet as long as the rows that stay
// span less than their lowest number, so the unique index never sees two
// equal numbers during the update.
ZQRC LogTable::renumberWhenExhausted(std::uint32_t limit) {
    // next is changed only once a step below has succeeded, so after a failure it is still past
    // the last number and the next call tries again.
    if (next <= kLastNumber) return ZQRC();
    ZQSTRING name;
    ZQRC rc = PurgeToLimit(limit);
    if (rc == 0) rc = table(connection_.dialect(), qualifier_, name);
    std::uint32_t lowest = 0;
    bool found = false;
    if (rc == 0) rc = queryNumber("SELECT MIN(MsgRecnum) FROM " + name, lowest, found);
    if (rc != 0) return rc;
    // The purge left no row, so numbering starts over.
    if (!found) {
        next = 1;
        return ZQRC();
    }
    const std::uint32_t offset = lowest - 1;
    // next - 1 is the highest number in use. With next = 2147483648 and limit = 1000 the lowest
    // row left is 2147482648, so offset is 2147482647 and the span 999: the rows become 1 to 1000
    // and next 1001. From a limit of 1073741824 on, the span reaches the offset and the update is
    // refused. The purge before it stays committed.
    if (next - 1 - lowest >= offset) {
        return makeFailure({.code = loggercode::kRecordNumbersUsedUp,
                            .method = "LogTable::renumberWhenExhausted",
                            .tokens = {ZQSTRING::number(limit)}});
    }
    rc = connection_.executeStmt(
        "UPDATE " + name + " SET MsgRecNum = MsgRecNum - " + ZQSTRING::number(offset), 0);
    if (rc == 0) rc = connection_.commit();
    // Moved only after the commit, so that next keeps matching the numbers in the table when the
    // update or the commit fails.
    if (rc == 0) next -= offset;
    return rc;
}

// Afterwards prepareInsert has to run again before a single row can be bound; the other statements
// are prepared by the methods that use them.
void LogTable::freeStatements() {
    // The connection is made again next: a statement that cannot be freed goes with it.
    for (ZQOdbcCursor& insert : inserts_) (void)insert.free();
    (void)highest_.free();
    (void)purge_.free();
    (void)same_.free();
}
