// ControlWork: the scope of one server operation on the control database.
//
// Every thread of the server shares one control-database connection (the
// first of ZQOdbc::getEnv), in manual commit (ZQConfiguration::init with 1),
// and a commit there commits whatever is pending on it, whichever thread
// wrote it. So every server operation on the control database holds the
// metadata lock (DIRBase::semaphore, recursive, which every sync_ call of the
// metadata library takes as well) from its first statement to its own
// commit, and runs its statements inside a transaction of its own (an inner
// unit: a savepoint) that is rolled back when the operation fails: no
// thread's commit carries another's half-done work, and a failed operation
// leaves nothing for the next committer.
//
//     ControlWork work;
//     if (ZQRC rc = work.start(); rc != 0) return rc;
//     ... statements on work.connection(), each failure returned as it comes ...
//     return work.commit();
//
// Units nest on a thread: an inner unit's commit keeps its work inside the
// outer one, and only the outermost unit commits. The outermost unit also
// commits what is pending when it starts (reads left open), so that its
// statements run on a transaction of their own, and on SQLite it holds the
// write lock from its start: a transaction that first reads and then writes
// would fail once another process (the logger) had written in between. On
// PostgreSQL, where every statement reads the latest commits, a read made
// while no transaction is open runs on its own and opens none: a unit's
// transaction begins at its first write, and reads outside units open no
// transaction at all (ZQOdbcConnect::beginTransactionsAtFirstWrite). A
// unit's reads before its first write see what they would have seen inside
// it, and a failure before it has nothing to undo. A unit that ends without
// commit (a failure returned early, an exception) rolls back to its start;
// the outermost one also ends the transaction, so that no lock of the back
// end outlives the operation.
//
// The LockOnly form holds the lock and opens nothing, and commits nothing:
// for reads, and for the configuration store's writers (storeVariable),
// which commit themselves.
//
// Lock order: the scheduler's list, then the client list, then this lock,
// then the edition numbers' "BV_EDITION". Nothing calls the scheduler or
// announces to clients while holding it.
#pragma once

#include <chrono>

#include <optional>

#include "Savepoint.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ControlWork {
public:
    enum Form { Unit, LockOnly };

    explicit ControlWork(Form form = Unit);
    // Ends a scope that was not committed: rolls back as above, gives the
    // lock back. A destructor cannot report.
    ~ControlWork();
    ControlWork(const ControlWork&) = delete;
    ControlWork& operator=(const ControlWork&) = delete;

    // Takes the metadata lock and, for a unit, begins its transaction (an
    // inner unit: sets its savepoint). The failure of either; nothing is
    // held then.
    ZQRC start();
    // A unit keeps its work and, when it is the outermost one, commits the
    // connection; either form then gives the lock back. On a failure the
    // unit's work is rolled back as if it had not been committed.
    ZQRC commit();

    // Ends the reads left open on the shared connection, as an outermost
    // unit's start does, so that the reads that follow see what other
    // processes (clients, the logger) committed up to now: on SQLite a
    // transaction keeps the snapshot of its first read. Holds the lock for
    // the commit only. Nothing inside a unit of this thread, and nothing on
    // a back end whose every statement sees the latest commits (PostgreSQL).
    static ZQRC endOpenReads();

    // When the control database last answered a unit's commit that ended a
    // transaction a write had opened (a round trip of this session that
    // succeeded); the clock's epoch when none has. Only on a connection
    // whose transactions begin at their first write.
    static std::chrono::steady_clock::time_point lastAnsweredCommit();

    // The server's control-database connection.
    static ZQOdbcConnect& connection();
    // "prefix.table" with the schema prefix of the configuration (row
    // "prefix" of component QMD; 9162 when it has none), through the
    // dialect's identifier check.
    static ZQRC table(const char* name, ZQSTRING& qualified);

private:
    // Puts the connection in the mode in which reads outside a transaction
    // open none (ZQOdbcConnect::beginTransactionsAtFirstWrite), on a back
    // end where that reads the same; once per connect.
    static ZQRC useConnection();
    // The outermost unit's first statement: the dialect's savepoint lead.
    ZQRC startTransaction();
    // The write lock of the outermost unit on SQLite.
    ZQRC takeWriteLock();
    // Undoes a unit's work and gives the lock back.
    void abandon();
    void leave();

    Form form_;
    bool held_ = false;
    bool outermost_ = false;
    bool open_ = false;                   // a unit started and not yet ended
    std::optional<Savepoint> savepoint_;  // an inner unit's
};
