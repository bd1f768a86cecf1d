// The buffer-pool readers of the connection thread: request 12 reads
// SYSCAT.BUFFERPOOLS (by name as a literal, by id, or all by id), request
// 13 SYSCAT.BUFFERPOOLNODES; each leaves its statement open in the
// caller's record for requests 8 and 9.
#include <string>

#include "bufferpoolrequests.h"
#include "cliwork.h"
#include "kvtsqlcli.h"
#include "statementtext.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceQueryPools = 0x1BC0010D;
constexpr uint32_t kTraceQueryNodes = 0x1BC0010E;
// The column order must match the bindings in queryPools: a column added or moved here needs the
// same change there.
constexpr const char* kPoolBase = "SELECT BPNAME,BUFFERPOOLID,NGNAME,NPAGES,PAGESIZE,ESTORE FROM SYSCAT.BUFFERPOOLS";

int16_t queryPools(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryPools);
    auto* request = static_cast<wmiBufferPoolRequest*>(data);
    std::string text = kPoolBase;
    // A name takes precedence over an id. Only the read of all pools is sorted, and that order
    // keeps the rows of one pool adjacent, as the grouping into instances needs.
    if (request->name)
        text += " WHERE BPNAME = " + wmiSqlLiteral(request->name) + " ";
    else if (request->id)
        text += " WHERE BUFFERPOOLID = " + std::to_string(*request->id) + " ";
    else
        text += " ORDER BY BUFFERPOOLID";
    trace.data(10, text.size(), text.data());
    wmiBufferPoolRow& r = request->row;
    // One length indicator for each column, in the order of the SELECT list.
    int64_t* n = request->indicators;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.name, sizeof r.name, &n[0]},         {SQL_C_LONG, &r.id, 4, &n[1]},
        {SQL_C_CHAR, r.nodeGroup, sizeof r.nodeGroup, &n[2]}, {SQL_C_LONG, &r.size, 4, &n[3]},
        {SQL_C_LONG, &r.pageSize, 4, &n[4]},                {SQL_C_CHAR, r.extendedStorage, sizeof r.extendedStorage, &n[5]},
    };
    // The columns are bound to the caller's record, so each later fetch on the statement fills
    // that same record.
    return trace.result(wmiOpenReader(connection, text.c_str(), columns, int(std::size(columns)), &request->statement,
                                      ca, err));
}

// Id 3 gives "WHERE BUFFERPOOLID = 3 ORDER BY NODENUM". With a null id the rows of all pools come
// mixed, and no column tells which pool a row belongs to.
int16_t queryNodes(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryNodes);
    auto* request = static_cast<wmiBufferPoolNodeRequest*>(data);
    const std::string text = "SELECT NODENUM,NPAGES FROM SYSCAT.BUFFERPOOLNODES" +
                             (request->id ? " WHERE BUFFERPOOLID = " + std::to_string(*request->id) : std::string()) +
                             " ORDER BY NODENUM";
    trace.data(10, text.size(), text.data());
    const wmiColumnBinding columns[] = {
        {SQL_C_SHORT, &request->nodeNum, 2, &request->indicators[0]},
        {SQL_C_LONG, &request->size, 4, &request->indicators[1]},
    };
    return trace.result(wmiOpenReader(connection, text.c_str(), columns, 2, &request->statement, ca, err));
}

// The value itself is not used: initialising it runs the lambda once at load, which sets the
// workers before requests 12 and 13 can be served.
const bool workersSet = [] {
    wmiSetRequestWorker(kBufferPoolsRequest, queryPools);
    wmiSetRequestWorker(kBufferPoolNodesRequest, queryNodes);
    return true;
}();

}  // namespace
