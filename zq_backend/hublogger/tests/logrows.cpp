#include "logrows.h"

#include <sql.h>
#include <sqlext.h>

#include "ZQOdbcCursor.h"

namespace {

// One column of the current row, read piece by piece as wide text.
std::string columnText(SQLHSTMT statement, SQLUSMALLINT column) {
    std::u16string text;
    char16_t piece[512];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(statement, column, SQL_C_WCHAR, piece, sizeof piece, &indicator);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) return "<error>";
        if (indicator == SQL_NULL_DATA) return "<null>";
        const std::size_t whole = sizeof piece / sizeof(char16_t) - 1;
        const std::size_t got = indicator == SQL_NO_TOTAL || indicator / 2 > static_cast<SQLLEN>(whole)
                                    ? whole
                                    : static_cast<std::size_t>(indicator / 2);
        text.append(piece, got);
        if (r == SQL_SUCCESS) break;
    }
    std::string utf8 = ZQSTRING(text).toAscii();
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
        for (SQLSMALLINT c = 1; c <= columns; ++c) row.push_back(columnText(cursor.hstmt, static_cast<SQLUSMALLINT>(c)));
        rows.push_back(std::move(row));
    }
    return rows;
}
