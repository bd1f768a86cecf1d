/*
 * Runs a query on the caller's connection and turns its result into lists of strings, which a test
 * can compare whole with ==.
 */
#include "logrows.h"

#include <sql.h>
#include <sqlext.h>

#include "ZQOdbcCursor.h"
#include "textbinding.h"

namespace {

// One column of the current row as text, blanks at its end dropped.
std::string columnText(ZQOdbcCursor& cursor, SQLUSMALLINT column) {
    ZQSTRING text;
    bool isNull = false;
    if (readWideData(cursor, column, text, isNull) != 0) return "<error>";
    if (isNull) return "<null>";
    std::string utf8 = text.toAscii();
    // For a text of blanks only, npos + 1 wraps to 0 and everything is erased; "ab  " gives 1 + 1
    // = 2 and keeps "ab".
    utf8.erase(utf8.find_last_not_of(' ') + 1);
    return utf8;
}

}  // namespace

std::vector<std::vector<std::string>> queryRows(ZQOdbcConnect& connection, const ZQSTRING& sql) {
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    std::vector<std::vector<std::string>> rows;
    if (cursor.prepare(sql) != 0) return rows;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(cursor.hstmt, &columns);
    ZQRC rc;
    while (cursor.fetch(rc) == 1) {
        std::vector<std::string> row;
        // ODBC numbers result columns from 1; column 0 is the bookmark.
        for (SQLSMALLINT c = 1; c <= columns; ++c) row.push_back(columnText(cursor, static_cast<SQLUSMALLINT>(c)));
        rows.push_back(std::move(row));
    }
    return rows;
}
