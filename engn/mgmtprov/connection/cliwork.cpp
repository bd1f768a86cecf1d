// The connection thread's CLI work.
#include "cliwork.h"

#include <algorithm>
#include <cstring>

#include "clirule.h"
#include "kvtsqlcli.h"
#include "statementmask.h"
#include "wmitrace.h"

namespace {

SQLCHAR* chars(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

int16_t disconnectWorker(void* connection, void*, struct sqlca*, wmiErrorRecord*) {
    return SQLDisconnect(connection);
}

int16_t execDirectWorker(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    return wmiExecDirect(static_cast<const char*>(data), connection, ca, err);
}

// Request 8: the data is the statement handle itself.
int16_t fetchWorker(void*, void* data, struct sqlca*, wmiErrorRecord*) { return SQLFetch(data); }

int16_t freeWorker(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    const auto* request = static_cast<const wmiFreeHandleRequest*>(data);
    return request ? SQLFreeHandle(request->type, request->handle) : SQL_INVALID_HANDLE;
}

struct RequestRow {
    wmiRequestWorker worker;
    const char* name;  // the worker's name, also of a row still empty
};

#define KVT_REQUEST(code, worker, name) [code] = {worker, name},
RequestRow kRequests[kRequestCodes] = {
#include "requests.def"
};
#undef KVT_REQUEST

}  // namespace

wmiRequestWorker wmiRequestWorkerOf(int32_t code) {
    return code >= 0 && code < kRequestCodes ? kRequests[code].worker : nullptr;
}

wmiRequestWorker wmiSetRequestWorker(int32_t code, wmiRequestWorker worker) {
    if (code < 0 || code >= kRequestCodes) return nullptr;
    const wmiRequestWorker previous = kRequests[code].worker;
    kRequests[code].worker = worker;
    return previous;
}

const char* wmiRequestWorkerName(int32_t code) {
    return code >= 0 && code < kRequestCodes ? kRequests[code].name : nullptr;
}

wmiOpenOutcome wmiCliOpen(wmiCliHandles& handles, const char* database, const char* user, const char* password,
                          struct sqlca* ca, wmiErrorRecord* err) {
    const SQLRETURN env = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles.environment);
    if (env != SQL_SUCCESS) {
        (void)wmiCliOutcome(env, u"SQLAllocHandle", SQL_HANDLE_ENV, nullptr, nullptr, nullptr);  // traced
        return wmiOpenOutcome::NoEnvironment;
    }
    if (wmiCliOutcome(SQLAllocHandle(SQL_HANDLE_DBC, handles.environment, &handles.connection), u"SQLAllocHandle",
                      SQL_HANDLE_ENV, handles.environment, ca, err) < 0)
        return wmiOpenOutcome::Failed;
    const SQLRETURN connected = SQLConnect(handles.connection, chars(database), SQL_NTS, chars(user), SQL_NTS,
                                           chars(password), SQL_NTS);
    if (wmiCliOutcome(connected, u"SQLConnect", SQL_HANDLE_DBC, handles.connection, ca, err) < 0)
        return wmiOpenOutcome::Failed;
    const SQLRETURN autocommit = SQLSetConnectAttr(handles.connection, SQL_ATTR_AUTOCOMMIT,
                                                   reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_NTS);
    if (wmiCliOutcome(autocommit, u"SQLSetConnectAttr", SQL_HANDLE_DBC, handles.connection, ca, err) < 0)
        return wmiOpenOutcome::Failed;
    return wmiOpenOutcome::Open;
}

void wmiCliFree(wmiCliHandles& handles) {
    if (handles.connection) SQLFreeHandle(SQL_HANDLE_DBC, handles.connection);
    if (handles.environment) SQLFreeHandle(SQL_HANDLE_ENV, handles.environment);
    handles = {};
}

int16_t wmiExecDirect(const char* statement, void* connection, struct sqlca* ca, wmiErrorRecord* err) {
    mgmtprov::wmiTrace trace(0x1BC000FF);
    if (SQLT_WANTS_DATA(mgmtprov::kTraceWord)) {
        const std::string shown = wmiMaskedStatement(statement ? statement : "");
        trace.data(1, shown.size(), shown.data());
    }
    SQLHSTMT handle = SQL_NULL_HSTMT;
    int16_t rc = wmiCliOutcome(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle), u"SQLAllocHandle",
                               SQL_HANDLE_DBC, connection, ca, err);
    if (rc < 0) return trace.result(rc);
    rc = wmiCliOutcome(SQLExecDirect(handle, chars(statement), SQL_NTS), u"SQLExecDirect", SQL_HANDLE_STMT, handle,
                       ca, err);
    if (rc < 0) {
        wmiRecordStatementParameter(err, statement);
        SQLFreeHandle(SQL_HANDLE_STMT, handle);
        return trace.result(rc);
    }
    rc = wmiCliOutcome(SQLFreeHandle(SQL_HANDLE_STMT, handle), u"SQLFreeHandle", SQL_HANDLE_STMT, handle, ca, err);
    if (rc < 0) {
        SQLFreeHandle(SQL_HANDLE_STMT, handle);
        return trace.result(rc);
    }
    return trace.result(int16_t(0));
}

int16_t wmiOpenReader(void* connection, const char* text, const wmiColumnBinding* columns, int count,
                      void** statement, struct sqlca* ca, wmiErrorRecord* err) {
    return wmiOpenReader(connection, text, nullptr, 0, columns, count, statement, ca, err);
}

int16_t wmiOpenReader(void* connection, const char* text, const char* const* parameters, int parameterCount,
                      const wmiColumnBinding* columns, int count, void** statement, struct sqlca* ca,
                      wmiErrorRecord* err) {
    static_assert(sizeof(SQLLEN) == sizeof(int64_t), "the indicator words are SQLLEN");
    *statement = nullptr;
    SQLHSTMT handle = SQL_NULL_HSTMT;
    int16_t rc = wmiCliOutcome(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle), u"SQLAllocHandle",
                               SQL_HANDLE_DBC, connection, ca, err);
    if (rc < 0) return rc;
    auto step = [&](SQLRETURN result, const char16_t* function) {
        return rc = wmiCliOutcome(result, function, SQL_HANDLE_STMT, handle, ca, err);
    };
    if (step(SQLPrepare(handle, chars(text), SQL_NTS), u"SQLPrepare") >= 0) {
        // A null length word: the value is read up to its terminator at the execute.
        for (int i = 0; i < parameterCount && rc >= 0; ++i) {
            const SQLULEN size = std::max<SQLULEN>(1, std::strlen(parameters[i]));
            step(SQLBindParameter(handle, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                                  const_cast<char*>(parameters[i]), 0, nullptr),
                 u"SQLBindParameter");
        }
        for (int i = 0; i < count && rc >= 0; ++i)
            step(SQLBindCol(handle, SQLUSMALLINT(i + 1), columns[i].cType, columns[i].buffer, SQLLEN(columns[i].length),
                            reinterpret_cast<SQLLEN*>(columns[i].indicator)),
                 u"SQLBindCol");
    }
    if (rc >= 0 && step(SQLExecute(handle), u"SQLExecute") < 0) wmiRecordStatementParameter(err, text);
    if (rc >= 0) step(SQLFetch(handle), u"SQLFetch");
    if (rc < 0) {
        SQLFreeHandle(SQL_HANDLE_STMT, handle);
        return rc;
    }
    *statement = handle;
    return rc;
}
