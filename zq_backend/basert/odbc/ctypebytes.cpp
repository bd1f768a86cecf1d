/*
 * One switch gives the byte size for an ODBC C type, taken with sizeof from the ODBC headers' own
 * types.
 */
#include "ctypebytes.h"

#include <sqlext.h>

std::size_t cTypeBytes(SQLSMALLINT cType) {
    switch (cType) {
        case SQL_C_CHAR:
        case SQL_C_WCHAR:
        case SQL_C_BINARY: return 0;
        case SQL_C_BIT:
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT: return 1;
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT: return sizeof(SQLSMALLINT);
        // SQLINTEGER has 32 bits, unlike the C long of 64-bit Linux.
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG: return sizeof(SQLINTEGER);
        case SQL_C_SBIGINT:
        case SQL_C_UBIGINT: return sizeof(SQLBIGINT);
        case SQL_C_FLOAT: return sizeof(SQLREAL);
        case SQL_C_DOUBLE: return sizeof(SQLDOUBLE);
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: return sizeof(SQL_TIME_STRUCT);
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
        // Test for this value before doing arithmetic on the result: adding 1 to it wraps to 0.
        default: return kUnsizedCType;
    }
}
