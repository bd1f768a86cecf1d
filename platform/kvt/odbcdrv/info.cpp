// What the driver says of itself and its data source: SQLGetInfo,
// SQLGetFunctions and SQLGetTypeInfo.
#include <cstring>

#include "driver.h"
#include "kvtexport.h"

using namespace kvtodbc;

namespace {

// SQLGetInfo answers this type with the connection's own productId, or with a fixed text while the
// connection has none. It is declared here because it is named apart from the SQL_ constants that
// the rest of the switch uses.
constexpr SQLUSMALLINT kProductIdInfo = 2451;

// The entry points this library exports.
constexpr SQLUSMALLINT kFunctions[] = {
    SQL_API_SQLALLOCHANDLE,   SQL_API_SQLFREEHANDLE,   SQL_API_SQLSETENVATTR,   SQL_API_SQLGETENVATTR,
    SQL_API_SQLCONNECT,       SQL_API_SQLDRIVERCONNECT, SQL_API_SQLDISCONNECT,  SQL_API_SQLSETCONNECTATTR,
    SQL_API_SQLGETCONNECTATTR, SQL_API_SQLGETINFO,      SQL_API_SQLGETFUNCTIONS, SQL_API_SQLGETTYPEINFO,
    SQL_API_SQLPREPARE,       SQL_API_SQLEXECUTE,      SQL_API_SQLEXECDIRECT,   SQL_API_SQLBINDPARAMETER,
    SQL_API_SQLPARAMDATA,     SQL_API_SQLPUTDATA,      SQL_API_SQLNUMPARAMS,    SQL_API_SQLNUMRESULTCOLS,
    SQL_API_SQLDESCRIBECOL,   SQL_API_SQLCOLATTRIBUTE, SQL_API_SQLBINDCOL,      SQL_API_SQLFETCH,
    SQL_API_SQLFETCHSCROLL,   SQL_API_SQLGETDATA,      SQL_API_SQLROWCOUNT,     SQL_API_SQLMORERESULTS,
    SQL_API_SQLCLOSECURSOR,   SQL_API_SQLFREESTMT,     SQL_API_SQLCANCEL,       SQL_API_SQLENDTRAN,
    SQL_API_SQLTABLES,        SQL_API_SQLCOLUMNS,      SQL_API_SQLSTATISTICS,   SQL_API_SQLPRIMARYKEYS,
    SQL_API_SQLGETDIAGREC,    SQL_API_SQLGETDIAGFIELD, SQL_API_SQLSETSTMTATTR,  SQL_API_SQLGETSTMTATTR,
    SQL_API_SQLERROR};

// The connection is passed as the handle, so a value cut short leaves its diagnostic there. The
// application finds that diagnostic on the same handle it asked with. A value returned through
// here can therefore end in something other than SQL_SUCCESS, unlike the two numeric helpers
// below.
SQLRETURN text(Connection* c, const std::string& value, SQLPOINTER out, SQLSMALLINT size, SQLSMALLINT* length) {
    return putText16(c, value, out, size, length);
}

// Writes exactly two bytes. There is no size argument because the application must supply a
// variable of the width ODBC gives the information type. Choosing between this and word32 is thus
// part of each answer: the wrong one would leave half of a 32-bit variable unset, or write past a
// 16-bit one. A null `out` still gets the length, 2.
SQLRETURN word16(SQLUSMALLINT value, SQLPOINTER out, SQLSMALLINT* length) {
    if (out) *static_cast<SQLUSMALLINT*>(out) = value;
    if (length) *length = sizeof value;
    return SQL_SUCCESS;
}

// The four-byte counterpart of word16, used for bitmasks and for the limits that ODBC defines as
// 32 bits wide. The length reported is 4.
SQLRETURN word32(SQLUINTEGER value, SQLPOINTER out, SQLSMALLINT* length) {
    if (out) *static_cast<SQLUINTEGER*>(out) = value;
    if (length) *length = sizeof value;
    return SQL_SUCCESS;
}

}  // namespace

extern "C" {

// Each call first empties the connection's diagnostics, so a record found afterwards belongs to
// this request. The answers come from constants or from fields already held in the Connection, and
// no exchange with the node is made. A new information type needs its case here and the right one
// of the three helpers: text, word16 or word32.
KVT_EXPORT SQLRETURN SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER out, SQLSMALLINT size,
                                SQLSMALLINT* length) {
    auto* c = static_cast<Connection*>(static_cast<Handle*>(handle));
    if (!c || c->type != SQL_HANDLE_DBC) return SQL_INVALID_HANDLE;
    c->clear();
    switch (type) {
    // The fallback covers a connection whose productId is still empty, so the application gets a
    // text in either case.
    case kProductIdInfo: return text(c, c->productId.empty() ? "SQL08015" : c->productId, out, size, length);
    case SQL_DRIVER_NAME: return text(c, "libkvtodbc.so", out, size, length);
    case SQL_DRIVER_VER: return text(c, "08.01.0015", out, size, length);
    case SQL_DRIVER_ODBC_VER: return text(c, "03.51", out, size, length);
    case SQL_ODBC_VER: return text(c, "03.51.0000", out, size, length);
    case SQL_DBMS_NAME: return text(c, "KVT", out, size, length);
    case SQL_DBMS_VER: return text(c, "08.01.0015", out, size, length);
    case SQL_DATA_SOURCE_NAME: return text(c, c->dataSource, out, size, length);
    case SQL_DATABASE_NAME:
    case SQL_SERVER_NAME: return text(c, c->alias, out, size, length);
    case SQL_USER_NAME: return text(c, c->user, out, size, length);
    case SQL_IDENTIFIER_QUOTE_CHAR: return text(c, "\"", out, size, length);
    case SQL_CATALOG_NAME_SEPARATOR: return text(c, ".", out, size, length);
    case SQL_CATALOG_TERM: return text(c, "", out, size, length);
    case SQL_SCHEMA_TERM: return text(c, "schema", out, size, length);
    case SQL_TABLE_TERM: return text(c, "table", out, size, length);
    case SQL_PROCEDURE_TERM: return text(c, "procedure", out, size, length);
    case SQL_SEARCH_PATTERN_ESCAPE: return text(c, "\\", out, size, length);
    case SQL_SPECIAL_CHARACTERS: return text(c, "@#$", out, size, length);
    case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_ACCESSIBLE_TABLES:
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_MULT_RESULT_SETS:
    case SQL_PROCEDURES:
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_ROW_UPDATES: return text(c, "N", out, size, length);
    case SQL_COLUMN_ALIAS:
    case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
    case SQL_OUTER_JOINS:
    case SQL_INTEGRITY: return text(c, "Y", out, size, length);
    // Tells the application that a DDL statement inside a transaction causes a commit, so it must
    // not count on rolling back the work before it.
    case SQL_TXN_CAPABLE: return word16(SQL_TC_DDL_COMMIT, out, length);
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    // Closed but not deleted: after a commit or rollback an application should expect to execute a
    // statement again, without having to prepare it again.
    case SQL_CURSOR_ROLLBACK_BEHAVIOR: return word16(SQL_CB_CLOSE, out, length);
    case SQL_CONCAT_NULL_BEHAVIOR: return word16(SQL_CB_NULL, out, length);
    case SQL_IDENTIFIER_CASE:
    // One case for two questions. Ordinary names are folded to upper case, while names in double
    // quotes keep their case and are compared with it.
    case SQL_QUOTED_IDENTIFIER_CASE: return word16(type == SQL_IDENTIFIER_CASE ? SQL_IC_UPPER : SQL_IC_SENSITIVE, out, length);
    // Nulls sort as the highest value, so they come last in ascending order and first in
    // descending order.
    case SQL_NULL_COLLATION: return word16(SQL_NC_HIGH, out, length);
    // These two bits promise that columns may be read in any order, including before the last
    // bound one. The promise rests on Statement::getDataOffset, which keeps a separate place for
    // each column. Sharing one place between columns would break it.
    case SQL_GETDATA_EXTENSIONS: return word32(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER, out, length);
    case SQL_DEFAULT_TXN_ISOLATION: return word32(SQL_TXN_READ_COMMITTED, out, length);
    // A mask of all the levels offered. The level given for SQL_DEFAULT_TXN_ISOLATION has to stay
    // among these bits.
    case SQL_TXN_ISOLATION_OPTION:
        return word32(SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED | SQL_TXN_REPEATABLE_READ | SQL_TXN_SERIALIZABLE,
                      out, length);
    // Agrees with SQLFetchScroll, which refuses any orientation but SQL_FETCH_NEXT, and with
    // SQLSetStmtAttr, which refuses other cursor types.
    case SQL_SCROLL_OPTIONS: return word32(SQL_SO_FORWARD_ONLY, out, length);
    case SQL_CURSOR_SENSITIVITY: return word32(SQL_UNSPECIFIED, out, length);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1: return word32(SQL_CA1_NEXT, out, length);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2: return word32(SQL_CA2_READ_ONLY_CONCURRENCY, out, length);
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_POS_OPERATIONS:
    case SQL_BOOKMARK_PERSISTENCE:
    case SQL_STATIC_SENSITIVITY:
    case SQL_LOCK_TYPES:
    // Zero in these masks means that no capability is offered: no static, dynamic or keyset
    // cursors, no positioned operations and no bookmarks.
    case SQL_POSITIONED_STATEMENTS: return word32(0, out, length);
    case SQL_ODBC_INTERFACE_CONFORMANCE: return word32(SQL_OIC_CORE, out, length);
    case SQL_SQL_CONFORMANCE: return word32(SQL_SC_SQL92_ENTRY, out, length);
    case SQL_PARAM_ARRAY_ROW_COUNTS: return word32(SQL_PARC_NO_BATCH, out, length);
    case SQL_PARAM_ARRAY_SELECTS: return word32(SQL_PAS_NO_SELECT, out, length);
    case SQL_BATCH_SUPPORT:
    case SQL_BATCH_ROW_COUNT: return word32(0, out, length);
    case SQL_ASYNC_MODE: return word32(SQL_AM_NONE, out, length);
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS: return word32(0, out, length);
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    // In ODBC a zero here means no stated limit, or one that is not known. It does not mean that
    // no connection or statement is allowed.
    case SQL_MAX_DRIVER_CONNECTIONS: return word16(0, out, length);
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN: return word16(128, out, length);
    // Zero again says that there is no stated limit, or no catalog names at all. It goes with the
    // zero answered for SQL_CATALOG_USAGE.
    case SQL_MAX_CATALOG_NAME_LEN: return word16(0, out, length);
    case SQL_MAX_IDENTIFIER_LEN: return word16(128, out, length);
    case SQL_MAX_STATEMENT_LEN: return word32(65528, out, length);
    case SQL_MAX_ROW_SIZE: return word32(32677, out, length);
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_COLUMNS_IN_SELECT: return word16(1012, out, length);
    case SQL_MAX_COLUMNS_IN_INDEX: return word16(16, out, length);
    case SQL_MAX_CHAR_LITERAL_LEN: return word32(32672, out, length);
    case SQL_FILE_USAGE: return word16(SQL_FILE_NOT_SUPPORTED, out, length);
    case SQL_NON_NULLABLE_COLUMNS: return word16(SQL_NNC_NON_NULL, out, length);
    case SQL_CORRELATION_NAME: return word16(SQL_CN_ANY, out, length);
    case SQL_GROUP_BY: return word16(SQL_GB_GROUP_BY_CONTAINS_SELECT, out, length);
    case SQL_CATALOG_USAGE: return word32(0, out, length);
    case SQL_SCHEMA_USAGE: return word32(SQL_SU_DML_STATEMENTS | SQL_SU_TABLE_DEFINITION | SQL_SU_INDEX_DEFINITION, out, length);
    // Only the CAST form of conversion is announced. The zero masks that follow announce no scalar
    // functions and no CONVERT pairs, so a generic application should not generate those escapes.
    case SQL_CONVERT_FUNCTIONS: return word32(SQL_FN_CVT_CAST, out, length);
    case SQL_NUMERIC_FUNCTIONS:
    case SQL_STRING_FUNCTIONS:
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_TIMEDATE_FUNCTIONS:
    case SQL_CONVERT_CHAR:
    case SQL_CONVERT_INTEGER:
    case SQL_CONVERT_VARCHAR: return word32(0, out, length);
    default: break;
    }
    // Unknown types end in an error with the number in its text, not in a guessed answer. Neither
    // `out` nor `length` is written on this path.
    return failWith(c, "HY096", "the information type " + std::to_string(type) + " is not one the driver answers");
}

KVT_EXPORT SQLRETURN SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function, SQLUSMALLINT* supported) {
    auto* c = static_cast<Connection*>(static_cast<Handle*>(handle));
    if (!c || c->type != SQL_HANDLE_DBC) return SQL_INVALID_HANDLE;
    c->clear();
    if (!supported) return failWith(c, "HY009", "no answer buffer");
    // The ODBC 3 answer is a bitmap: the function's number shifted right by four picks the 16-bit
    // word, and its low four bits pick the bit. SQL_API_SQLALLOCHANDLE is 1001, so it sets bit 9
    // of word 62. The application must provide SQL_API_ODBC3_ALL_FUNCTIONS_SIZE words, since the
    // whole map is zeroed first.
    if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
        std::memset(supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
        for (SQLUSMALLINT f : kFunctions) supported[f >> 4] |= SQLUSMALLINT(1 << (f & 0xF));
        return SQL_SUCCESS;
    }
    // The older form is an array of 100 flags indexed by the function's number. Numbers from 100
    // up, such as 1001, have no place in it, and the test in the loop keeps them from being
    // written past its end.
    if (function == SQL_API_ALL_FUNCTIONS) {
        std::memset(supported, 0, sizeof(SQLUSMALLINT) * 100);
        for (SQLUSMALLINT f : kFunctions)
            if (f < 100) supported[f] = SQL_TRUE;
        return SQL_SUCCESS;
    }
    *supported = SQL_FALSE;
    // For a single function a number outside the list is no error: the answer stays SQL_FALSE.
    for (SQLUSMALLINT f : kFunctions)
        if (f == function) *supported = SQL_TRUE;
    return SQL_SUCCESS;
}

// The types as a result set of the node: constant rows through its SQL.
KVT_EXPORT SQLRETURN SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT type) {
    // One data type as SQLGetTypeInfo reports it. `size` is a long long so that it is not tied to
    // the width of an int, and `prefix` also decides the CASE_SENSITIVE column.
    struct Row {
        const char* name;
        int dataType;
        long long size;
        const char* prefix;
        const char* params;
    };
    // Sizes are in characters for text, digits for numbers and written length for dates and times.
    // TIMESTAMP's 26 is 10 for the date, 1 separator, 8 for the time, 1 point and 6 fraction
    // digits.
    static const Row kTypes[] = {
        {"CHAR", SQL_CHAR, 254, "'", "length"},          {"VARCHAR", SQL_VARCHAR, 32672, "'", "max length"},
        {"CLOB", SQL_LONGVARCHAR, 2147483647, "'", "length"}, {"DECIMAL", SQL_DECIMAL, 31, "", "precision,scale"},
        {"INTEGER", SQL_INTEGER, 10, "", ""},            {"SMALLINT", SQL_SMALLINT, 5, "", ""},
        {"BIGINT", SQL_BIGINT, 19, "", ""},              {"REAL", SQL_REAL, 7, "", ""},
        {"DOUBLE", SQL_DOUBLE, 15, "", ""},              {"DATE", SQL_TYPE_DATE, 10, "'", ""},
        {"TIME", SQL_TYPE_TIME, 8, "'", ""},             {"TIMESTAMP", SQL_TYPE_TIMESTAMP, 26, "'", ""},
        {"BLOB", SQL_LONGVARBINARY, 2147483647, "", "length"}};
    std::string sql;
    for (const Row& r : kTypes) {
        // A request for one type keeps only its row, so SQL_DECIMAL leaves a single SELECT.
        // SQL_ALL_TYPES keeps all 13 rows, joined by 12 UNION ALL.
        if (type != SQL_ALL_TYPES && type != r.dataType) continue;
        sql += sql.empty() ? "SELECT " : " UNION ALL SELECT ";
        // Every branch names its columns, because with a filter any row of the table may become
        // the first SELECT.
        sql += "'" + std::string(r.name) + "' AS TYPE_NAME, " + std::to_string(r.dataType) + " AS DATA_TYPE, " +
               std::to_string(r.size) + " AS COLUMN_SIZE, '" + r.prefix + "' AS LITERAL_PREFIX, '" + r.prefix +
               "' AS LITERAL_SUFFIX, '" + r.params + "' AS CREATE_PARAMS, 1 AS NULLABLE, " +
               (r.prefix[0] ? "1" : "0") + " AS CASE_SENSITIVE, 3 AS SEARCHABLE, 0 AS UNSIGNED_ATTRIBUTE, " +
               "0 AS FIXED_PREC_SCALE, 0 AS AUTO_UNIQUE_VALUE, '" + r.name + "' AS LOCAL_TYPE_NAME, 0 AS MINIMUM_SCALE, " +
               (r.dataType == SQL_DECIMAL ? "31" : "0") + " AS MAXIMUM_SCALE, " + std::to_string(r.dataType) +
               " AS SQL_DATA_TYPE, 0 AS SQL_DATETIME_SUB, 10 AS NUM_PREC_RADIX, 0 AS INTERVAL_PRECISION";
    }
    // A type that is not in the table is answered with a result set of no rows, not with an error:
    // the condition is false for any row.
    if (sql.empty()) sql = "SELECT 'INTEGER' AS TYPE_NAME, 4 AS DATA_TYPE FROM (SELECT 1) WHERE 0 = 1";
    // The handle has not been looked at until here. execDirect checks it and returns
    // SQL_INVALID_HANDLE if it is no statement. Otherwise the catalog text replaces whatever the
    // statement had prepared.
    return execDirect(handle, sql);
}

}  // extern "C"
