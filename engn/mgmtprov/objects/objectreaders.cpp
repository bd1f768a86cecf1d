// The index, index-column, schema, package and trigger readers of the
// connection thread (requests 17-21): each prepares its query with the
// filters bound as parameters, binds the columns into the caller's row,
// fetches the first row and leaves the statement open for requests 8 and 9.
#include <memory>
#include <string>
#include <unordered_map>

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

// The columns of every index, read in one block for an enumeration of the
// indexes: each index's columns would otherwise cost a round trip to the
// store. The block serves the column requests (18) of the enumeration that
// opened it, as long as only the requests of an enumeration (18, and the
// fetches and frees) follow its request 17; any other request (a statement
// run, a lookup, a new list, the disconnect) ends it, and the column
// requests that follow read their index's rows as before. So it shows the
// catalog as it was when the first index's columns were asked for, as the
// index list shows it as it was at request 17; an index missing from it
// (made meanwhile on another connection) is read on its own. Readers run on
// the thread that owns the connection, so the block is the thread's own.
struct IndexColumnBlock {
    void* connection = nullptr;
    uint64_t seen = 0;  // wmiOpeningRequests() at this enumeration's last request 17 or 18
    bool read = false;  // tried: a block that could not be read is not asked for again
    std::shared_ptr<const wmiTextBlock> rows;
    std::unordered_map<std::string, std::pair<size_t, size_t>> ranges;  // schema NUL name: its rows
};
thread_local IndexColumnBlock t_columnBlock;

constexpr const char* kIndexColumnBlock =
    "SELECT INDSCHEMA,INDNAME,COLNAME,COLORDER FROM SYSCAT.INDEXCOLUSE ORDER BY INDSCHEMA,INDNAME,COLSEQ";
constexpr size_t kBlockWidth = 256;  // wider than any catalog name

std::string blockKey(const char* schema, const char* name) { return std::string(schema) + '\0' + name; }

// Reads the block; each index's rows must come together, in COLSEQ order.
void readColumnBlock(void* connection, IndexColumnBlock& b) {
    b.read = true;
    auto rows = std::make_shared<wmiTextBlock>();
    if (!wmiReadTextBlock(connection, kIndexColumnBlock, 4, kBlockWidth, *rows)) return;
    const size_t n = rows->rows();
    const auto sameIndex = [&](size_t a, size_t b) {
        return rows->cell(a, 0) == rows->cell(b, 0) && rows->cell(a, 1) == rows->cell(b, 1);
    };
    for (size_t first = 0, row = 1; row <= n; ++row) {
        if (row < n && sameIndex(row, first)) continue;
        if (!b.ranges.emplace(blockKey(rows->cell(first, 0).c_str(), rows->cell(first, 1).c_str()), std::pair{first, row})
                 .second) {
            b.ranges.clear();  // an index's rows apart: the store ordered them otherwise
            return;
        }
        first = row;
    }
    b.rows = std::move(rows);
}

// Request 18 from the block: true when it answered (rc and the statement set).
bool columnsFromBlock(void* connection, wmiIndexColumnRequest* q, const wmiColumnBinding* columns, int count,
                      int16_t& rc) {
    IndexColumnBlock& b = t_columnBlock;
    const uint64_t now = wmiOpeningRequests();
    if (b.connection != connection || now != b.seen + 1) {
        b = {};
        return false;
    }
    b.seen = now;
    if (!b.read) readColumnBlock(connection, b);
    if (!b.rows || !q->indexName || !q->indexSchema) return false;
    const auto found = b.ranges.find(blockKey(q->indexSchema, q->indexName));
    if (found == b.ranges.end()) return false;
    rc = wmiOpenBlockCursor(connection, b.rows, found->second.first, found->second.second, 2, columns, count,
                            &q->statement);
    return true;
}

int16_t queryIndexes(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryIndexes);
    auto* q = static_cast<wmiIndexRequest*>(data);
    // Every index: an enumeration, whose column requests the block may serve.
    t_columnBlock = {};
    if (!q->name) {
        t_columnBlock.connection = connection;
        t_columnBlock.seen = wmiOpeningRequests();
    }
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
    int16_t rc = 0;
    if (columnsFromBlock(connection, q, columns, int(std::size(columns)), rc)) return trace.result(rc);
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
