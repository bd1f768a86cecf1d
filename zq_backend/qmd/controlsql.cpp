/*
 * Qualifies table names through the connection's dialect and binds text buffers to ODBC by
 * address, so what is bound must stay alive and in place until the statement has executed.
 */
#include "controlsql.h"

#include <sqlext.h>

#include <algorithm>

#include "ZQConfiguration.h"
#include "ZQOdbc.h"

namespace qmd {

ZQOdbcConnect& controlConnection() { return ZQOdbc::getEnv()->connections[0]; }

ZQRC controlTable(const ZQOdbcConnect& connection, const char* table, ZQSTRING& sql) {
    return connection.dialect().qualify(ZQConfiguration::getPrefix(), table, sql);
}

ZQRC checkedTable(const ZQOdbcConnect& connection, const ZQSTRING& table, ZQSTRING& sql,
                  ZQSTRING& prefix) {
    // The first dot splits the name: "A.B" gives prefix A and name B, while "B" alone takes the
    // configured prefix.
    const std::size_t dot = table.find(u'.');
    prefix = dot == ZQSTRING::npos ? ZQConfiguration::getPrefix() : ZQSTRING(table.substr(0, dot));
    const ZQSTRING name = dot == ZQSTRING::npos ? table : ZQSTRING(table.substr(dot + 1));
    return connection.dialect().qualify(prefix, name, sql);
}

ZQRC bindChars(ZQOdbcCursor& cursor, unsigned number, const char* text, SQLULEN size) {
    // No indicator: the driver reads the buffer up to its terminator.
    return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, size, 0,
                                const_cast<char*>(text), static_cast<SQLLEN>(size), nullptr);
}

ZQRC WideParameter::bind(ZQOdbcCursor& cursor, unsigned number, int sqlType,
                         SQLULEN columnSize) {
    // A column size of 0 is raised to 1, as drivers may reject a zero size; indicator_ still
    // carries the true byte length, 0 for an empty text.
    return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType,
                                std::max<SQLULEN>(columnSize, 1), 0, text_.data(), indicator_,
                                &indicator_);
}

// Capacity must be at least 1, or capacity - 1 wraps. With capacity 5, an indicator of 12 bytes
// means 6 units, cut to 4.
ZQSTRING wideColumn(const SQLWCHAR* buffer, std::size_t capacity, SQLLEN indicator) {
    // SQL_NULL_DATA is negative, so NULL and an empty value look alike to the caller.
    if (indicator < 0) return ZQSTRING();
    // A value cut to the buffer ends before the terminator the driver wrote.
    const std::size_t units =
        std::min(static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR), capacity - 1);
    return ZQSTRING(std::u16string(reinterpret_cast<const char16_t*>(buffer), units));
}

}  // namespace qmd
