// ZQOdbcConnect: one connection to a data source of the process-wide ODBC
// environment (ZQOdbc), a statement of its own for direct execution, and
// eight numbered cursors that callers borrow one at a time (getCursor,
// dropCursor). At connect it picks the dialect of the back end from the
// driver's DBMS name and runs the dialect's session settings. What the
// dialect builds, the connection runs: statements, table creation in the
// control database's table space, opening a schema prefix, claims.
//
// Failures are ZQRC records in domain ODBC (codes 2005-2013); records read
// from the CLI carry the engine's SQL code as secondary code, the real
// SQLSTATE and the driver's text. connect, disconnect, executeStmt and the
// transaction calls take no lock: callers serialise their use of a connection.
//
// The connection keeps the prepared statements that its cursors gave back
// (StatementCache.h) and knows every cursor that took one of its
// statements: a disconnect frees the cache and the statements those cursors
// still hold (the cursors are back at None), and a connection that goes
// away, also when its disconnect failed part-way, frees what is left and
// leaves no cursor pointing at it.
#pragma once

#include <sql.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "SqlDialect.h"
#include "StatementCache.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQabsMutexSemaphore;

class ZQOdbcConnect {
public:
    static constexpr int kCursors = 8;
    enum State { Nothing = 0, HandleAllocated = 1, Connected = 2, StatementAllocated = 3 };

    ZQOdbcConnect();
    ~ZQOdbcConnect();
    ZQOdbcConnect(const ZQOdbcConnect&) = delete;
    ZQOdbcConnect& operator=(const ZQOdbcConnect&) = delete;

    // Connects to the data source named database. With noUser not 0 the user
    // id and password are sent empty. Success (also with information) from
    // the CLI is connected; anything else is 2009.
    ZQRC connect(const ZQSTRING& database, const ZQSTRING& userId, const ZQSTRING& password,
                 int noUser);
    // Connects with a complete ODBC connect string ("DSN=...;UID=...;PWD=..."
    // and whatever else the driver takes), passed to the driver as UTF-16;
    // dataSource is the data source it names, for the entries read later
    // (openSchema, attachSchemaFile). A failure is 2009 with the data source,
    // never the connect string, as token.
    ZQRC driverConnect(const ZQSTRING& connectString, const ZQSTRING& dataSource);
    // Manual commit (connectOptionManual) and back to automatic commit.
    // Either ends the mode below.
    ZQRC connectOptionManual();
    ZQRC connectOptionAuto();
    // True also in the mode below.
    bool isManualCommit() const;
    // Manual commit whose transaction begins at the first statement that
    // writes: a plain query (isPlainQuery) made while no transaction is open
    // runs on its own in automatic commit, so it opens none, and the driver
    // sets no savepoint of its own before it (PostgreSQL's statement-level
    // undo costs a round trip a statement inside a transaction). Any other
    // statement first opens the transaction (below), which lasts
    // as manual commit's always did, to the next commit or rollback; queries
    // inside it run inside it. Only for a back end whose every statement
    // sees the latest commits, so that a query on its own reads what it
    // would have read first thing in a transaction. What is pending when the
    // mode begins stays pending until that next commit or rollback. A
    // disconnect ends the mode.
    ZQRC beginTransactionsAtFirstWrite();
    bool beginsTransactionsAtFirstWrite() const { return atFirstWrite_.load(); }
    // Opens the transaction now, in the mode above, when none is open: the
    // dialect's savepoint lead first (SqlDialect::savepointLead), so that
    // the driver's undo of a failed statement reaches back no further than
    // that statement (a savepoint of the caller's must not come first).
    // Nothing outside the mode, or when one is open.
    ZQRC openTransaction();
    // Whether a transaction of the mode above is open; outside the mode,
    // always true (manual commit keeps one open, automatic commit has none
    // to open).
    bool transactionOpen() const { return !atFirstWrite_.load() || open_.load(); }
    // Releases everything, step by step as far as the state requires; can be
    // called again after a failure and goes on from there.
    ZQRC disconnect();

    // Runs one statement that returns no result set. With noData 1, no data
    // (an UPDATE or DELETE of no row) is success.
    ZQRC executeStmt(const ZQSTRING& statement, int noData);
    // Runs a query directly and gives the names of the columns it answers,
    // in order, without fetching a row ("SELECT * FROM t WHERE 1 = 0" names
    // the columns of a table as the database holds them). Failures as
    // executeStmt's; names is then empty.
    ZQRC queryColumns(const ZQSTRING& query, std::vector<ZQSTRING>& names);
    // executeStmt for DROP statements: a missing object (-204) is success.
    ZQRC executeDrop(const ZQSTRING& statement);
    // Where the control tables go on a back end with table spaces.
    static constexpr const char* kTableSpace = "BXW32K";
    // executeStmt for CREATE TABLE statements (SqlDialect::createTable): run
    // first in the table space kTableSpace where the back end has table
    // spaces; when that fails (a missing table space is no failure), or there
    // are none, run as it stands, and that result returned.
    ZQRC executeCreateTable(const ZQSTRING& statement);
    ZQRC commit();
    ZQRC rollback();
    // Bounds every later statement of this connection, lock waits included,
    // to ms milliseconds: through the back end's own setting
    // (SqlDialect::statementTimeout; PostgreSQL: SQLSTATE 57014), else the
    // ODBC query time-out (whole seconds, at least 1; HYT00). The SQLite
    // driver ignores the latter and waits for a lock until its data
    // source's Timeout has passed (100 s unless set; the entries we write
    // say 10 s): there the setting only keeps each try of the wait short.
    ZQRC setStatementTimeout(unsigned ms);

    // Reserves numbered cursor 0 to 7 for the caller, waiting while another
    // holder has it; null with the failure in rc otherwise.
    ZQOdbcCursor* getCursor(int number, ZQRC& rc);
    ZQRC dropCursor(int number);

    ZQRC getRetcode(const ZQSTRING& method, unsigned code, const ZQSTRING& token1,
                    const ZQSTRING& token2) const;
    ZQRC getRetcode(const ZQSTRING& method, unsigned code, void* statement,
                    const ZQSTRING& token1, const ZQSTRING& token2) const;

    ZQSTRING getDBType(ZQRC& rc);     // SQL_DBMS_NAME
    ZQSTRING getDBVersion(ZQRC& rc);  // SQL_DBMS_VER

    // The back end's dialect; the standard one until connected.
    const SqlDialect& dialect() const { return dialect_ ? *dialect_ : SqlDialect::standard(); }
    // Makes "prefix.table" usable on this connection (SQLite: attach the
    // data source's ControlFile; PostgreSQL: a schema, created when
    // missing); once per prefix and connection.
    ZQRC openSchema(const ZQSTRING& prefix);
    // Makes "schema.table" usable for the tables of a database file: SQLite
    // attaches the file under the schema name; on a back end with real
    // schemas there is nothing to do. Once per schema and connection.
    ZQRC attachSchemaFile(const ZQSTRING& schema, const ZQSTRING& file);
    // Claims a resource of the prefix (a plain name, such as the table one
    // writer numbers) for this connection until it is disconnected: claimed
    // is false when another connection, of any process, holds the claim.
    // A back end that knows no such claim (the standard) always grants it.
    ZQRC claimExclusive(const ZQSTRING& prefix, const ZQSTRING& resource, bool& claimed);
    // The data source of the last connect.
    const ZQSTRING& dataSource() const { return dataSource_; }

    // The idle prepared statements of this connection; read it while no
    // cursor of the connection is at work in another thread.
    const StatementCache& statementCache() const { return statements_; }
    // A number of the process for this connection's current session: a new
    // one at every connect that succeeds, 0 while not connected. What is
    // kept for a session elsewhere is kept under it.
    std::uint64_t session() const { return session_; }
    // Ends of units of work on this connection: commits that succeeded, and
    // rollbacks tried (whole, or to a savepoint: Savepoint.h).
    std::uint64_t commits() const { return commits_.load(std::memory_order_relaxed); }
    std::uint64_t rollbacks() const { return rollbacks_.load(std::memory_order_relaxed); }
    // Statements run directly (executeStmt) through any connection of the process.
    static std::atomic<std::uint32_t> executeDirectCount;
    // Told, on the thread that runs it, of every statement that is no plain
    // query (isPlainQuery) before it runs on any connection of the process:
    // what the process has read and kept must not outlive a write. One for
    // the process; null for none.
    using WriteWatch = void (*)(const ZQOdbcConnect& connection, const ZQSTRING& statement);
    static void setWriteWatch(WriteWatch watch) { writeWatch_.store(watch); }

    SQLHDBC handle() const { return hdbc_; }
    int state() const { return state_; }
    ZQOdbcCursor cursors[kCursors];

private:
    friend class ZQOdbcCursor;
    friend class Savepoint;

    // The cursors that took a statement of this connection and still exist.
    void know(ZQOdbcCursor* cursor);
    void forget(ZQOdbcCursor* cursor);
    // An idle statement of the text for the cursor, with the text, the
    // record of its bindings and its kind (StatementCache::take), prepared as
    // inText says, and the cursor known from now on when it was known to no
    // connection: one critical section.
    SQLHSTMT takeStatement(ZQOdbcCursor& cursor, const ZQSTRING& text, bool inText);
    // A prepared statement back into the cache, and the cursor that gives it
    // forgotten when it is going away (leaving): one critical section. The
    // statement the cache pushes out is dropped.
    ZQRC keepStatement(SQLHSTMT handle, ZQSTRING text, StatementBindings bindings,
                       StatementKind kind, ZQOdbcCursor* leaving);
    // Frees statement handles that no cursor holds, under the statement
    // lock; they are freed also when the lock fails (its failure is
    // returned), so that none is lost.
    ZQRC dropStatements(const std::vector<SQLHSTMT>& handles);
    // Empties the cache and leaves every known cursor at None; returns the
    // statements of both.
    std::vector<SQLHSTMT> takeStatements();
    // The destructor's end of a disconnect that failed part-way.
    void abandon();
    void noteRollback() { rollbacks_.fetch_add(1, std::memory_order_relaxed); }

    ZQRC connectFailure(const ZQSTRING& database, const ZQSTRING& userId);
    ZQRC allocateHandle(const char* method, const ZQSTRING& database, const ZQSTRING& userId);
    ZQRC connected(const ZQSTRING& database);
    ZQRC startSession(const ZQSTRING& database);
    ZQRC endTransaction(SQLSMALLINT completion, const char* method);
    ZQSTRING getInfo(SQLUSMALLINT type, const char* method, ZQRC& rc);
    ZQRC setAutocommit(SQLULEN value, const char* method);
    // Before each statement: opens the transaction first for one that is no
    // plain query, in the mode of beginTransactionsAtFirstWrite. The write
    // is then the transaction's first statement, with no lead: when it
    // fails, the driver's undo of it ends the transaction, which held
    // nothing else, and the next write opens another.
    // The write watch is told first.
    ZQRC beforeStatement(bool plainQuery, const ZQSTRING& statement) {
        if (plainQuery) return ZQRC();
        if (WriteWatch watch = writeWatch_.load()) watch(*this, statement);
        return open(false);
    }
    // openTransaction, with the lead or without.
    ZQRC open(bool lead);

    SQLHDBC hdbc_ = SQL_NULL_HDBC;
    SQLHSTMT hstmt_ = SQL_NULL_HSTMT;
    ZQabsMutexSemaphore* cursorLocks_[kCursors] = {};
    SQLRETURN lastRc_ = SQL_SUCCESS;
    int state_ = Nothing;
    ZQabsMutexSemaphore* statementLock_ = nullptr;
    std::unique_ptr<SqlDialect> dialect_;
    std::set<ZQSTRING> openSchemas_;
    std::vector<int> claimFiles_;  // lock files that hold claims, closed at disconnect
    bool sessionClaims_ = false;   // advisory locks of the server's session held
    ZQSTRING dataSource_;
    // The idle statements and the cursors known, under one lock.
    std::mutex statementsMutex_;
    StatementCache statements_;
    std::vector<ZQOdbcCursor*> known_;
    std::uint64_t session_ = 0;
    std::atomic<std::uint64_t> commits_{0}, rollbacks_{0};
    // beginTransactionsAtFirstWrite's mode, and whether its transaction is open.
    std::atomic<bool> atFirstWrite_{false}, open_{false};
    static std::atomic<WriteWatch> writeWatch_;
};
