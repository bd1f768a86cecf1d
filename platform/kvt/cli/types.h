// The product's types over the drivers': graphic text is the drivers' wide
// (UTF-16) text, and the drivers' wide column types are described as the
// plain ones (the PostgreSQL driver describes every text column as wide).
#pragma once

#include <sqlext.h>

#include "kvtsqlcli.h"

namespace kvt::cli {

// The C type the driver manager gets for a caller's C type.
constexpr SQLSMALLINT driverCType(SQLSMALLINT cType) { return cType == KVTCLI_C_GRAPHIC ? SQL_C_WCHAR : cType; }

// The SQL type the driver manager gets for a caller's SQL type.
constexpr SQLSMALLINT driverSqlType(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case KVTCLI_GRAPHIC: return SQL_WCHAR;
    case KVTCLI_VARGRAPHIC: return SQL_WVARCHAR;
    case KVTCLI_LONGVARGRAPHIC: return SQL_WLONGVARCHAR;
    default: return sqlType;
    }
}

// The SQL type a caller is told for a column the driver describes.
constexpr SQLSMALLINT describedType(SQLSMALLINT driverType) {
    switch (driverType) {
    case SQL_WCHAR: return SQL_CHAR;
    case SQL_WVARCHAR: return SQL_VARCHAR;
    case SQL_WLONGVARCHAR: return SQL_LONGVARCHAR;
    default: return driverType;
    }
}

}  // namespace kvt::cli
