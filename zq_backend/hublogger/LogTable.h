// LogTable: the logger's side of the log table LogMsgs in the qualifier's
// schema: its statements, the numbering of its rows, the binding of LogRow
// to the prepared insert, and the purge that keeps the newest rows.
//
// Rows are numbered from 1 by MsgRecnum, one after the other in the order
// they were stored; a row that could not be stored takes no number. The
// numbers end at 2147483647, the largest an INTEGER column holds: the number
// after it first purges the table to its limit and then renumbers the rows
// that stay from 1 in their order, so numbering never wraps.
//
// All statements run on one connection, which the caller owns; names are
// pasted only through the connection's dialect, values are bound.
//
// Rows stored together go in with multi-row inserts of 2, 4, ... up to
// kRowsPerInsert rows: the SQLite driver compiles a statement at every
// execution, prepared or not, so a row costs a compile only when it comes
// alone. Each size is its own statement, prepared at its first use.
#pragma once

#include <sql.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "LogRow.h"
#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

class LogTable {
public:
    static constexpr int kColumns = 42;
    // The last number a row takes before renumbering.
    static constexpr std::uint32_t kLastNumber = 2147483647u;

    // The most rows one insert statement takes.
    static constexpr std::size_t kRowsPerInsert = 64;

    // "INSERT INTO q.LogMsgs(<42 columns>) VALUES (?,...,?)", with rows
    // lists of markers separated by "," for more than one row.
    static ZQRC BuildInsertStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                     ZQSTRING& sql, std::size_t rows = 1);
    // "SELECT MAX(MsgRecnum) FROM q.LogMsgs".
    static ZQRC BuildMaxRecnumStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                        ZQSTRING& sql);
    // "DELETE FROM q.LogMsgs WHERE MsgRecNum < <next - limit>" when
    // next - limit is above 0; else empty.
    static ZQRC BuildPurgeStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                    std::uint32_t next, std::uint32_t limit, ZQSTRING& sql);
    // "SELECT COUNT(*) FROM q.LogMsgs WHERE MsgRecnum = ? AND MsgType = ?
    // AND ..." over the 42 columns, with the insert's parameters.
    static ZQRC BuildSameRowStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                      ZQSTRING& sql);

    // The bytes the row's texts take in memory: what a row held in hand
    // costs beyond its fixed size.
    static std::size_t textBytes(const LogRow& row);

    LogTable(ZQOdbcConnect& connection, const ZQSTRING& qualifier);
    LogTable(const LogTable&) = delete;
    LogTable& operator=(const LogTable&) = delete;

    // 0 is quiet; above 0 truncation and purge lines, above 2 a line per
    // bound text.
    void setTraceLevel(int level) { traceLevel_ = level; }

    // Sets the next record number from the highest stored one (1 for an
    // empty table). A failure names its step in errorPoint.
    ZQRC number(const char*& errorPoint);
    // The logger's commits on an SQLite control file end without syncing the
    // file's write-ahead log (synchronous NORMAL, this connection only), so that
    // the file's write lock, which the server's units of work wait for, is held
    // for the insert and not for a disk flush as well. In write-ahead logging
    // the file stays whole through any crash; what a power loss can take is the
    // last log rows committed before it, rows whose senders were never told
    // they were stored (those still queued here are no safer). The server's own
    // commits stay synchronous, and each of them, like every checkpoint, syncs
    // the log rows written before it.
    ZQRC commitsWithoutFlush();
    // Prepares the insert on the insert cursor.
    ZQRC prepareInsert();
    // Binds the 42 parameters of the insert to the row: texts cut to their
    // column's width in UTF-8 bytes, on a character boundary. Stops at the
    // first failing bind.
    ZQRC BindLogAttrs();
    ZQRC executeInsert();
    // Inserts the rows, numbered first, first + 1, ... (their own MsgRecnum
    // is not read), in as few statements as the sizes allow; no commit. The
    // rows stay in place until it returns. A failure names its step in
    // errorPoint as the logger's single insert does, and may leave some of
    // the rows inserted: the caller's unit of work undoes them.
    ZQRC insertRows(std::span<const LogRow* const> rows, std::uint32_t first, const char*& errorPoint);
    // Whether the row numbered row.MsgRecnum holds what inserting row would
    // have stored (texts cut as BindLogAttrs cuts them).
    ZQRC holds(bool& same);
    ZQRC commit();
    // A unit of work for several inserts, whatever the connection's commit
    // mode: beginWork switches automatic commit off; endWork commits (keep)
    // or rolls back, rolls back also a commit that failed, and gives the
    // connection its mode back. endWork's result is the commit's failure,
    // else the mode's.
    ZQRC beginWork();
    ZQRC endWork(bool keep);
    // Counts stored rows: the next number moves on by rows, renumbering
    // after the last one (see above). limit is the purge limit.
    ZQRC countStored(std::uint32_t rows, std::uint32_t limit);
    // When the next number is past the last one: purges to limit, then
    // numbers the rows that stay from 1 in their order. 5005 when the limit
    // keeps too many rows to renumber (half the number range or more).
    ZQRC renumberWhenExhausted(std::uint32_t limit);
    // Deletes the rows numbered below next - limit and commits.
    ZQRC PurgeToLimit(std::uint32_t limit);
    // Drops the statements, as before the connection is closed.
    void freeStatements();

    LogRow row;
    // The number the next stored row takes.
    std::uint32_t next = 0;

private:
    // The insert of 2^shape rows, prepared when it is still None.
    ZQRC readyInsert(std::size_t shape);
    // Binds row as row index of cursor's statement (the insert's order of
    // columns), its MsgRecnum to number, texts into bounds by parameter
    // number; traced lines only for the inserts.
    ZQRC bindRow(ZQOdbcCursor& cursor, std::vector<WideParameter>& bounds, std::size_t index,
                 const LogRow& row, const std::uint32_t& number);
    ZQRC bindText(ZQOdbcCursor& cursor, std::vector<WideParameter>& bounds, unsigned parameter, int number,
                  const ZQSTRING& value, int width);
    // The one number a query on the table answers; found is false for NULL.
    ZQRC queryNumber(const ZQSTRING& sql, std::uint32_t& value, bool& found);

    ZQOdbcConnect& connection_;
    ZQSTRING qualifier_;
    int traceLevel_ = 0;
    // The inserts of 1, 2, 4, ... kRowsPerInsert rows; the first is the
    // single-row insert that prepareInsert prepares.
    static constexpr std::size_t kInsertShapes = 7;
    static_assert(std::size_t{1} << (kInsertShapes - 1) == kRowsPerInsert);
    std::array<ZQOdbcCursor, kInsertShapes> inserts_;
    ZQOdbcCursor highest_;
    ZQOdbcCursor purge_;
    ZQOdbcCursor same_;
    // beginWork switched automatic commit off, and endWork switches it on.
    bool automaticCommit_ = false;
    // The bound form of each text parameter, in place from the binding
    // until the statement has run; by parameter number.
    std::vector<WideParameter> bound_;
    std::vector<WideParameter> sameBound_;
    // The numbers of the rows of a multi-row insert, bound in place.
    std::array<std::uint32_t, kRowsPerInsert> numbers_{};
};
