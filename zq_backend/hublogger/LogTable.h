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
#pragma once

#include <sql.h>

#include <array>
#include <cstddef>
#include <cstdint>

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

    // "INSERT INTO q.LogMsgs(<42 columns>) VALUES (?,...,?)".
    static ZQRC BuildInsertStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                     ZQSTRING& sql);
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
    // Prepares the insert on the insert cursor.
    ZQRC prepareInsert();
    // Binds the 42 parameters of the insert to the row: texts cut to their
    // column's width in UTF-8 bytes, on a character boundary. Stops at the
    // first failing bind.
    ZQRC BindLogAttrs();
    ZQRC executeInsert();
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
    // Binds the row to the 42 parameters of the cursor's statement, in the
    // insert's order; traced lines only for the insert.
    ZQRC bindRow(ZQOdbcCursor& cursor, std::array<WideParameter, kColumns + 1>& bound);
    ZQRC bindText(ZQOdbcCursor& cursor, WideParameter& bound, int number, const ZQSTRING& value,
                  int width);
    // The one number a query on the table answers; found is false for NULL.
    ZQRC queryNumber(const ZQSTRING& sql, std::uint32_t& value, bool& found);

    ZQOdbcConnect& connection_;
    ZQSTRING qualifier_;
    int traceLevel_ = 0;
    ZQOdbcCursor insert_;
    ZQOdbcCursor highest_;
    ZQOdbcCursor purge_;
    ZQOdbcCursor same_;
    // beginWork switched automatic commit off, and endWork switches it on.
    bool automaticCommit_ = false;
    // The bound form of each text column, in place from BindLogAttrs until
    // the insert has run.
    std::array<WideParameter, kColumns + 1> bound_;
    std::array<WideParameter, kColumns + 1> sameBound_;
};
