#include "ZQOdbcCursor.h"

#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "ZQOdbcConnect.h"
#include "ZQabsMutexSemaphore.h"
#include "nodata.h"
#include "odbcdiagnostics.h"
#include "trace.h"
#include "zqcodes.h"

std::atomic<std::uint32_t> ZQOdbcCursor::executeCount{0};

namespace {

constexpr int kNativeDatabaseWarning = 437;

bool isNoDataState(const ZQRC& rc) { return rc.GetSQLState() == ZQSTRING("02000"); }

}  // namespace

ZQOdbcCursor::~ZQOdbcCursor() {
    if (state != None) (void)letGo(true);  // a destructor cannot report
    if (knownTo_) knownTo_->forget(this);
}

ZQRC ZQOdbcCursor::testConnect() const {
    if (connection) return ZQRC();
    return odbcFailure(zqcode::kOdbcNoConnection, "ZQOdbcCursor::testConnect");
}

ZQSTRING ZQOdbcCursor::stateChar() const {
    switch (state) {
        case None: return "None";
        case Allocated: return "allocated";
        case Prepared: return "prepared";
        case Open: return "open";
        default: return "???";
    }
}

// Allocates the statement handle under the connection's statement lock.
ZQRC ZQOdbcCursor::allocate(const char* method, const char* allocMethod,
                            const ZQSTRING& statement) {
    const ZQSTRING comment = ZQSTRING(method) + " - SQLAllocStmt";
    ZQRC rc = connection->statementLock_->Acquire();
    if (rc != 0) return rc.AddComment(comment);
    lastReturnCode = SQLAllocHandle(SQL_HANDLE_STMT, connection->hdbc_, &hstmt);
    rc = connection->statementLock_->Release();
    if (!SQL_SUCCEEDED(lastReturnCode)) {
        hstmt = SQL_NULL_HSTMT;
        if (rc != 0) return rc.AddComment(comment);
        return getRetcode(allocMethod, zqcode::kOdbcStatementHandle, nullptr, statement, {});
    }
    // Known to the connection before the lock's result counts, so that the
    // handle is never lost.
    makeKnown();
    state = Allocated;
    if (rc != 0) return rc.AddComment(comment);
    return ZQRC();
}

ZQRC ZQOdbcCursor::obtain(const char* method, const char* allocMethod, const ZQSTRING& statement,
                          bool rowSets) {
    // A change of rows that opens a unit of work (its transaction begins at
    // this first write) is one the driver sends with its values in the text:
    // then the BEGIN goes with it in one message and no savepoint of the
    // driver's comes between them (SqlDialect::rowChangeInTextAttribute). A
    // later change of the unit stays prepared on the server: its savepoint
    // is a round trip either way, and the server plans it once.
    // (A statement of the other kind from the cache is not taken, so that
    // the kind asked for here is the statement's also after the take.)
    kind_.inText = !rowSets && connection->beginsTransactionsAtFirstWrite() &&
                   !connection->transactionOpen() &&
                   connection->dialect().rowChangeInTextAttribute() != 0 && isRowChange(statement);
    // The cache's copy of the text becomes the cursor's.
    const SQLHSTMT cached =
        rowSets ? SQL_NULL_HSTMT : connection->takeStatement(*this, statement, kind_.inText);
    rowSets_ = rowSets;
    if (cached == SQL_NULL_HSTMT) return allocate(method, allocMethod, statement);
    hstmt = cached;
    bindings_.handOver();
    makeKnown();
    state = Prepared;
    return ZQRC();
}

// SQLPrepare. A single-row prepare traces the statement and takes a warning
// of the database for success; a row-set prepare does neither.
ZQRC ZQOdbcCursor::prepareText(const char* method, const ZQSTRING& statement, bool rowSets) {
    const RWCString sql = statement.toAscii();
    const bool traced = !rowSets && getDebugBasert() > 3;
    if (traced)
        traceDetail(kBasertTs, "\tZQOdbcCursor::prepare - input string after toAscii; tid= ", sql);
    const int inText = kind_.inText && !rowSets ? connection->dialect().rowChangeInTextAttribute() : 0;
    SQLINTEGER onServer = 1;
    const SQLHDBC dbc = connection->handle();
    if (inText != 0) {
        SQLGetConnectAttr(dbc, inText, &onServer, 0, nullptr);
        SQLSetConnectAttr(dbc, inText, reinterpret_cast<SQLPOINTER>(SQLLEN{0}), 0);
    }
    lastReturnCode = SQLPrepare(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                SQL_NTS);
    if (inText != 0)
        SQLSetConnectAttr(dbc, inText, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(onServer)), 0);
    if (traced) {
        traceDetail(kBasertTs, "\tZQOdbcCursor::prepare - input string after PREPARE; tid= ", sql);
        char handle[32];
        std::snprintf(handle, sizeof handle, "%p", static_cast<void*>(hstmt));
        traceDetail(kBasertTs, "\tZQOdbcCursor::prepare - sqlhstmt= ", handle);
    }
    if (lastReturnCode != SQL_SUCCESS) {
        ZQRC rc = getRetcode(method, zqcode::kOdbcPrepare, statement, {});
        const bool warningOnly = !rowSets && lastReturnCode == SQL_SUCCESS_WITH_INFO &&
                                 rc.GetSecondaryCode() == kNativeDatabaseWarning;
        if (rc != 0 && !warningOnly) return rc;
    }
    prepared_ = statement;
    kind_ = {.changesRows = isSearchedChange(statement),
             .plainQuery = isPlainQuery(statement),
             .inText = inText != 0};
    state = Prepared;
    return ZQRC();
}

// The steps that prepare and prepareArray share: give up a statement of
// another text, take one of this text (from the connection's cache, else a
// new handle), close an open result. The cursor ends Allocated when the
// statement must be prepared, Prepared when it holds it already. False with
// the failure in rc otherwise. (This runs once per execution of every
// repeated statement: no record is made on the way unless something fails.)
bool ZQOdbcCursor::ready(const char* method, const char* allocMethod, const ZQSTRING& statement,
                         bool rowSets, ZQRC& rc) {
    if (!connection) {
        rc = testConnect().AddComment("From " + ZQSTRING(method) + " - stmt=" + statement);
        return false;
    }
    if (state >= Prepared && !StatementCache::sameText(statement, prepared_))
        if (ZQRC freed = free(); freed != 0) {
            rc = freed;
            return false;
        }
    if (state == None)
        if (ZQRC obtained = obtain(method, allocMethod, statement, rowSets); obtained != 0) {
            rc = obtained;
            return false;
        }
    if (state == Open) {
        lastReturnCode = SQLFreeStmt(hstmt, SQL_CLOSE);
        if (lastReturnCode != SQL_SUCCESS) {
            rc = getRetcode(method, zqcode::kOdbcStatementClose, {}, {});
            return false;
        }
        state = Prepared;
    }
    return true;
}

ZQRC ZQOdbcCursor::prepare(const ZQSTRING& statement) {
    static constexpr const char* kMethod = "ZQOdbcCursor::prepare";
    ZQRC rc;
    if (ready(kMethod, "ZQOdbcConnect::prepare", statement, false, rc) && state == Allocated)
        rc = prepareText(kMethod, statement, false);
    return rc;
}

ZQRC ZQOdbcCursor::prepareArray(const ZQSTRING& statement, unsigned long rowSetSize,
                                unsigned long bindType) {
    static constexpr const char* kMethod = "ZQOdbcCursor::prepareArray";
    ZQRC rc;
    if (!ready(kMethod, "ZQOdbcConnect::prepareArray", statement, true, rc) || state != Allocated)
        return rc;
    lastReturnCode = SQLSetStmtAttr(hstmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                    reinterpret_cast<SQLPOINTER>(rowSetSize), 0);
    if (lastReturnCode == SQL_SUCCESS)
        lastReturnCode = SQLSetStmtAttr(hstmt, SQL_ATTR_ROW_BIND_TYPE,
                                        reinterpret_cast<SQLPOINTER>(bindType), 0);
    if (lastReturnCode != SQL_SUCCESS)
        return getRetcode("ZQOdbcConnect::prepareArray", zqcode::kOdbcRowSet, statement, {});
    return prepareText(kMethod, statement, true);
}

ZQRC ZQOdbcCursor::bindParameter(unsigned int number, int parameterType, int cType, int sqlType,
                                 SQLULEN columnSize, int decimalDigits, void* value,
                                 SQLLEN bufferLength, SQLLEN* lengthOrIndicator) {
    if (state == None) return odbcFailure(zqcode::kOdbcNoStatement, "ZQOdbcCursor::bindParameter");
    const StatementBindings::Parameter p{
        static_cast<SQLSMALLINT>(parameterType), static_cast<SQLSMALLINT>(cType),
        static_cast<SQLSMALLINT>(sqlType),       columnSize,
        static_cast<SQLSMALLINT>(decimalDigits), value,
        bufferLength,                            lengthOrIndicator};
    if (bindings_.holds(number, p)) return ZQRC();
    lastReturnCode = SQLBindParameter(hstmt, static_cast<SQLUSMALLINT>(number), p.parameterType,
                                      p.cType, p.sqlType, columnSize, p.decimalDigits, value,
                                      bufferLength, lengthOrIndicator);
    if (lastReturnCode == SQL_SUCCESS) bindings_.record(number, p);
    return bound("ZQOdbcCursor::bindParameter", zqcode::kOdbcBindParameter, number,
                 parameterType);
}

ZQRC ZQOdbcCursor::bindCol(unsigned int number, int cType, void* buffer, SQLLEN bufferLength,
                           SQLLEN* lengthOrIndicator) {
    if (state == None) return odbcFailure(zqcode::kOdbcNoStatement, "ZQOdbcCursor::bindCol");
    const StatementBindings::Column c{static_cast<SQLSMALLINT>(cType), buffer, bufferLength,
                                      lengthOrIndicator};
    if (bindings_.holds(number, c)) return ZQRC();
    const StatementBindings::Column d = bindings_.driverSide(number, c);
    lastReturnCode = SQLBindCol(hstmt, static_cast<SQLUSMALLINT>(number), d.cType, d.buffer,
                                d.bufferLength, d.lengthOrIndicator);
    if (lastReturnCode == SQL_SUCCESS) bindings_.record(number, c, d);
    return bound("ZQOdbcCursor::bindCol", zqcode::kOdbcBindColumn, number, cType);
}

ZQRC ZQOdbcCursor::bindCharsCopy(unsigned int number, const char* text, SQLULEN size) {
    if (state == None) return odbcFailure(zqcode::kOdbcNoStatement, "ZQOdbcCursor::bindParameter");
    char* copy = bindings_.parameterBuffer(number, size + 1);
    std::strncpy(copy, text, size);  // fills the rest with zeros
    copy[size] = '\0';
    // No indicator: the driver reads the buffer up to its terminator.
    return bindParameter(number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, size, 0, copy,
                         static_cast<SQLLEN>(size), nullptr);
}

ZQRC ZQOdbcCursor::bound(const char* method, unsigned code, unsigned number, int kind) {
    if (lastReturnCode == SQL_SUCCESS) return ZQRC();
    bindings_.lose();
    return getRetcode(method, code, ZQSTRING::number(number), ZQSTRING::number(kind));
}

SQLRETURN ZQOdbcCursor::executeCounted(ZQRC& opened) {
    // The connection's transaction first, for a statement that needs one.
    if (opened = connection->beforeStatement(kind_.plainQuery, prepared_); opened != 0) {
        lastReturnCode = SQL_ERROR;
        return lastReturnCode;
    }
    lastReturnCode = bindings_.settle(hstmt);
    if (lastReturnCode != SQL_SUCCESS) return lastReturnCode;
    executeCount.fetch_add(1, std::memory_order_relaxed);
    lastReturnCode = noDataFromRowCount(hstmt, SQLExecute(hstmt), kind_.changesRows);
    state = Open;
    return lastReturnCode;
}

ZQRC ZQOdbcCursor::run(const char* method, bool ignoreNoData) {
    ZQRC opened;
    const SQLRETURN rc = executeCounted(opened);
    if (opened != 0) return opened.AddComment(method);
    if (rc == SQL_SUCCESS || (ignoreNoData && rc == SQL_NO_DATA)) return ZQRC();
    ZQRC result = getRetcode(method, zqcode::kOdbcExecute, {}, {});
    if (ignoreNoData && rc == SQL_SUCCESS_WITH_INFO && isNoDataState(result)) return ZQRC();
    return result;
}

ZQRC ZQOdbcCursor::execute() { return run("ZQOdbcCursor::execute", false); }
ZQRC ZQOdbcCursor::executeIgnoreNDF() { return run("ZQOdbcCursor::executeIgnoreNDF", true); }

// Reads the diagnostics of a warning into rc; true (rc back to success) when
// they only say "no data".
bool ZQOdbcCursor::warningIsNoData(ZQRC& rc, int code, const char* method) {
    rc = getRetcode(method, static_cast<unsigned>(code), {}, {});
    if (!isNoDataState(rc)) return false;
    rc = ZQRC();
    return true;
}

int ZQOdbcCursor::fetch(ZQRC& rc) {
    static constexpr const char* kMethod = "ZQOdbcCursor::fetch";
    if (ZQRC opened; state == Prepared && executeCounted(opened) != SQL_SUCCESS) {
        rc = opened != 0 ? opened.AddComment(kMethod) : getRetcode(kMethod, zqcode::kOdbcExecute, {}, {});
        if (rc != 0) return 0;
    }
    if (lastReturnCode == SQL_NO_DATA) return rc;  // the end was reached before
    if (lastReturnCode == SQL_SUCCESS_WITH_INFO && warningIsNoData(rc, zqcode::kOdbcFetch, kMethod))
        return 0;
    lastReturnCode = SQLFetch(hstmt);
    switch (lastReturnCode) {
        case SQL_NO_DATA: return rc;
        case SQL_SUCCESS: bindings_.fill(); return 1;
        case SQL_SUCCESS_WITH_INFO:
            if (warningIsNoData(rc, zqcode::kOdbcFetch, kMethod)) return 0;
            bindings_.fill();
            return rc == 0 ? 1 : static_cast<int>(rc);  // the row is there
        default:
            rc = getRetcode(kMethod, zqcode::kOdbcFetch, {}, {});
            return 0;
    }
}

int ZQOdbcCursor::fetchArray(ZQRC& rc, unsigned long rowSetSize, unsigned long& rowsFetched) {
    static constexpr const char* kMethod = "ZQOdbcCursor::fetchArray";
    if (ZQRC opened; state == Prepared && executeCounted(opened) != SQL_SUCCESS) {
        rc = opened != 0 ? opened.AddComment(kMethod) : getRetcode(kMethod, zqcode::kOdbcExecute, {}, {});
        if (rc != 0) return 0;
    }
    if (lastReturnCode == SQL_NO_DATA) {
        lastReturnCode = SQL_SUCCESS;
        rc = ZQRC();
        return 0;
    }
    if (lastReturnCode == SQL_SUCCESS_WITH_INFO &&
        warningIsNoData(rc, zqcode::kOdbcFetchBlock, kMethod))
        return 0;
    std::vector<SQLUSMALLINT> rowStatus(rowSetSize ? rowSetSize : 1);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(hstmt, SQL_ATTR_ROW_STATUS_PTR, rowStatus.data(), 0);
    SQLSetStmtAttr(hstmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    lastReturnCode = SQLFetchScroll(hstmt, SQL_FETCH_NEXT, 0);
    // The status array is gone when this call returns: the driver must not keep it.
    SQLSetStmtAttr(hstmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(hstmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    rowsFetched = fetched;
    switch (lastReturnCode) {
        case SQL_SUCCESS: bindings_.fill(); return 1;
        case SQL_NO_DATA:
            lastReturnCode = SQL_SUCCESS;
            rc = ZQRC();
            return 0;
        case SQL_SUCCESS_WITH_INFO:
            warningIsNoData(rc, zqcode::kOdbcFetchBlock, kMethod);
            return 0;
        default:
            rc = getRetcode(kMethod, zqcode::kOdbcFetchBlock, {}, {});
            return 0;
    }
}

bool ZQOdbcCursor::reusable() const {
    return !rowSets_ && (state == Prepared || state == Open);
}

ZQRC ZQOdbcCursor::free() { return letGo(false); }

ZQRC ZQOdbcCursor::letGo(bool leaving) {
    if (state == None) return ZQRC();
    if (reusable()) return giveBack(leaving);
    return drop();
}

ZQRC ZQOdbcCursor::giveBack(bool leaving) {
    // The statement keeps its bindings for the next cursor of this text,
    // unless what it holds is not known.
    if (state == Open) SQLFreeStmt(hstmt, SQL_CLOSE);
    if (bindings_.unknown()) {
        SQLFreeStmt(hstmt, SQL_RESET_PARAMS);
        SQLFreeStmt(hstmt, SQL_UNBIND);
        bindings_ = {};
    }
    const SQLHSTMT handle = hstmt;
    ZQSTRING text = std::move(prepared_);
    StatementBindings bindings = std::move(bindings_);
    const StatementKind kind = kind_;
    detach();
    ZQOdbcCursor* forgotten = leaving && knownTo_ == connection ? this : nullptr;
    ZQRC rc = connection->keepStatement(handle, std::move(text), std::move(bindings), kind, forgotten);
    if (rc != 0) rc.AddComment("ZQOdbcCursor::free");
    return rc;
}

ZQRC ZQOdbcCursor::drop() {
    // Dropped under the statement lock; without it the cursor keeps its statement.
    ZQRC rc = connection->statementLock_->Acquire();
    if (rc == 0) {
        lastReturnCode = SQLFreeHandle(SQL_HANDLE_STMT, hstmt);  // a failing drop is not reported
        detach();
        rc = connection->statementLock_->Release();
    }
    if (rc != 0) rc.AddComment("ZQOdbcCursor::free");
    return rc;
}

void ZQOdbcCursor::detach() {
    hstmt = SQL_NULL_HSTMT;
    state = None;
    prepared_.clear();
    bindings_ = {};
    kind_ = {};
    rowSets_ = false;
}

void ZQOdbcCursor::makeKnown() {
    if (knownTo_ == connection) return;
    if (knownTo_) knownTo_->forget(this);  // the caller gave it another connection
    connection->know(this);
    knownTo_ = connection;
}

ZQRC ZQOdbcCursor::getRetcode(const ZQSTRING& method, unsigned code, const ZQSTRING& token1,
                              const ZQSTRING& token2) const {
    return getRetcode(method, code, hstmt, token1, token2);
}

ZQRC ZQOdbcCursor::getRetcode(const ZQSTRING& method, unsigned code, void* statement,
                              const ZQSTRING& token1, const ZQSTRING& token2) const {
    return odbcDiagnostics(lastReturnCode, connection ? connection->hdbc_ : SQL_NULL_HDBC,
                           static_cast<SQLHSTMT>(statement), method, static_cast<int>(code),
                           token1, token2);
}
