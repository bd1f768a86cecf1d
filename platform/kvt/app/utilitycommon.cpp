/*
 * Shared ground for utilities that work over a CLI connection: it refuses requests they cannot
 * serve, classifies result columns, runs statements and controls the transaction. A column's kind
 * comes from its SQL type, and for text columns from the type name, looked up in SQLite's table
 * definition if the scale is missing. Failures of runStatement and commit go through cliFailure,
 * which turns the handle's diagnostics into an Outcome and so must run before the handle is freed.
 * ManualCommit encloses the work and neither commits nor rolls back explicitly, so callers use
 * commit or rollback before it goes out of scope.
 */
#include "utilitycommon.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "kvtcli.h"
#include "kvtsqlcli.h"

namespace kvt::app {

namespace {

// Types without a case of their own, such as times and timestamps, come out as Other. Character is
// provisional: describeColumn looks at the type name before settling on it.
ValueKind kindOfType(SQLSMALLINT type) {
    switch (type) {
        case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
        case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: return ValueKind::Character;
        case SQL_DECIMAL: case SQL_NUMERIC: return ValueKind::Decimal;
        case SQL_INTEGER: case SQL_SMALLINT: case SQL_BIGINT: case SQL_TINYINT: return ValueKind::Integer;
        case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE: return ValueKind::Number;
        case SQL_TYPE_DATE: case SQL_DATE: return ValueKind::Date;
        default: return ValueKind::Other;
    }
}

bool startsWith(const std::string& name, const char* prefix) { return strncasecmp(name.c_str(), prefix, strlen(prefix)) == 0; }

// The kind a declared type's name gives a column that a store reports as
// text; its scale from "(precision,scale)".
ValueKind kindOfName(const std::string& name, SQLSMALLINT& scale) {
    if (startsWith(name, "DECIMAL") || startsWith(name, "NUMERIC")) {
        const size_t comma = name.find(',');
        // atoi starts after the comma and stops at the parenthesis: "DECIMAL(10,2)" gives 2, and
        // "DECIMAL(10)", without a comma, gives 0.
        scale = comma == std::string::npos ? 0 : static_cast<SQLSMALLINT>(std::atoi(name.c_str() + comma + 1));
        return ValueKind::Decimal;
    }
    // These are prefixes, so "INT" also covers INTEGER, while SMALLINT, BIGINT and TINYINT need
    // their own entries. The scale is left as it was.
    for (const char* integer : {"INT", "SMALLINT", "BIGINT", "TINYINT"})
        if (startsWith(name, integer)) return ValueKind::Integer;
    for (const char* number : {"REAL", "DOUBLE", "FLOAT"})
        if (startsWith(name, number)) return ValueKind::Number;
    return ValueKind::Character;
}

// An attribute that cannot be read gives an empty string, which callers treat as not known.
std::string columnAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    char text[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(stmt, column, field, text, sizeof text, &length, nullptr))) return {};
    return text;
}

// The declared type of an SQLite table's column (the table found as an
// unqualified name is, in main or an attached schema); `otherwise` when
// there is none.
std::string declaredType(SQLHDBC dbc, const std::string& table, const std::string& column, const std::string& otherwise) {
    // A result column computed by an expression has no base table or column, so there is no
    // definition to look up.
    if (table.empty() || column.empty()) return otherwise;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return otherwise;
    const char* sql = "SELECT type FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE";
    std::string type = otherwise;
    char found[128] = {};
    // The bindings keep the addresses of these lengths and read them at SQLExecute, so they must
    // live until then.
    SQLLEN tableLength = static_cast<SQLLEN>(table.size()), columnLength = static_cast<SQLLEN>(column.size()), length = 0;
    // Any failing step, or a table or column not found, ends the chain and leaves `otherwise` in
    // place. length > 0 also rules out a NULL type, reported as a negative length, and an empty
    // one.
    if (SQL_SUCCEEDED(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, table.size(), 0,
                                       const_cast<char*>(table.data()), tableLength, &tableLength)) &&
        SQL_SUCCEEDED(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, column.size(), 0,
                                       const_cast<char*>(column.data()), columnLength, &columnLength)) &&
        SQL_SUCCEEDED(SQLExecute(stmt)) && SQL_SUCCEEDED(SQLFetch(stmt)) &&
        SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, found, sizeof found, &length)) && length > 0)
        type = found;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return type;
}

}  // namespace

ColumnShape describeColumn(SQLHDBC dbc, SQLHSTMT stmt, SQLUSMALLINT column) {
    ColumnShape shape;
    SQLCHAR name[256];
    SQLSMALLINT nameLength = 0, nullable = 0;
    SQLDescribeCol(stmt, column, name, sizeof name, &nameLength, &shape.type, &shape.size, &shape.scale, &nullable);
    shape.kind = kindOfType(shape.type);
    if (shape.kind != ValueKind::Character) return shape;
    // For a DECIMAL(10,2) column that SQLite reports as text named DECIMAL, the missing
    // parenthesis triggers the lookup, which returns "DECIMAL(10,2)"; the result is Decimal with
    // scale 2. A name that already has its parenthesis is used as it is.
    std::string typeName = columnAttribute(stmt, column, SQL_DESC_TYPE_NAME);
    // SQLite names a DECIMAL(p,s) column DECIMAL: its table's definition has the scale.
    if ((startsWith(typeName, "DECIMAL") || startsWith(typeName, "NUMERIC")) && typeName.find('(') == std::string::npos)
        typeName = declaredType(dbc, columnAttribute(stmt, column, SQL_DESC_BASE_TABLE_NAME),
                                columnAttribute(stmt, column, SQL_DESC_BASE_COLUMN_NAME), typeName);
    shape.kind = kindOfName(typeName, shape.scale);
    return shape;
}

// The first failing check decides the answer. options goes to readModifiers before the last two
// checks, so it may have been written even when the request is refused.
Outcome checkUtilityRequest(const char* fileType, const sqlchar* modifiers, int16_t callerAction,
                            const sqlu_media_list* lobs, DelOptions& options) {
    if (!fileType || strcasecmp(fileType, "DEL") != 0) return Outcome(SQLU_RC_FILE_TYPE, {fileType ? fileType : ""});
    if (Outcome outcome = readModifiers(modifiers, options); outcome.failed()) return outcome;
    if (callerAction != 0) return Outcome(SQLU_RC_NOT_SUPPORTED, {"caller action " + std::to_string(callerAction)});
    if (lobs && lobs->sessions > 0) return Outcome(SQLU_RC_NOT_SUPPORTED, {"LOB columns"});
    return Outcome();
}

Outcome cliFailure(SQLHDBC dbc, SQLHSTMT stmt) {
    sqlca ca{};
    kvtcliGetSqlca(SQL_NULL_HENV, dbc, stmt, &ca);
    return Outcome::of(ca);
}

Outcome runStatement(SQLHDBC dbc, const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return cliFailure(dbc, SQL_NULL_HSTMT);
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // SQL_NO_DATA is a success here: an UPDATE or DELETE that matches no row answers so.
    Outcome outcome = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA ? Outcome() : cliFailure(dbc, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return outcome;
}

Outcome commit(SQLHDBC dbc) {
    return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT)) ? Outcome() : cliFailure(dbc, SQL_NULL_HSTMT);
}

void rollback(SQLHDBC dbc) { SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK); }

ManualCommit::ManualCommit(SQLHDBC dbc) : m_dbc(dbc) {
    // Starting from OFF means that an attribute that cannot be read counts as manual mode, and
    // then neither constructor nor destructor changes anything.
    SQLULEN mode = SQL_AUTOCOMMIT_OFF;
    SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &mode, 0, nullptr);
    m_wasAutomatic = mode == SQL_AUTOCOMMIT_ON;
    if (m_wasAutomatic)
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
}

// Restores automatic mode only if the constructor turned it off, so nested use leaves the outer
// setting alone. In ODBC, switching autocommit on commits an open transaction, so work to be
// undone has to be rolled back before this runs.
ManualCommit::~ManualCommit() {
    if (m_wasAutomatic)
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

}  // namespace kvt::app
