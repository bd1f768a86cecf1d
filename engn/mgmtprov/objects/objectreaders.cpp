// The index, index-column, schema, package and trigger readers of the
// connection thread (requests 17-21): each prepares its query with the
// filters bound as parameters, binds the columns into the caller's row,
// fetches the first row and leaves the statement open for requests 8 and 9.
#include <string>

#include "cliwork.h"
#include "kvtsqlcli.h"
#include "objectrequests.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceQueryIndexes = 0x1BC00140;
constexpr uint32_t kTraceQueryIndexColumns = 0x1BC00141;
constexpr uint32_t kTraceQuerySchemas = 0x1BC00142;
constexpr uint32_t kTraceQueryPackages = 0x1BC00143;
constexpr uint32_t kTraceQueryTriggers = 0x1BC00144;

// One view's three query forms: name and schema, name alone, none.
struct QueryForms {
    const char* select;      // "SELECT ... FROM view"
    const char* nameColumn;
    const char* schemaColumn;  // null: the view takes no schema filter
    const char* order;
};

// The text and its parameters (at most two) for the filters.
struct Query {
    std::string text;
    const char* parameters[2] = {};
    int count = 0;
};

Query queryOf(const QueryForms& f, const char* name, const char* schema) {
    Query q;
    q.text = f.select;
    if (!name) {
        q.text += std::string(" ORDER BY ") + f.order;
        return q;
    }
    q.text += std::string(" WHERE ") + f.nameColumn + " = ?";
    q.parameters[q.count++] = name;
    if (schema && f.schemaColumn) {
        q.text += std::string(" AND ") + f.schemaColumn + " = ?";
        q.parameters[q.count++] = schema;
    }
    return q;
}

int16_t open(const wmiTrace& trace, void* connection, const Query& q, const wmiColumnBinding* columns, int count,
             void** statement, struct sqlca* ca, wmiErrorRecord* err, bool keep = false) {
    trace.data(10, q.text.size(), q.text.data());
    const int16_t rc =
        keep ? wmiOpenKeptReader(connection, q.text.c_str(), q.parameters, q.count, columns, count, statement, ca, err)
             : wmiOpenReader(connection, q.text.c_str(), q.parameters, q.count, columns, count, statement, ca, err);
    if (rc != SQL_SUCCESS) trace.error(1, rc);
    return trace.result(rc);
}

constexpr QueryForms kIndexes{
    "SELECT INDNAME,INDSCHEMA,TABNAME,TABSCHEMA,UNIQUERULE,COLCOUNT,INDEXTYPE,PCTFREE,MINPCTUSED,REVERSE_SCANS,"
    "REMARKS FROM SYSCAT.INDEXES",
    "INDNAME", "INDSCHEMA", "TABNAME"};

int16_t queryIndexes(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryIndexes);
    auto* q = static_cast<wmiIndexRequest*>(data);
    wmiIndexRow& r = q->row;
    int64_t* n = q->indicators;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.indname, sizeof r.indname, &n[0]},
        {SQL_C_CHAR, r.indschema, sizeof r.indschema, &n[1]},
        {SQL_C_CHAR, r.tabname, sizeof r.tabname, &n[2]},
        {SQL_C_CHAR, r.tabschema, sizeof r.tabschema, &n[3]},
        {SQL_C_CHAR, r.uniquerule, sizeof r.uniquerule, &n[4]},
        {SQL_C_SHORT, &r.colcount, 2, &n[5]},
        {SQL_C_CHAR, r.indextype, sizeof r.indextype, &n[6]},
        {SQL_C_SHORT, &r.pctfree, 2, &n[7]},
        {SQL_C_SHORT, &r.minpctused, 2, &n[8]},
        {SQL_C_CHAR, r.reverseScans, sizeof r.reverseScans, &n[9]},
        {SQL_C_CHAR, r.remarks, sizeof r.remarks, &n[10]},
    };
    return open(trace, connection, queryOf(kIndexes, q->name, q->schema), columns, int(std::size(columns)),
                &q->statement, ca, err);
}

int16_t queryIndexColumns(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryIndexColumns);
    auto* q = static_cast<wmiIndexColumnRequest*>(data);
    Query query;
    // In key order: a query without an order gives the store's row order,
    // and the order of an index's key columns is what the index is.
    query.text = "SELECT COLNAME,COLORDER FROM SYSCAT.INDEXCOLUSE WHERE INDNAME = ? AND INDSCHEMA = ? ORDER BY COLSEQ";
    query.parameters[0] = q->indexName ? q->indexName : "";
    query.parameters[1] = q->indexSchema ? q->indexSchema : "";
    query.count = 2;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, q->colname, sizeof q->colname, &q->indicators[0]},
        {SQL_C_CHAR, q->colorder, sizeof q->colorder, &q->indicators[1]},
    };
    // Asked once per index of an enumeration: kept prepared.
    return open(trace, connection, query, columns, int(std::size(columns)), &q->statement, ca, err, true);
}

constexpr QueryForms kSchemas{"SELECT SCHEMANAME,OWNER,REMARKS FROM SYSCAT.SCHEMATA", "SCHEMANAME", nullptr,
                              "SCHEMANAME"};

int16_t querySchemas(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQuerySchemas);
    auto* q = static_cast<wmiSchemaRequest*>(data);
    wmiSchemaRow& r = q->row;
    int64_t* n = q->indicators;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.schemaname, sizeof r.schemaname, &n[0]},
        {SQL_C_CHAR, r.owner, sizeof r.owner, &n[1]},
        {SQL_C_CHAR, r.remarks, sizeof r.remarks, &n[2]},
    };
    return open(trace, connection, queryOf(kSchemas, q->name, nullptr), columns, int(std::size(columns)),
                &q->statement, ca, err);
}

constexpr QueryForms kPackages{
    "SELECT PKGSCHEMA,PKGNAME,BOUNDBY,VALID,TOTAL_SECT,FORMAT,ISOLATION,BLOCKING,REMARKS FROM SYSCAT.PACKAGES",
    "PKGNAME", "PKGSCHEMA", "PKGNAME"};

int16_t queryPackages(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryPackages);
    auto* q = static_cast<wmiPackageRequest*>(data);
    wmiPackageRow& r = q->row;
    int64_t* n = q->indicators;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.pkgschema, sizeof r.pkgschema, &n[0]},
        {SQL_C_CHAR, r.pkgname, sizeof r.pkgname, &n[1]},
        {SQL_C_CHAR, r.boundby, sizeof r.boundby, &n[2]},
        {SQL_C_CHAR, r.valid, sizeof r.valid, &n[3]},
        {SQL_C_SHORT, &r.totalSect, 2, &n[4]},
        {SQL_C_CHAR, r.format, sizeof r.format, &n[5]},
        {SQL_C_CHAR, r.isolation, sizeof r.isolation, &n[6]},
        {SQL_C_CHAR, r.blocking, sizeof r.blocking, &n[7]},
        {SQL_C_CHAR, r.remarks, sizeof r.remarks, &n[8]},
    };
    return open(trace, connection, queryOf(kPackages, q->name, q->schema), columns, int(std::size(columns)),
                &q->statement, ca, err);
}

constexpr QueryForms kTriggers{
    "SELECT TRIGSCHEMA,TRIGNAME,TABSCHEMA,TABNAME,TRIGTIME,TRIGEVENT,GRANULARITY,VALID,REMARKS FROM SYSCAT.TRIGGERS",
    "TRIGNAME", "TRIGSCHEMA", "TRIGNAME"};

int16_t queryTriggers(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryTriggers);
    auto* q = static_cast<wmiTriggerRequest*>(data);
    wmiTriggerRow& r = q->row;
    int64_t* n = q->indicators;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.trigschema, sizeof r.trigschema, &n[0]},
        {SQL_C_CHAR, r.trigname, sizeof r.trigname, &n[1]},
        {SQL_C_CHAR, r.tabschema, sizeof r.tabschema, &n[2]},
        {SQL_C_CHAR, r.tabname, sizeof r.tabname, &n[3]},
        {SQL_C_CHAR, r.trigtime, sizeof r.trigtime, &n[4]},
        {SQL_C_CHAR, r.trigevent, sizeof r.trigevent, &n[5]},
        {SQL_C_CHAR, r.granularity, sizeof r.granularity, &n[6]},
        {SQL_C_CHAR, r.valid, sizeof r.valid, &n[7]},
        {SQL_C_CHAR, r.remarks, sizeof r.remarks, &n[8]},
    };
    return open(trace, connection, queryOf(kTriggers, q->name, q->schema), columns, int(std::size(columns)),
                &q->statement, ca, err);
}

const bool workersSet = [] {
    wmiSetRequestWorker(kIndexesRequest, queryIndexes);
    wmiSetRequestWorker(kIndexColumnsRequest, queryIndexColumns);
    wmiSetRequestWorker(kSchemasRequest, querySchemas);
    wmiSetRequestWorker(kPackagesRequest, queryPackages);
    wmiSetRequestWorker(kTriggersRequest, queryTriggers);
    return true;
}();

}  // namespace
