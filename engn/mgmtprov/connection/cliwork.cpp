// The connection thread's CLI work.
#include "cliwork.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "clirule.h"
#include "kvtsqlcli.h"
#include "statementmask.h"
#include "wmitrace.h"

namespace {

SQLCHAR* chars(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// A reader's statement kept prepared for the next request of its text on
// its connection. Readers run on the thread that owns the connection (the
// connection thread, or a test's), so the list is the thread's own.
struct KeptStatement {
    void* connection;
    std::string text;
    SQLHSTMT handle;
    bool busy;  // a caller's cursor is open on it
};
constexpr size_t kKeptStatements = 8;
thread_local std::vector<KeptStatement> t_kept;

KeptStatement* keptOf(SQLHSTMT handle) {
    for (KeptStatement& k : t_kept)
        if (k.handle == handle) return &k;
    return nullptr;
}

void dropKept(SQLHSTMT handle) {
    std::erase_if(t_kept, [handle](const KeptStatement& k) { return k.handle == handle; });
}

// Frees the statements kept for a connection (before it goes).
void freeKept(void* connection) {
    std::erase_if(t_kept, [connection](const KeptStatement& k) {
        if (k.connection != connection) return false;
        SQLFreeHandle(SQL_HANDLE_STMT, k.handle);
        return true;
    });
}

// An idle statement prepared with text on the connection, now busy; null when none.
SQLHSTMT takeKept(void* connection, const char* text) {
    for (KeptStatement& k : t_kept)
        if (!k.busy && k.connection == connection && k.text == text) {
            k.busy = true;
            return k.handle;
        }
    return SQL_NULL_HSTMT;
}

int16_t disconnectWorker(void* connection, void*, struct sqlca*, wmiErrorRecord*) {
    freeKept(connection);
    return SQLDisconnect(connection);
}

int16_t execDirectWorker(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    return wmiExecDirect(static_cast<const char*>(data), connection, ca, err);
}

// Request 8: the data is the statement handle itself.
int16_t fetchWorker(void*, void* data, struct sqlca*, wmiErrorRecord*) { return SQLFetch(data); }

// A kept statement is closed and stays prepared; its bindings, which name
// the caller's record, go with the cursor.
int16_t freeWorker(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    const auto* request = static_cast<const wmiFreeHandleRequest*>(data);
    if (!request) return SQL_INVALID_HANDLE;
    KeptStatement* k = request->type == SQL_HANDLE_STMT ? keptOf(request->handle) : nullptr;
    if (!k || !k->busy) return SQLFreeHandle(request->type, request->handle);
    SQLRETURN rc = SQLFreeStmt(k->handle, SQL_CLOSE);
    if (SQL_SUCCEEDED(rc)) rc = SQLFreeStmt(k->handle, SQL_UNBIND);
    if (SQL_SUCCEEDED(rc)) rc = SQLFreeStmt(k->handle, SQL_RESET_PARAMS);
    if (!SQL_SUCCEEDED(rc)) {
        dropKept(k->handle);
        return SQLFreeHandle(SQL_HANDLE_STMT, request->handle);
    }
    k->busy = false;
    return SQL_SUCCESS;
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
    if (handles.connection) freeKept(handles.connection);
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

namespace {

int16_t openReader(void* connection, const char* text, const char* const* parameters, int parameterCount,
                   const wmiColumnBinding* columns, int count, void** statement, struct sqlca* ca,
                   wmiErrorRecord* err, bool keep) {
    static_assert(sizeof(SQLLEN) == sizeof(int64_t), "the indicator words are SQLLEN");
    *statement = nullptr;
    SQLHSTMT handle = keep ? takeKept(connection, text) : SQL_NULL_HSTMT;
    const bool prepared = handle != SQL_NULL_HSTMT;
    int16_t rc = 0;
    if (!prepared) {
        rc = wmiCliOutcome(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle), u"SQLAllocHandle", SQL_HANDLE_DBC,
                           connection, ca, err);
        if (rc < 0) return rc;
    }
    auto step = [&](SQLRETURN result, const char16_t* function) {
        return rc = wmiCliOutcome(result, function, SQL_HANDLE_STMT, handle, ca, err);
    };
    if (prepared || step(SQLPrepare(handle, chars(text), SQL_NTS), u"SQLPrepare") >= 0) {
        if (!prepared && keep && t_kept.size() < kKeptStatements) t_kept.push_back({connection, text, handle, true});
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
        dropKept(handle);  // a statement that failed is not offered again
        SQLFreeHandle(SQL_HANDLE_STMT, handle);
        return rc;
    }
    *statement = handle;
    return rc;
}

}  // namespace

int16_t wmiOpenReader(void* connection, const char* text, const char* const* parameters, int parameterCount,
                      const wmiColumnBinding* columns, int count, void** statement, struct sqlca* ca,
                      wmiErrorRecord* err) {
    return openReader(connection, text, parameters, parameterCount, columns, count, statement, ca, err, false);
}

int16_t wmiOpenKeptReader(void* connection, const char* text, const char* const* parameters, int parameterCount,
                          const wmiColumnBinding* columns, int count, void** statement, struct sqlca* ca,
                          wmiErrorRecord* err) {
    return openReader(connection, text, parameters, parameterCount, columns, count, statement, ca, err, true);
}
