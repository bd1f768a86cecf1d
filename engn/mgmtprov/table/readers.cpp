// The table, view and column-name readers of the connection thread:
// request 22 reads SYSCAT.TABLES and request 24 SYSCAT.VIEWS into the
// caller's row and leave their statement open for requests 8 and 9;
// request 23 reads every column name of one table in one go. Names stand
// in the WHERE clauses as literals.
#include <cctype>
#include <string>
#include <vector>

#include "clirule.h"
#include "cliwork.h"
#include "kvtsqlcli.h"
#include "namearray.h"
#include "statementtext.h"
#include "tablerequests.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceQueryTables = 0x1BC00105;
constexpr uint32_t kTraceQueryColumnNames = 0x1BC00106;
constexpr uint32_t kTraceQueryViews = 0x1BC00107;
constexpr const char* kTablesBase =
    "SELECT TABNAME,TABSCHEMA,TYPE,STATUS,COLCOUNT,TBSPACE,INDEX_TBSPACE,LONG_TBSPACE,KEYCOLUMNS,KEYUNIQUE,"
    "CHECKCOUNT,DATACAPTURE,PARTITION_MODE,LOG_ATTRIBUTE,PCTFREE,APPEND_MODE,REFRESH,VOLATILE,REMARKS FROM "
    "SYSCAT.TABLES";
constexpr const char* kViewsBase = "SELECT VIEWNAME,VIEWSCHEMA,VIEWCHECK,TEXT FROM SYSCAT.VIEWS";

void traceText(const wmiTrace& trace, const std::string& text) { trace.data(10, text.size(), text.data()); }

std::string tablesText(const char* name) {
    if (!name) return std::string(kTablesBase) + " WHERE TYPE IN ('H','S','T','U') ORDER BY TABNAME";
    std::string upper(name);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const size_t dot = upper.find('.');
    if (dot == std::string::npos) return std::string(kTablesBase) + " WHERE TABNAME = " + wmiSqlLiteral(upper);
    return std::string(kTablesBase) + " WHERE TABNAME = " + wmiSqlLiteral(std::string_view(upper).substr(dot + 1)) +
           " AND TABSCHEMA = " + wmiSqlLiteral(std::string_view(upper).substr(0, dot));
}

int16_t queryTables(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryTables);
    auto* q = static_cast<wmiTableQuery*>(data);
    const std::string text = tablesText(q->name);
    traceText(trace, text);
    wmiTableRow& r = q->row;
    int64_t* n = q->indicators;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.tabname, sizeof r.tabname, &n[0]},
        {SQL_C_CHAR, r.tabschema, sizeof r.tabschema, &n[1]},
        {SQL_C_CHAR, r.type, sizeof r.type, &n[2]},
        {SQL_C_CHAR, r.status, sizeof r.status, &n[3]},
        {SQL_C_SHORT, &r.colcount, 2, &n[4]},
        {SQL_C_CHAR, r.tbspace, sizeof r.tbspace, &n[5]},
        {SQL_C_CHAR, r.indexTbspace, sizeof r.indexTbspace, &n[6]},
        {SQL_C_CHAR, r.longTbspace, sizeof r.longTbspace, &n[7]},
        {SQL_C_SHORT, &r.keycolumns, 2, &n[8]},
        {SQL_C_SHORT, &r.keyunique, 2, &n[9]},
        {SQL_C_SHORT, &r.checkcount, 2, &n[10]},
        {SQL_C_CHAR, r.datacapture, sizeof r.datacapture, &n[11]},
        {SQL_C_CHAR, r.partitionMode, sizeof r.partitionMode, &n[12]},
        {SQL_C_CHAR, r.logAttribute, sizeof r.logAttribute, &n[13]},
        {SQL_C_LONG, &r.pctfree, 4, &n[14]},
        {SQL_C_CHAR, r.appendMode, sizeof r.appendMode, &n[15]},
        {SQL_C_CHAR, r.refresh, sizeof r.refresh, &n[16]},
        {SQL_C_CHAR, r.isVolatile, sizeof r.isVolatile, &n[17]},
        {SQL_C_CHAR, r.remarks, sizeof r.remarks, &n[18]},
    };
    const int16_t rc =
        wmiOpenReader(connection, text.c_str(), columns, int(std::size(columns)), &q->statement, ca, err);
    if (rc != SQL_SUCCESS) trace.error(1, rc);
    return trace.result(rc);
}

// All names first, then the array: sized by the names fetched, so a count
// in the catalog that differs from the rows neither drops the table nor
// leaves empty elements.
int16_t queryColumnNames(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryColumnNames);
    auto* q = static_cast<wmiColumnNameQuery*>(data);
    q->names = nullptr;
    q->result = 0;
    const std::string text = "SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABNAME = " + wmiSqlLiteral(q->row->tabname) +
                             " AND TABSCHEMA = " + wmiSqlLiteral(q->row->tabschema);
    traceText(trace, text);
    char name[129] = {};
    int64_t indicator = 0;
    const wmiColumnBinding column{SQL_C_CHAR, name, sizeof name, &indicator};
    void* statement = nullptr;
    int16_t rc = wmiOpenReader(connection, text.c_str(), &column, 1, &statement, ca, err);
    std::vector<std::string> names;
    while (rc >= 0 && rc != SQL_NO_DATA) {
        names.emplace_back(name);
        name[0] = '\0';
        rc = wmiCliOutcome(SQLFetch(statement), u"SQLFetch", SQL_HANDLE_STMT, statement, ca, err);
    }
    if (statement) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (rc >= 0) {
        q->result = wmiMakeNameArray(names, &q->names);
        if (q->result != 0) trace.error(2, q->result);
    } else {
        trace.error(1, rc);
    }
    return trace.result(rc);
}

std::string viewsText(const char* name, const char* schema) {
    if (!name) return std::string(kViewsBase) + " " + " ORDER BY VIEWNAME";
    std::string text = std::string(kViewsBase) + " WHERE VIEWNAME = " + wmiSqlLiteral(name);
    if (schema) text += " AND VIEWSCHEMA = " + wmiSqlLiteral(schema);
    return text;
}

int16_t queryViews(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryViews);
    auto* q = static_cast<wmiViewQuery*>(data);
    const std::string text = viewsText(q->name, q->schema);
    traceText(trace, text);
    wmiViewRow& r = q->row;
    int64_t* n = q->indicators;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.viewname, sizeof r.viewname, &n[0]},
        {SQL_C_CHAR, r.viewschema, sizeof r.viewschema, &n[1]},
        {SQL_C_CHAR, r.viewcheck, sizeof r.viewcheck, &n[2]},
        {SQL_C_CHAR, r.text, sizeof r.text, &n[3]},
    };
    const int16_t rc =
        wmiOpenReader(connection, text.c_str(), columns, int(std::size(columns)), &q->statement, ca, err);
    if (rc != SQL_SUCCESS) trace.error(1, rc);
    return trace.result(rc);
}

const bool workersSet = [] {
    wmiSetRequestWorker(kTablesRequest, queryTables);
    wmiSetRequestWorker(kColumnNamesRequest, queryColumnNames);
    wmiSetRequestWorker(kViewsRequest, queryViews);
    return true;
}();

}  // namespace
