/*
 * Carries one ODBC connection from its handle through the session and its transactions to the
 * disconnect. state_ rises from Nothing through HandleAllocated and Connected to
 * StatementAllocated, and disconnect walks the same steps down. The connection's own SQL runs on
 * hstmt_ through executeStmt, while cursors take prepared statements from the cache and give them
 * back under statementsMutex_. ODBC calls leave their code in lastRc_, from which getRetcode
 * builds the error record, so it must be called before another call overwrites that code.
 */
#include "ZQOdbcConnect.h"

#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "ZQOdbc.h"
#include "ZQabsFactory.h"
#include "ZQabsMutexSemaphore.h"
#include "odbcdiagnostics.h"
#include "schemaaccess.h"
#include "sqlerrors.h"
#include "nodata.h"
#include "tracelevels.h"
#include "zqcodes.h"

namespace {

// ODBC declares its input strings as non-const. The pointer belongs to s, so s must outlive the
// call it is passed to; callers keep the converted string in a local variable.
SQLCHAR* text(const RWCString& s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

ZQabsMutexSemaphore* newLock() {
    return ZQabsFactory::Instance()->CreateMutexSemaphore(ZQSTRING());
}

// Shared by all connections, so no two sessions of the process get the same number. The first
// session gets 1; a disconnected connection has session_ 0.
std::atomic<std::uint64_t> lastSession{0};

}  // namespace

std::atomic<std::uint32_t> ZQOdbcConnect::executeDirectCount{0};
std::atomic<ZQOdbcConnect::WriteWatch> ZQOdbcConnect::writeWatch_{nullptr};

ZQOdbcConnect::ZQOdbcConnect() {
    for (int i = 0; i < kCursors; ++i) {
        cursors[i].connection = this;
        cursorLocks_[i] = newLock();
    }
    statementLock_ = newLock();
}

ZQOdbcConnect::~ZQOdbcConnect() {
    // disconnect returns at its first error with state_ telling how far it came, and abandon goes
    // on from there without reporting.
    if (state_ != Nothing && disconnect() != 0) abandon();
    // No cursor may reach this connection, or its locks, any more.
    for (ZQOdbcCursor* c : known_) {
        c->knownTo_ = nullptr;
        if (c->connection == this) c->connection = nullptr;
    }
    for (ZQabsMutexSemaphore* lock : cursorLocks_) delete lock;
    delete statementLock_;
}

// What a disconnect that failed part-way left: every statement, freed
// without the locks, the session, whose open work is rolled back as ending
// a session does, and the handle. Nothing can be reported any more.
void ZQOdbcConnect::abandon() {
    // The statements go first, then the session, then the handle. The tests rely on the order of
    // the states: if disconnect failed after freeing hstmt_, state_ is Connected, so the second
    // free is skipped but the rollback, the disconnect and the handle's release still run.
    for (SQLHSTMT h : takeStatements()) SQLFreeHandle(SQL_HANDLE_STMT, h);
    if (state_ == StatementAllocated) SQLFreeHandle(SQL_HANDLE_STMT, hstmt_);
    if (state_ >= Connected) {
        noteRollback();
        SQLEndTran(SQL_HANDLE_DBC, hdbc_, SQL_ROLLBACK);
        SQLDisconnect(hdbc_);
        for (int fd : claimFiles_) close(fd);
    }
    if (state_ >= HandleAllocated) SQLFreeHandle(SQL_HANDLE_DBC, hdbc_);
    state_ = Nothing;
}

ZQRC ZQOdbcConnect::allocateHandle(const char* method, const ZQSTRING& database,
                                   const ZQSTRING& userId) {
    // A failed connect leaves state_ at HandleAllocated, so the next attempt reuses hdbc_ instead
    // of allocating a second handle.
    if (state_ != Nothing) return ZQRC();
    SQLHENV environment = SQL_NULL_HENV;
    if (ZQRC rc = ZQOdbc::getEnv()->environment(environment); rc != 0) return rc;
    lastRc_ = SQLAllocHandle(SQL_HANDLE_DBC, environment, &hdbc_);
    if (!SQL_SUCCEEDED(lastRc_))
        return odbcFailure(zqcode::kOdbcConnectionRequest, method, database, userId);
    state_ = HandleAllocated;
    return ZQRC();
}

ZQRC ZQOdbcConnect::connect(const ZQSTRING& database, const ZQSTRING& userId,
                            const ZQSTRING& password, int noUser) {
    if (ZQRC rc = allocateHandle("ZQOdbcConnect::connect", database, userId); rc != 0) return rc;
    const RWCString dsn = database.toAscii();
    const RWCString uid = noUser ? RWCString() : userId.toAscii();
    const RWCString pwd = noUser ? RWCString() : password.toAscii();
    lastRc_ = SQLConnect(hdbc_, text(dsn), SQL_NTS, text(uid), SQL_NTS, text(pwd), SQL_NTS);
    // The CLI's return code decides: a warning on a made connection is no
    // failure, and a failure without any diagnostic is no success.
    if (!SQL_SUCCEEDED(lastRc_)) return connectFailure(database, userId);
    return connected(database);
}

ZQRC ZQOdbcConnect::driverConnect(const ZQSTRING& connectString, const ZQSTRING& dataSource) {
    if (ZQRC rc = allocateHandle("ZQOdbcConnect::driverConnect", dataSource, {}); rc != 0) return rc;
    // A copy, because the driver manager takes a non-const buffer. The length passed with it
    // counts UTF-16 units, not bytes.
    std::u16string text(connectString);
    SQLSMALLINT length = 0;
    lastRc_ = SQLDriverConnectW(hdbc_, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                                static_cast<SQLSMALLINT>(text.size()), nullptr, 0, &length,
                                SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(lastRc_)) return connectFailure(dataSource, {});
    return connected(dataSource);
}

ZQRC ZQOdbcConnect::connected(const ZQSTRING& database) {
    // Set before startSession, so that when the session's set-up fails, disconnect still knows
    // that there is a session to end.
    state_ = Connected;
    session_ = lastSession.fetch_add(1, std::memory_order_relaxed) + 1;
    dataSource_ = database;
    return startSession(database);
}

ZQRC ZQOdbcConnect::connectFailure(const ZQSTRING& database, const ZQSTRING& userId) {
    ZQRC rc = odbcFailure(zqcode::kOdbcConnect, "ZQOdbc::connect", database, userId);
    // The fallback code is set first and stays when the driver offers no diagnostic; otherwise
    // applyDiagnostic works on the record with what the driver reported.
    rc.SetSecondaryCode(kSqlNoNativeCode);
    OdbcDiagnostic d;
    if (firstDiagnostic(SQL_HANDLE_DBC, hdbc_, d)) applyDiagnostic(rc, zqcode::kOdbcConnect, d);
    return rc;
}

// The own statement, the back end's dialect and its session settings.
ZQRC ZQOdbcConnect::startSession(const ZQSTRING& database) {
    lastRc_ = SQLAllocHandle(SQL_HANDLE_STMT, hdbc_, &hstmt_);
    if (!SQL_SUCCEEDED(lastRc_))
        return getRetcode("ZQOdbcConnect::connect", zqcode::kOdbcStatementHandle, nullptr, database,
                          {});
    // From here on disconnect frees hstmt_ too, also when reading the back end's name or one of
    // the settings below fails.
    state_ = StatementAllocated;
    ZQRC rc;
    dialect_ = SqlDialect::forDbms(getDBType(rc));
    if (rc != 0) return rc.AddComment("ZQOdbcConnect::connect");
    for (const ZQSTRING& setting : dialect_->sessionStatements()) {
        rc = executeStmt(setting, 0);
        if (rc != 0) return rc.AddComment("ZQOdbcConnect::connect");
    }
    return ZQRC();
}

ZQRC ZQOdbcConnect::setStatementTimeout(unsigned ms) {
    const ZQSTRING statement = dialect().statementTimeout(ms);
    if (!statement.empty()) return executeStmt(statement, 0);
    // Used when the dialect has no statement of its own for the timeout. The attribute counts
    // whole seconds, so the value is rounded up: 1500 ms gives 2499 / 1000 = 2. For 0 ms the
    // division gives 0, which ODBC takes as no timeout, and max raises it to 1.
    const SQLULEN seconds = std::max(1u, (ms + 999) / 1000);
    lastRc_ = SQLSetConnectAttr(hdbc_, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
    if (!SQL_SUCCEEDED(lastRc_))
        return odbcFailure(zqcode::kOdbcConnectionRequest, "ZQOdbcConnect::setStatementTimeout", {}, {}, false);
    return ZQRC();
}

ZQRC ZQOdbcConnect::setAutocommit(SQLULEN value, const char* method) {
    lastRc_ = SQLSetConnectAttr(hdbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0);
    // Stricter than the SQL_SUCCEEDED tests elsewhere: a warning counts as a failure too, since
    // the driver may have put another value in place of the one asked for.
    if (lastRc_ != SQL_SUCCESS)
        return odbcFailure(zqcode::kOdbcConnectionRequest, method, {}, {}, false);
    return ZQRC();
}

ZQRC ZQOdbcConnect::connectOptionManual() {
    // Leaves the first-write mode, so that open and endTransaction no longer switch the commit
    // mode by themselves.
    atFirstWrite_ = false;
    return setAutocommit(SQL_AUTOCOMMIT_OFF, "ZQOdbcConnect::connectOptionManual");
}

ZQRC ZQOdbcConnect::connectOptionAuto() {
    atFirstWrite_ = false;
    return setAutocommit(SQL_AUTOCOMMIT_ON, "ZQOdbcConnect::connectOptionAuto");
}

ZQRC ZQOdbcConnect::beginTransactionsAtFirstWrite() {
    if (atFirstWrite_) return ZQRC();
    if (ZQRC rc = setAutocommit(SQL_AUTOCOMMIT_OFF, "ZQOdbcConnect::beginTransactionsAtFirstWrite"); rc != 0)
        return rc;
    // What may be pending is the next commit's or rollback's, which then
    // leaves the connection with no transaction open.
    open_ = true;
    atFirstWrite_ = true;
    return ZQRC();
}

ZQRC ZQOdbcConnect::openTransaction() { return open(true); }

// Acts only in first-write mode and once per transaction: open_ stays set until endTransaction has
// ended the transaction and switched back to automatic commit. With lead, the dialect's savepoint
// lead, if it has one, is executed as the transaction's first statement.
ZQRC ZQOdbcConnect::open(bool lead) {
    if (!atFirstWrite_ || open_) return ZQRC();
    // Sends nothing: the driver begins the transaction with the next statement.
    if (ZQRC rc = setAutocommit(SQL_AUTOCOMMIT_OFF, "ZQOdbcConnect::openTransaction"); rc != 0) return rc;
    // Set before the lead statement is executed, so that a nested call of open would return at
    // once.
    open_ = true;
    const ZQSTRING statement = lead ? dialect().savepointLead() : ZQSTRING();
    return statement.empty() ? ZQRC() : executeStmt(statement, 0);
}

bool ZQOdbcConnect::isManualCommit() const {
    // The starting value is the answer when the driver cannot tell: the connection then counts as
    // one in automatic commit.
    SQLULEN value = SQL_AUTOCOMMIT_ON;
    if (state_ < Connected) return false;
    // In first-write mode the driver is in automatic commit between transactions, but the caller
    // must still commit its writes, so the attribute is not asked.
    if (atFirstWrite_) return true;
    SQLGetConnectAttr(hdbc_, SQL_ATTR_AUTOCOMMIT, &value, 0, nullptr);
    return value == SQL_AUTOCOMMIT_OFF;
}

// Each step lowers state_ only once it has succeeded. After an error a further call therefore
// resumes at the step that failed and does not repeat the frees before it.
ZQRC ZQOdbcConnect::disconnect() {
    // The server drops a session's claims only once its backend has ended,
    // which can be after SQLDisconnect returns: release them first, so that
    // the next claimant right after this disconnect finds them free.
    if (state_ == StatementAllocated && sessionClaims_) {
        (void)executeStmt("SELECT pg_advisory_unlock_all()", 0);  // else they go with the session
        SQLFreeStmt(hstmt_, SQL_CLOSE);
        sessionClaims_ = false;
    }
    if (state_ == StatementAllocated) {
        lastRc_ = SQLFreeHandle(SQL_HANDLE_STMT, hstmt_);
        if (lastRc_ != SQL_SUCCESS)
            return getRetcode("ZQOdbcConnect::disconnect", zqcode::kOdbcStatementClose, {}, {});
        hstmt_ = SQL_NULL_HSTMT;
        state_ = Connected;
    }
    // Before the cache is emptied below, since a cursor that is freed can give its statement back
    // to the cache.
    for (ZQOdbcCursor& c : cursors)
        if (ZQRC rc = c.free(); rc != 0) return rc.AddComment("From ZQOdbcConnect::disconnect");
    // The idle statements and those that cursors of callers still hold: the
    // driver would drop them, but SQLite's refuses to disconnect while any is
    // left.
    if (ZQRC rc = dropStatements(takeStatements()); rc != 0)
        return rc.AddComment("From ZQOdbcConnect::disconnect");
    if (state_ == Connected) {
        lastRc_ = SQLDisconnect(hdbc_);
        if (lastRc_ != SQL_SUCCESS)
            return getRetcode("ZQOdbcConnect::disconnect", zqcode::kOdbcDisconnect, nullptr, {},
                              {});
        // What follows describes the ended session. Kept, it would mislead the next one:
        // openSchema, for instance, would skip a schema that the new session has not opened.
        session_ = 0;
        state_ = HandleAllocated;
        atFirstWrite_ = false;
        open_ = false;
        dialect_.reset();
        openSchemas_.clear();
        // Closed only after the session has ended, so that claims held through lock files last as
        // long as the session does.
        for (int fd : claimFiles_) close(fd);
        claimFiles_.clear();
    }
    if (state_ == HandleAllocated) {
        if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_DBC, hdbc_)))
            return odbcFailure(zqcode::kOdbcConnectionFree, "ZQOdbcConnect::disconnect");
        hdbc_ = SQL_NULL_HDBC;
        state_ = Nothing;
    }
    return ZQRC();
}

// Runs a statement directly on hstmt_ and leaves any result open there, for queryColumns to read
// for instance. With noData equal to 1, finding or changing no row is success; with another value
// getRetcode turns it into a record.
ZQRC ZQOdbcConnect::executeStmt(const ZQSTRING& statement, int noData) {
    executeDirectCount.fetch_add(1, std::memory_order_relaxed);
    const RWCString sql = statement.toAscii();
    if (traceLevel(COMP_ZQODBC) > 0)
        std::printf("------------ Executing:\n%s\n", sql.c_str());
    if (ZQRC rc = beforeStatement(isPlainQuery(statement), statement); rc != 0) return rc.AddComment("ZQOdbcConnect::executeStmt");
    // A result set left open by an earlier statement would make this one fail.
    SQLFreeStmt(hstmt_, SQL_CLOSE);
    // For a searched UPDATE or DELETE the helper also looks at the row count, so that a change
    // that touched no row can count as no data whichever way the driver reports it.
    lastRc_ = noDataFromRowCount(hstmt_, SQLExecDirect(hstmt_, text(sql), SQL_NTS),
                                 isSearchedChange(statement));
    if (noData == 1 && lastRc_ == SQL_NO_DATA) return ZQRC();
    ZQRC rc = getRetcode("ZQOdbcConnect::executeStmt", zqcode::kOdbcExecuteDirect, statement, {});
    // No data can also arrive as a warning with SQLSTATE 02000, which the test above does not
    // catch.
    if (noData == 1 && lastRc_ == SQL_SUCCESS_WITH_INFO && rc.GetSQLState() == ZQSTRING("02000"))
        return ZQRC();
    return rc;
}

ZQRC ZQOdbcConnect::queryColumns(const ZQSTRING& query, std::vector<ZQSTRING>& names) {
    names.clear();
    ZQRC rc = executeStmt(query, 0);
    SQLSMALLINT count = 0;
    if (rc == 0) {
        lastRc_ = SQLNumResultCols(hstmt_, &count);
        if (!SQL_SUCCEEDED(lastRc_))
            rc = getRetcode("ZQOdbcConnect::queryColumns", zqcode::kOdbcExecuteDirect, query, {});
    }
    // ODBC numbers result columns from 1. The loop ends at the first failure, and names is then
    // emptied, so the caller gets the full list or none.
    for (SQLUSMALLINT column = 1; rc == 0 && column <= count; ++column) {
        SQLCHAR name[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        lastRc_ = SQLDescribeCol(hstmt_, column, name, sizeof name, &length, &type, &size, &digits,
                                 &nullable);
        if (SQL_SUCCEEDED(lastRc_))
            names.emplace_back(reinterpret_cast<const char*>(name));
        else
            rc = getRetcode("ZQOdbcConnect::queryColumns", zqcode::kOdbcExecuteDirect, query, {});
    }
    SQLFreeStmt(hstmt_, SQL_CLOSE);
    if (rc != 0) names.clear();
    return rc;
}

ZQRC ZQOdbcConnect::executeDrop(const ZQSTRING& statement) {
    const ZQRC rc = executeStmt(statement, 0);
    // An object that does not exist counts as dropped, so a drop can be repeated.
    return rc.GetSecondaryCode() == kSqlObjectNotFound ? ZQRC() : rc;
}

ZQRC ZQOdbcConnect::executeCreateTable(const ZQSTRING& statement) {
    const ZQSTRING clause = dialect().tableSpaceClause(kTableSpace);
    // The first attempt's error is discarded: whatever made it fail, the table is tried again
    // without the clause, and that second result is the one reported.
    if (!clause.empty() && executeStmt(statement + clause, 0) == 0) return ZQRC();
    return executeStmt(statement, 0);
}

// Ends the transaction and, in first-write mode, returns to automatic commit. A commit with
// nothing open sends nothing to the driver but still succeeds and still counts in commits_.
ZQRC ZQOdbcConnect::endTransaction(SQLSMALLINT completion, const char* method) {
    const bool opened = open_;
    // With no transaction open in automatic commit there is nothing to end.
    lastRc_ = atFirstWrite_ && !opened ? SQL_SUCCESS : SQLEndTran(SQL_HANDLE_DBC, hdbc_, completion);
    // Back to queries on their own once the transaction is over; after a
    // failed end it stays open, for the next commit or rollback to end (a
    // switch to automatic commit would commit what a failed rollback left).
    if (atFirstWrite_ && opened && lastRc_ == SQL_SUCCESS) {
        // setAutocommit overwrites lastRc_. The code of the transaction's end is put back, because
        // the result below is judged by it. If the switch fails, open_ stays true and the next
        // commit or rollback tries it again.
        const SQLRETURN ended = lastRc_;
        if (setAutocommit(SQL_AUTOCOMMIT_ON, method) == 0) open_ = false;
        lastRc_ = ended;
    }
    // A rollback counts also when it failed: what it should have undone may be gone.
    if (completion == SQL_ROLLBACK) noteRollback();
    if (lastRc_ == SQL_SUCCESS && completion == SQL_COMMIT)
        commits_.fetch_add(1, std::memory_order_relaxed);
    if (lastRc_ == SQL_SUCCESS) return ZQRC();
    return getRetcode(method, zqcode::kOdbcEndTransaction, nullptr, {}, {});
}

ZQRC ZQOdbcConnect::commit() { return endTransaction(SQL_COMMIT, "ZQOdbcConnect::commit"); }
ZQRC ZQOdbcConnect::rollback() { return endTransaction(SQL_ROLLBACK, "ZQOdbcConnect::rollback"); }

// On success the caller holds that cursor's lock until it calls dropCursor with the same number.
// When it returns null, rc says why and no lock is held.
ZQOdbcCursor* ZQOdbcConnect::getCursor(int number, ZQRC& rc) {
    if (number < 0 || number >= kCursors) {
        rc = odbcFailure(zqcode::kOdbcNoStatement, "ZQOdbcConnect::getCursor",
                         ZQSTRING::number(number));
        return nullptr;
    }
    rc = cursorLocks_[number]->Acquire();
    if (rc != 0) {
        rc.AddComment("ZQOdbcConnect::getCursor");
        return nullptr;
    }
    return &cursors[number];
}

// Releases the lock taken by getCursor and nothing more: the cursor's statement is left as it is.
ZQRC ZQOdbcConnect::dropCursor(int number) {
    if (number < 0 || number >= kCursors)
        return odbcFailure(zqcode::kOdbcNoStatement, "ZQOdbcConnect::dropCursor",
                           ZQSTRING::number(number));
    ZQRC rc = cursorLocks_[number]->Release();
    if (rc != 0) rc.AddComment("ZQOdbcConnect::dropCursor");
    return rc;
}

ZQRC ZQOdbcConnect::getRetcode(const ZQSTRING& method, unsigned code, const ZQSTRING& token1,
                               const ZQSTRING& token2) const {
    return getRetcode(method, code, hstmt_, token1, token2);
}

ZQRC ZQOdbcConnect::getRetcode(const ZQSTRING& method, unsigned code, void* statement,
                               const ZQSTRING& token1, const ZQSTRING& token2) const {
    // lastRc_ must still hold the code of the call that failed. Callers pass a null statement when
    // that call was made on the connection and not on a statement.
    return odbcDiagnostics(lastRc_, hdbc_, static_cast<SQLHSTMT>(statement), method,
                           static_cast<int>(code), token1, token2);
}

ZQSTRING ZQOdbcConnect::getInfo(SQLUSMALLINT type, const char* method, ZQRC& rc) {
    SQLCHAR buffer[255] = {};
    SQLSMALLINT length = 0;
    lastRc_ = SQLGetInfo(hdbc_, type, buffer, sizeof buffer, &length);
    if (!SQL_SUCCEEDED(lastRc_)) {
        rc = odbcFailure(zqcode::kOdbcConnectionRequest, method, {}, {}, false);
        return ZQSTRING();
    }
    // Clears what an earlier call may have left in rc, so the caller can test it without resetting
    // it.
    rc = ZQRC();
    return length < 0 ? ZQSTRING() : ZQSTRING(reinterpret_cast<const char*>(buffer));
}

ZQSTRING ZQOdbcConnect::getDBType(ZQRC& rc) {
    return getInfo(SQL_DBMS_NAME, "ZQOdbcConnect::getDBType", rc);
}

ZQSTRING ZQOdbcConnect::getDBVersion(ZQRC& rc) {
    return getInfo(SQL_DBMS_VER, "ZQOdbcConnect::getDBVersion", rc);
}

ZQRC ZQOdbcConnect::attachSchemaFile(const ZQSTRING& schema, const ZQSTRING& file) {
    ZQSTRING key(schema);
    // The upper-case key makes abc and ABC one schema. It is recorded only after success, so a
    // failed attempt is made again on the next call. openSchema uses the same set, so a schema
    // attached here counts as open there.
    key.toUpper();
    if (openSchemas_.count(key)) return ZQRC();
    ZQRC rc = attachBackEndFile(*this, schema, file);
    if (rc != 0) return rc.AddComment("ZQOdbcConnect::attachSchemaFile");
    openSchemas_.insert(key);
    return rc;
}

ZQRC ZQOdbcConnect::openSchema(const ZQSTRING& prefix) {
    ZQSTRING key(prefix);
    key.toUpper();  // both back ends match unquoted names without regard to case
    if (openSchemas_.count(key)) return ZQRC();
    ZQRC rc = openBackEndSchema(*this, prefix);
    if (rc != 0) return rc.AddComment("ZQOdbcConnect::openSchema");
    openSchemas_.insert(key);
    return rc;
}

ZQRC ZQOdbcConnect::claimExclusive(const ZQSTRING& prefix, const ZQSTRING& resource,
                                   bool& claimed) {
    int lockFile = -1;
    const ZQRC rc = claimBackEndResource(*this, prefix, resource, claimed, lockFile);
    // The descriptor is kept whatever rc says, so that it is closed at disconnect and not lost.
    if (lockFile >= 0) claimFiles_.push_back(lockFile);
    // Tells disconnect to release the advisory locks explicitly before it ends the session.
    if (claimed && dialect().kind() == SqlDialect::PostgreSQL) sessionClaims_ = true;
    return rc;
}

namespace {
void removeCursor(std::vector<ZQOdbcCursor*>& known, ZQOdbcCursor* cursor) {
    const auto found = std::find(known.begin(), known.end(), cursor);
    if (found == known.end()) return;
    *found = known.back();
    known.pop_back();
}
}  // namespace

void ZQOdbcConnect::know(ZQOdbcCursor* cursor) {
    std::lock_guard<std::mutex> lock(statementsMutex_);
    known_.push_back(cursor);
}

void ZQOdbcConnect::forget(ZQOdbcCursor* cursor) {
    std::lock_guard<std::mutex> lock(statementsMutex_);
    removeCursor(known_, cursor);
}

SQLHSTMT ZQOdbcConnect::takeStatement(ZQOdbcCursor& cursor, const ZQSTRING& text, bool inText) {
    std::lock_guard<std::mutex> lock(statementsMutex_);
    const SQLHSTMT handle =
        statements_.take(text, &cursor.prepared_, &cursor.bindings_, &cursor.kind_, inText);
    // knownTo_ keeps the cursor from being entered twice: removeCursor takes out one entry only,
    // and a second would be left pointing to a cursor that has gone.
    if (handle != SQL_NULL_HSTMT && !cursor.knownTo_) {
        known_.push_back(&cursor);
        cursor.knownTo_ = this;
    }
    return handle;
}

ZQRC ZQOdbcConnect::keepStatement(SQLHSTMT handle, ZQSTRING text, StatementBindings bindings,
                                  StatementKind kind, ZQOdbcCursor* leaving) {
    SQLHSTMT pushedOut = SQL_NULL_HSTMT;
    {
        std::lock_guard<std::mutex> lock(statementsMutex_);
        pushedOut = statements_.give(handle, std::move(text), std::move(bindings), kind);
        // In the same critical section as the give, so that takeStatements finds the statement
        // either in the cache or with its cursor, never in both or in neither.
        if (leaving) {
            removeCursor(known_, leaving);
            leaving->knownTo_ = nullptr;
        }
    }
    // Freed after statementsMutex_ is released, so that other cursors need not wait for the
    // driver.
    return pushedOut == SQL_NULL_HSTMT ? ZQRC() : dropStatements({pushedOut});
}

ZQRC ZQOdbcConnect::dropStatements(const std::vector<SQLHSTMT>& handles) {
    if (handles.empty()) return ZQRC();
    ZQRC rc = statementLock_->Acquire();
    // A failing drop is not reported: the handle is gone either way.
    for (SQLHSTMT h : handles) SQLFreeHandle(SQL_HANDLE_STMT, h);
    if (rc == 0) rc = statementLock_->Release();
    return rc;
}

std::vector<SQLHSTMT> ZQOdbcConnect::takeStatements() {
    std::lock_guard<std::mutex> lock(statementsMutex_);
    std::vector<SQLHSTMT> taken = statements_.clear();
    for (ZQOdbcCursor* c : known_) {
        if (c->state == ZQOdbcCursor::None) continue;
        // The handle is read before detach, which parts the cursor from it. The caller of
        // takeStatements then has to free the whole list.
        taken.push_back(c->hstmt);
        c->detach();
    }
    return taken;
}
