// Test support: what a query on a control-database connection answers, read
// outside the code under test. Needs basert.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "textbinding.h"

namespace zqtest {

// The number that a one-row, one-column query answers (0 for NULL); -1 when
// the query fails or answers no row.
inline long long queryNumber(ZQOdbcConnect& connection, const ZQSTRING& sql) {
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    ZQRC rc = cursor.prepare(sql);
    if (rc == 0) rc = cursor.bindCol(1, SQL_C_SBIGINT, &value, 0, &indicator);
    if (rc != 0 || cursor.fetch(rc) != 1) return -1;
    return indicator == SQL_NULL_DATA ? 0 : value;
}

// One column of the current row as UTF-8 without trailing blanks (CHAR
// columns come padded); "<null>" for NULL.
inline std::string columnText(ZQOdbcCursor& cursor, SQLUSMALLINT column) {
    ZQSTRING text;
    bool isNull = false;
    if (readWideData(cursor, column, text, isNull) != 0) return "<error>";
    if (isNull) return "<null>";
    std::string utf8 = text.toAscii();
    utf8.erase(utf8.find_last_not_of(' ') + 1);
    return utf8;
}

// The rows the query answers, each column as columnText gives it; an empty
// list when the query fails.
inline std::vector<std::vector<std::string>> queryRows(ZQOdbcConnect& connection, const ZQSTRING& sql) {
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    std::vector<std::vector<std::string>> rows;
    if (cursor.prepare(sql) != 0) return rows;
    SQLSMALLINT columns = -1;
    ZQRC rc;
    while (cursor.fetch(rc) == 1) {
        // Asked once the statement has run: a prepared statement taken again
        // from the connection's cache need not tell its columns before.
        if (columns < 0) SQLNumResultCols(cursor.hstmt, &columns);
        std::vector<std::string> row;
        for (SQLSMALLINT c = 1; c <= columns; ++c) row.push_back(columnText(cursor, static_cast<SQLUSMALLINT>(c)));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace zqtest
