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
// The limit covers all connections of the thread. Nothing is evicted: once eight are listed, a
// further statement runs normally but is freed after use.
constexpr size_t kKeptStatements = 8;
thread_local std::vector<KeptStatement> t_kept;

KeptStatement* keptOf(SQLHSTMT handle) {
    for (KeptStatement& k : t_kept)
        if (k.handle == handle) return &k;
    return nullptr;
}

// Only forgets the entry; freeing the handle is left to the caller.
void dropKept(SQLHSTMT handle) {
    std::erase_if(t_kept, [handle](const KeptStatement& k) { return k.handle == handle; });
}

// Frees the statements kept for a connection (before it goes).
void freeKept(void* connection) {
    // The predicate frees as it selects, busy entries included. It runs once per element, so no
    // handle is freed twice.
    std::erase_if(t_kept, [connection](const KeptStatement& k) {
        if (k.connection != connection) return false;
        SQLFreeHandle(SQL_HANDLE_STMT, k.handle);
        return true;
    });
}

// An idle statement prepared with text on the connection, now busy; null when none.
SQLHSTMT takeKept(void* connection, const char* text) {
    // Busy entries are passed over, so a second reader of the same text gets a statement of its
    // own while the first cursor is open.
    for (KeptStatement& k : t_kept)
        if (!k.busy && k.connection == connection && k.text == text) {
            k.busy = true;
            return k.handle;
        }
    return SQL_NULL_HSTMT;
}

// An open cursor over rows of a block; its address is its handle.
struct BlockCursor {
    void* connection;
    std::shared_ptr<const wmiTextBlock> block;
    // The rows from next up to, but not including, last are still to be read.
    size_t next, last;
    // The block column that the first binding reads; binding i reads column from + i.
    int from;
    std::vector<wmiColumnBinding> columns;

    // Answers as SQLFetch would: past the last row it returns SQL_NO_DATA and leaves the caller's
    // buffers alone. Values are delivered as characters whatever the binding's cType.
    int16_t fetch() {
        if (next >= last) return SQL_NO_DATA;
        int16_t rc = SQL_SUCCESS;
        for (size_t i = 0; i < columns.size(); ++i) {
            const wmiColumnBinding& c = columns[i];
            // Cells lie row by row: with 5 columns, row 2, from 1 and i 0, the index is 2 * 5 + 1
            // = 11.
            const size_t at = next * size_t(block->columns) + size_t(from) + i;
            if (block->nulls[at]) {
                // A null leaves the buffer as it was, so the caller must look at the indicator
                // before the text.
                if (c.indicator) *c.indicator = SQL_NULL_DATA;
                continue;
            }
            const std::string& value = block->cells[at];
            // One byte is kept for the terminator. A 12-character value in a buffer of 10 gives 9
            // characters and the terminator, an indicator of 12 and SQL_SUCCESS_WITH_INFO; a
            // length of 0 writes nothing to the buffer.
            const size_t room = c.length > 0 ? size_t(c.length) - 1 : 0;
            const size_t copied = std::min(value.size(), room);
            if (c.length > 0) {
                std::memcpy(c.buffer, value.data(), copied);
                static_cast<char*>(c.buffer)[copied] = '\0';
            }
            if (copied < value.size()) rc = SQL_SUCCESS_WITH_INFO;
            if (c.indicator) *c.indicator = int64_t(value.size());
        }
        ++next;
        return rc;
    }
};
// Cursors are held by pointer because their addresses serve as handles and must not move when the
// vector grows.
thread_local std::vector<std::unique_ptr<BlockCursor>> t_cursors;
thread_local uint64_t t_openingRequests = 0;

// Compares addresses without following the handle, so a real statement handle can be passed too.
BlockCursor* cursorOf(void* handle) {
    for (const auto& c : t_cursors)
        if (c.get() == handle) return c.get();
    return nullptr;
}

void freeCursors(void* connection) {
    std::erase_if(t_cursors, [connection](const auto& c) { return c->connection == connection; });
}

int16_t disconnectWorker(void* connection, void*, struct sqlca*, wmiErrorRecord*) {
    // SQLDisconnect drops the connection's statements itself, so the kept ones are freed and
    // unlisted first; otherwise t_kept would go on offering dead handles.
    freeKept(connection);
    freeCursors(connection);
    return SQLDisconnect(connection);
}

int16_t execDirectWorker(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    return wmiExecDirect(static_cast<const char*>(data), connection, ca, err);
}

// Request 8: the data is the statement handle itself (or a block cursor's).
int16_t fetchWorker(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    if (BlockCursor* c = cursorOf(data)) return c->fetch();
    return SQLFetch(data);
}

// A kept statement is closed and stays prepared; its bindings, which name
// the caller's record, go with the cursor.
int16_t freeWorker(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    const auto* request = static_cast<const wmiFreeHandleRequest*>(data);
    if (!request) return SQL_INVALID_HANDLE;
    if (request->type == SQL_HANDLE_STMT && cursorOf(request->handle)) {
        std::erase_if(t_cursors, [request](const auto& c) { return c.get() == request->handle; });
        return SQL_SUCCESS;
    }
    KeptStatement* k = request->type == SQL_HANDLE_STMT ? keptOf(request->handle) : nullptr;
    if (!k || !k->busy) return SQLFreeHandle(request->type, request->handle);
    // The statement is offered again only after all three steps: the first ends the cursor, the
    // other two drop the pointers to the caller's column and parameter buffers.
    SQLRETURN rc = SQLFreeStmt(k->handle, SQL_CLOSE);
    if (SQL_SUCCEEDED(rc)) rc = SQLFreeStmt(k->handle, SQL_UNBIND);
    if (SQL_SUCCEEDED(rc)) rc = SQLFreeStmt(k->handle, SQL_RESET_PARAMS);
    if (!SQL_SUCCEEDED(rc)) {
        // dropKept erases the entry k points to, so the free below takes the handle from request.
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
// Each entry of requests.def lands at the index of its code; a code left out has a null worker and
// a null name. The table is not const because wmiSetRequestWorker replaces workers.
RequestRow kRequests[kRequestCodes] = {
#include "requests.def"
};
#undef KVT_REQUEST

}  // namespace

wmiRequestWorker wmiRequestWorkerOf(int32_t code) {
    return code >= 0 && code < kRequestCodes ? kRequests[code].worker : nullptr;
}

// Returns the replaced worker so that the caller can put it back; null can mean an empty row or a
// code out of range. The row's name stays as it was.
wmiRequestWorker wmiSetRequestWorker(int32_t code, wmiRequestWorker worker) {
    if (code < 0 || code >= kRequestCodes) return nullptr;
    const wmiRequestWorker previous = kRequests[code].worker;
    kRequests[code].worker = worker;
    return previous;
}

const char* wmiRequestWorkerName(int32_t code) {
    return code >= 0 && code < kRequestCodes ? kRequests[code].name : nullptr;
}

// On a failure the handles allocated so far stay in handles, for wmiCliFree to release. From the
// connection allocation on, results above 0 such as SQL_SUCCESS_WITH_INFO count as success.
wmiOpenOutcome wmiCliOpen(wmiCliHandles& handles, const char* database, const char* user, const char* password,
                          struct sqlca* ca, wmiErrorRecord* err) {
    const SQLRETURN env = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles.environment);
    // With no environment there is no handle to read a diagnostic from, so ca and err stay
    // unfilled.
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
    // The integer value travels in the pointer argument itself. With autocommit on, each statement
    // is its own transaction.
    const SQLRETURN autocommit = SQLSetConnectAttr(handles.connection, SQL_ATTR_AUTOCOMMIT,
                                                   reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_NTS);
    if (wmiCliOutcome(autocommit, u"SQLSetConnectAttr", SQL_HANDLE_DBC, handles.connection, ca, err) < 0)
        return wmiOpenOutcome::Failed;
    return wmiOpenOutcome::Open;
}

void wmiCliFree(wmiCliHandles& handles) {
    // Children go before parents: statements, then the connection, then the environment. Clearing
    // handles at the end makes a second call do nothing.
    if (handles.connection) freeKept(handles.connection);
    if (handles.connection) freeCursors(handles.connection);
    if (handles.connection) SQLFreeHandle(SQL_HANDLE_DBC, handles.connection);
    if (handles.environment) SQLFreeHandle(SQL_HANDLE_ENV, handles.environment);
    handles = {};
}

int16_t wmiExecDirect(const char* statement, void* connection, struct sqlca* ca, wmiErrorRecord* err) {
    mgmtprov::wmiTrace trace(0x1BC000FF);
    // The trace gets the masked text, not the statement itself, and the copy is made only when
    // trace data is wanted.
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
    // wmiCliOutcome has read the diagnostic by now; freeing the handle before that would lose it.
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
    // Warnings end here as 0: a DELETE that finds no row gives SQL_NO_DATA (100) at the execute,
    // which is traced but not returned.
    return trace.result(int16_t(0));
}

int16_t wmiOpenReader(void* connection, const char* text, const wmiColumnBinding* columns, int count,
                      void** statement, struct sqlca* ca, wmiErrorRecord* err) {
    return wmiOpenReader(connection, text, nullptr, 0, columns, count, statement, ca, err);
}

namespace {

// Answers with the result of the first fetch. When that is not negative, SQL_NO_DATA included, the
// statement is open and the caller must free it; otherwise the handle is already freed and the
// caller gets null.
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
    // Each step overwrites rc, so an earlier warning does not reach the caller, while a negative
    // value stops the steps after it.
    auto step = [&](SQLRETURN result, const char16_t* function) {
        return rc = wmiCliOutcome(result, function, SQL_HANDLE_STMT, handle, ca, err);
    };
    if (prepared || step(SQLPrepare(handle, chars(text), SQL_NTS), u"SQLPrepare") >= 0) {
        // Listed as busy at once, since the caller's cursor is about to open on it. A statement
        // taken from the list is already there.
        if (!prepared && keep && t_kept.size() < kKeptStatements) t_kept.push_back({connection, text, handle, true});
        // A null length word: the value is read up to its terminator at the execute.
        for (int i = 0; i < parameterCount && rc >= 0; ++i) {
            // A VARCHAR size of 0 is not valid, so an empty parameter is bound with size 1.
            // Binding stores only the pointer, so the text must stay in place until the execute.
            const SQLULEN size = std::max<SQLULEN>(1, std::strlen(parameters[i]));
            step(SQLBindParameter(handle, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                                  const_cast<char*>(parameters[i]), 0, nullptr),
                 u"SQLBindParameter");
        }
        // The CLI counts columns from 1. Later fetches write to the same buffers and indicators,
        // so these must outlive the cursor.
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

// The free request closes this reader's statement but leaves it prepared for reuse, provided it
// got a place on the list.
int16_t wmiOpenKeptReader(void* connection, const char* text, const char* const* parameters, int parameterCount,
                          const wmiColumnBinding* columns, int count, void** statement, struct sqlca* ca,
                          wmiErrorRecord* err) {
    return openReader(connection, text, parameters, parameterCount, columns, count, statement, ca, err, true);
}

// All or nothing: when a CLI call fails or a value is too wide, block comes back empty and the
// answer is false, with no sqlca filled.
bool wmiReadTextBlock(void* connection, const char* text, int columns, size_t width, wmiTextBlock& block) {
    block = {};
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle))) return false;
    // One buffer more than the widest value: a longer one shows in its indicator.
    std::vector<char> buffers(size_t(columns) * (width + 1));
    std::vector<SQLLEN> indicators(static_cast<size_t>(columns));
    bool ok = SQL_SUCCEEDED(SQLExecDirect(handle, chars(text), SQL_NTS));
    // Column i writes at i * (width + 1): with width 20, column 2 starts at 42. The next fetch
    // overwrites the buffers, so each row is copied out first.
    for (int i = 0; ok && i < columns; ++i)
        ok = SQL_SUCCEEDED(SQLBindCol(handle, SQLUSMALLINT(i + 1), SQL_C_CHAR, &buffers[size_t(i) * (width + 1)],
                                      SQLLEN(width + 1), &indicators[size_t(i)]));
    block.columns = columns;
    for (SQLRETURN rc = ok ? SQLFetch(handle) : SQLRETURN(SQL_ERROR); ok && rc != SQL_NO_DATA; rc = SQLFetch(handle)) {
        ok = SQL_SUCCEEDED(rc);
        for (int i = 0; ok && i < columns; ++i) {
            const SQLLEN n = indicators[size_t(i)];
            // A value wider than width fails the whole read instead of being stored cut: with
            // width 20, an indicator of 25 gives false.
            ok = n == SQL_NULL_DATA || (n >= 0 && size_t(n) <= width);
            block.nulls.push_back(n == SQL_NULL_DATA);
            block.cells.emplace_back(n == SQL_NULL_DATA ? 0 : size_t(n), '\0');
            if (ok && n > 0) std::memcpy(block.cells.back().data(), &buffers[size_t(i) * (width + 1)], size_t(n));
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    if (!ok) block = {};
    return ok;
}

int16_t wmiOpenBlockCursor(void* connection, std::shared_ptr<const wmiTextBlock> block, size_t first, size_t last,
                           int from, const wmiColumnBinding* columns, int count, void** statement) {
    *statement = nullptr;
    // The bindings must fit the block: with 5 columns, from 2 allows a count of up to 3. An empty
    // range (first equal to last) is accepted and opens a cursor that answers SQL_NO_DATA.
    if (!block || from < 0 || count < 0 || from + count > block->columns || first > last || last > block->rows())
        return SQL_ERROR;
    // The cursor shares ownership of the block and copies the bindings, but the buffers they name
    // stay the caller's.
    auto cursor = std::make_unique<BlockCursor>(
        BlockCursor{connection, std::move(block), first, last, from, std::vector(columns, columns + count)});
    // The first row is fetched at once, as in openReader, so both kinds of reader answer alike.
    const int16_t rc = cursor->fetch();
    *statement = cursor.get();
    // Moving the unique_ptr leaves the cursor where it is, so the handle just given out stays
    // valid.
    t_cursors.push_back(std::move(cursor));
    return rc;
}

uint64_t wmiOpeningRequests() { return t_openingRequests; }

void wmiCountRequest(int32_t code) {
    // Fetches (request 8) and request 9 are left out; the count is the calling thread's own.
    if (code != 8 && code != 9) ++t_openingRequests;
}
