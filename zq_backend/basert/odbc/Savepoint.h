// Savepoint: a unit inside the caller's unit of work on one connection. It
// starts with start(); release() keeps what was done since, and a scope that
// ends without release() (a failure returned early, an exception) rolls
// back to its start, so that the work before it stays as it was. Scopes
// nest: each has a name of its own, and an inner one ends before the outer
// one. Nothing here commits: the unit of work, and with it what a released
// savepoint kept, is still the caller's to commit or roll back.
//
//     Savepoint unit(connection);
//     if (ZQRC rc = unit.start(); rc != 0) return rc;
//     ... statements, each failure returned as it comes ...
//     return unit.release();
//
// Both back ends run SAVEPOINT, ROLLBACK TO SAVEPOINT and RELEASE SAVEPOINT
// inside a transaction, so the connection must be in manual commit (the
// control connection is), or begin its transactions at the first write: a
// savepoint then opens one (ZQOdbcConnect::openTransaction). Where the
// dialect asks for it (savepointLead), an ordinary statement goes before
// the savepoint, so that a failure right after a savepoint that opened the
// unit of work undoes only the failed statement. Failures are those of
// ZQOdbcConnect::executeStmt.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQOdbcConnect;

class Savepoint {
public:
    explicit Savepoint(ZQOdbcConnect& connection);
    // Rolls back to the start unless released; a destructor cannot report,
    // so a caller that must know calls rollback() itself.
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Sets the savepoint; a second call while it is set does nothing.
    ZQRC start();
    // Keeps the work since start and ends the scope.
    ZQRC release();
    // Undoes the work since start and ends the scope.
    ZQRC rollback();

    // The savepoint's name in SQL: one of the system's own, unique in the process.
    const ZQSTRING& name() const { return name_; }

private:
    ZQOdbcConnect& connection_;
    ZQSTRING name_;
    bool open_ = false;
};
