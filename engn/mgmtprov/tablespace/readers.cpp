// The table-space readers of the connection thread: request 10 reads
// SYSCAT.TABLESPACES into the caller's row and leaves its statement open;
// request 11 finds a table space's id and asks the engine's container
// query for its containers on the same thread (the thread's connection is
// the query's). Names stand in the WHERE clause as literals.
#include <string>

#include "cliwork.h"
#include "kvtsqlcli.h"
#include "statementtext.h"
#include "sqlb.h"
#include "tablespacerequests.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceQueryTableSpaces = 0x1BC00102;
constexpr uint32_t kTraceQueryTableSpaceId = 0x1BC00103;
constexpr const char* kBase =
    "SELECT TBSPACE,TBSPACEID,TBSPACETYPE,DATATYPE,EXTENTSIZE,PREFETCHSIZE,OVERHEAD,TRANSFERRATE,PAGESIZE,NGNAME,"
    "BUFFERPOOLID,DROP_RECOVERY,REMARKS FROM SYSCAT.TABLESPACES";

void traceText(const wmiTrace& trace, const std::string& text) { trace.data(10, text.size(), text.data()); }

int16_t queryTableSpaces(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryTableSpaces);
    auto* request = static_cast<wmiTableSpaceRequest*>(data);
    const std::string text =
        std::string(kBase) + (request->name ? " WHERE TBSPACE = " + wmiSqlLiteral(request->name) : " ORDER BY TBSPACE");
    traceText(trace, text);
    wmiTableSpaceRow& r = request->row;
    int64_t* n = request->indicators;
    const wmiColumnBinding columns[] = {
        {SQL_C_CHAR, r.tbspace, sizeof r.tbspace, &n[0]},
        {SQL_C_LONG, &r.tbspaceId, 4, &n[1]},
        {SQL_C_CHAR, r.tbspaceType, sizeof r.tbspaceType, &n[2]},
        {SQL_C_CHAR, r.dataType, sizeof r.dataType, &n[3]},
        {SQL_C_LONG, &r.extentSize, 4, &n[4]},
        {SQL_C_LONG, &r.prefetchSize, 4, &n[5]},
        {SQL_C_DOUBLE, &r.overhead, 8, &n[6]},
        {SQL_C_DOUBLE, &r.transferRate, 8, &n[7]},
        {SQL_C_LONG, &r.pageSize, 4, &n[8]},
        {SQL_C_CHAR, r.ngName, sizeof r.ngName, &n[9]},
        {SQL_C_LONG, &r.bufferPoolId, 4, &n[10]},
        {SQL_C_CHAR, r.dropRecovery, sizeof r.dropRecovery, &n[11]},
        {SQL_C_CHAR, r.remarks, sizeof r.remarks, &n[12]},
    };
    const int16_t rc = wmiOpenReader(connection, text.c_str(), columns, int(std::size(columns)), &request->statement,
                                     ca, err);
    if (rc != SQL_SUCCESS) trace.error(1, rc);
    return trace.result(rc);
}

int16_t queryTableSpaceId(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryTableSpaceId);
    auto* request = static_cast<wmiTableSpaceIdRequest*>(data);
    const std::string text =
        "SELECT TBSPACEID FROM SYSCAT.TABLESPACES WHERE TBSPACE = " + wmiSqlLiteral(request->name ? request->name : "");
    traceText(trace, text);
    int32_t id = 0;
    int64_t indicator = 0;
    const wmiColumnBinding column{SQL_C_LONG, &id, 4, &indicator};
    void* statement = nullptr;
    const int16_t rc = wmiOpenReader(connection, text.c_str(), &column, 1, &statement, ca, err);
    if (rc >= 0 && rc != SQL_NO_DATA) {
        // Its outcome stands in the sqlca only; count and array stay 0 on a failure.
        (void)kvtcliSetConnection(connection);
        if (sqlbtcq(ca, uint32_t(id), &request->count, &request->containers) != 0) {
            request->count = 0;
            request->containers = nullptr;
        }
    }
    if (statement) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return trace.result(rc);
}

const bool workersSet = [] {
    wmiSetRequestWorker(kTableSpacesRequest, queryTableSpaces);
    wmiSetRequestWorker(kTableSpaceIdRequest, queryTableSpaceId);
    return true;
}();

}  // namespace
