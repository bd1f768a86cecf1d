// The column reader of the connection thread (request 14): one
// SYSCAT.COLUMNS row of a column in a table, its generation text read
// through a CLOB locator on a second statement and the locator freed by
// "FREE LOCATOR ?" on a third. Every handle and the locator are freed on
// every path; names stand in the WHERE clause as literals.
#include <cctype>
#include <cstring>
#include <string>

#include "clirule.h"
#include "cliwork.h"
#include "kvtsqlcli.h"
#include "statementtext.h"
#include "tablerequests.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceQueryColumns = 0x1BC00104;
constexpr const char* kBase =
    "SELECT COLNAME,TABNAME,TABSCHEMA,TYPENAME,TYPESCHEMA,LENGTH,SCALE,\"DEFAULT\",NULLS,CODEPAGE,LOGGED,COMPACT,"
    "SCOPE_TABNAME,SCOPE_TABSCHEMA,SOURCE_TABNAME,SOURCE_TABSCHEMA,DL_FEATURES,INLINE_LENGTH,IDENTITY,GENERATED,TEXT,"
    "REMARKS FROM SYSCAT.COLUMNS";
// The generation text begins "AS (": the expression from its fifth byte.
constexpr SQLUINTEGER kExpressionStart = 5;
constexpr SQLUINTEGER kExpressionBytes = 65536;

SQLCHAR* chars(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Trailing white space off; a one-character text keeps its character.
void trimRight(char* text) {
    size_t n = std::strlen(text);
    while (n > 1 && std::isspace(static_cast<unsigned char>(text[n - 1]))) text[--n] = 0;
}

std::string columnText(const wmiColumnRequest& r) {
    std::string text = std::string(kBase) + " WHERE COLNAME = " + wmiSqlLiteral(r.column ? r.column : "") +
                       " AND TABNAME = " + wmiSqlLiteral(r.table ? r.table : "");
    // Without a schema the first of the same-named tables by schema, always the same one.
    return text + (r.schema ? " AND TABSCHEMA = " + wmiSqlLiteral(r.schema) : std::string(" ORDER BY TABSCHEMA"));
}

// The expression of the locator into the row: its text after "AS (",
// trailing white space off, cut at the last ")".
int16_t readExpression(void* connection, SQLINTEGER locator, wmiColumnRow& row, struct sqlca* ca,
                       wmiErrorRecord* err) {
    SQLHSTMT lob = SQL_NULL_HSTMT;
    int16_t rc = wmiCliOutcome(SQLAllocHandle(SQL_HANDLE_STMT, connection, &lob), u"SQLAllocHandle", SQL_HANDLE_DBC,
                               connection, ca, err);
    if (rc < 0) return rc;
    auto step = [&](SQLRETURN result, const char16_t* function) {
        return rc = wmiCliOutcome(result, function, SQL_HANDLE_STMT, lob, ca, err);
    };
    SQLINTEGER length = 0, indicator = 0, got = 0;
    SQLUINTEGER position = 0;
    if (step(SQLGetLength(lob, KVTCLI_C_CLOB_LOCATOR, locator, &length, &indicator), u"SQLGetLength") >= 0 &&
        step(SQLGetPosition(lob, KVTCLI_C_CLOB_LOCATOR, locator, chars("AS"), 2, 1, &position, &indicator),
             u"SQLGetPosition") >= 0 &&
        step(SQLGetSubString(lob, KVTCLI_C_CLOB_LOCATOR, locator, kExpressionStart, kExpressionBytes, SQL_C_CHAR,
                             row.expression, SQLINTEGER(sizeof row.expression), &got, &indicator),
             u"SQLGetSubString") >= 0) {
        row.expression[sizeof row.expression - 1] = 0;
        trimRight(row.expression);
        if (char* close = std::strrchr(row.expression, ')')) *close = 0;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, lob);
    return rc;
}

// "FREE LOCATOR ?" on a statement of its own, also after a failed read
// (then its own outcome is not recorded over the read's).
int16_t freeLocator(void* connection, SQLINTEGER& locator, bool record, struct sqlca* ca, wmiErrorRecord* err) {
    struct sqlca ignored {};
    struct sqlca* const where = record ? ca : &ignored;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, connection, &stmt);
    int16_t rc = record ? wmiCliOutcome(result, u"SQLAllocHandle", SQL_HANDLE_DBC, connection, where, err) : result;
    if (rc < 0) return rc;
    auto step = [&](SQLRETURN r, const char16_t* function) {
        return rc = record ? wmiCliOutcome(r, function, SQL_HANDLE_STMT, stmt, where, err) : int16_t(r);
    };
    if (step(SQLSetParam(stmt, 1, KVTCLI_C_CLOB_LOCATOR, KVTCLI_CLOB_LOCATOR, 0, 0, &locator, nullptr),
             u"SQLSetParam") >= 0)
        step(SQLExecDirect(stmt, chars("FREE LOCATOR ?"), SQL_NTS), u"SQLExecDirect");
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rc;
}

int16_t queryColumns(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryColumns);
    auto* request = static_cast<wmiColumnRequest*>(data);
    const std::string text = columnText(*request);
    trace.data(10, text.size(), text.data());
    wmiColumnRow& r = request->row;
    SQLINTEGER locator = 0;
    int64_t n[22] = {};
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.colname, sizeof r.colname, &n[0]},
        {SQL_C_CHAR, r.tabname, sizeof r.tabname, &n[1]},
        {SQL_C_CHAR, r.tabschema, sizeof r.tabschema, &n[2]},
        {SQL_C_CHAR, r.typename_, sizeof r.typename_, &n[3]},
        {SQL_C_CHAR, r.typeschema, sizeof r.typeschema, &n[4]},
        {SQL_C_LONG, &r.length, 4, &n[5]},
        {SQL_C_SHORT, &r.scale, 2, &n[6]},
        {SQL_C_CHAR, r.defaultValue, sizeof r.defaultValue, &n[7]},
        {SQL_C_CHAR, r.nulls, sizeof r.nulls, &n[8]},
        {SQL_C_SHORT, &r.codepage, 2, &n[9]},
        {SQL_C_CHAR, r.logged, sizeof r.logged, &n[10]},
        {SQL_C_CHAR, r.compact, sizeof r.compact, &n[11]},
        {SQL_C_CHAR, r.scopeTabname, sizeof r.scopeTabname, &n[12]},
        {SQL_C_CHAR, r.scopeTabschema, sizeof r.scopeTabschema, &n[13]},
        {SQL_C_CHAR, r.sourceTabname, sizeof r.sourceTabname, &n[14]},
        {SQL_C_CHAR, r.sourceTabschema, sizeof r.sourceTabschema, &n[15]},
        {SQL_C_CHAR, r.dlFeatures, sizeof r.dlFeatures, &n[16]},
        {SQL_C_LONG, &r.inlineLength, 4, &n[17]},
        {SQL_C_CHAR, r.identity, sizeof r.identity, &n[18]},
        {SQL_C_CHAR, r.generated, sizeof r.generated, &n[19]},
        {KVTCLI_C_CLOB_LOCATOR, &locator, sizeof locator, &n[20]},
        {SQL_C_CHAR, r.remarks, sizeof r.remarks, &n[21]},
    };
    void* statement = nullptr;
    int16_t rc = wmiOpenReader(connection, text.c_str(), columns, int(std::size(columns)), &statement, ca, err);
    // A row that was read, also when a value came cut (1), is processed.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        for (char* schema : {r.tabschema, r.typeschema, r.sourceTabschema, r.scopeTabschema}) trimRight(schema);
        if (n[20] > 0) {
            const int16_t read = readExpression(connection, locator, r, ca, err);
            const int16_t freed = freeLocator(connection, locator, read >= 0, ca, err);
            if (read < 0) rc = read;
            else if (freed < 0) rc = freed;
        }
    }
    if (statement) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (rc < 0) trace.error(1, rc);
    return trace.result(rc);
}

const bool workerSet = [] {
    wmiSetRequestWorker(kColumnRequest, queryColumns);
    return true;
}();

}  // namespace
