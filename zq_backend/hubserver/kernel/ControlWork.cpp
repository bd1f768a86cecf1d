#include "ControlWork.h"

#include <atomic>

#include "DIRBase.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "ZQabsMutexSemaphore.h"

namespace {

// The units open on this thread, outermost first.
thread_local int t_openUnits = 0;
// lastAnsweredCommit, as the steady clock's count.
std::atomic<std::chrono::steady_clock::rep> g_answeredCommit{0};

}  // namespace

ControlWork::ControlWork(Form form) : form_(form) {}

ControlWork::~ControlWork() {
    if (held_) abandon();
}

ZQRC ControlWork::start() {
    if (held_) return ZQRC();
    if (ZQRC rc = DIRBase::semaphore->Acquire(); rc != 0) return rc.AddComment("ControlWork::start");
    held_ = true;
    if (ZQRC rc = useConnection(); rc != 0) {
        leave();
        return rc.AddComment("ControlWork::start");
    }
    if (form_ == LockOnly) return ZQRC();
    // An outermost unit begins on a transaction of its own. One that reads
    // left open (the metadata library's sync_ entries end none) keeps
    // SQLite's snapshot of its first read, and a write on that snapshot is
    // refused once another process (the logger) has committed since, however
    // long it waits. What the transaction holds is kept, as the unit's own
    // commit would have kept it.
    const bool outermost = t_openUnits == 0;
    if (outermost) {
        if (ZQRC rc = connection().commit(); rc != 0) {
            leave();
            return rc.AddComment("ControlWork::start");
        }
        // The transaction is then the unit's alone, and ending it undoes the
        // unit: no savepoint of its own is needed, only the dialect's lead
        // statement, so that the driver's undo of a failed statement reaches
        // back no further than that statement. Where the transaction begins
        // at the unit's first write, the connection runs the lead then.
        if (ZQRC rc = connection().beginsTransactionsAtFirstWrite() ? ZQRC() : startTransaction(); rc != 0) {
            (void)connection().rollback();
            leave();
            return rc.AddComment("ControlWork::start");
        }
    } else {
        savepoint_.emplace(connection());
        if (ZQRC rc = savepoint_->start(); rc != 0) {
            savepoint_.reset();
            leave();
            return rc.AddComment("ControlWork::start");
        }
    }
    outermost_ = outermost;
    open_ = true;
    ++t_openUnits;
    if (outermost_) {
        if (ZQRC rc = takeWriteLock(); rc != 0) {
            abandon();
            return rc.AddComment("ControlWork::start");
        }
    }
    return ZQRC();
}

// Reads made while nothing is written need no transaction on a back end
// whose every statement sees the latest commits: there they run on their
// own, and a unit's transaction begins at its first write. SQLite keeps
// its transactions from the first statement: a unit there holds the write
// lock from its start (takeWriteLock).
ZQRC ControlWork::useConnection() {
    ZQOdbcConnect& c = connection();
    if (c.state() < ZQOdbcConnect::Connected || c.dialect().kind() == SqlDialect::SQLite) return ZQRC();
    return c.beginTransactionsAtFirstWrite();
}

ZQRC ControlWork::startTransaction() {
    const ZQSTRING lead = connection().dialect().savepointLead();
    return lead.empty() ? ZQRC() : connection().executeStmt(lead, 0);
}

// On SQLite the unit's transaction writes from its first statement: its
// reads then see what it writes on, and another process's writer waits for
// the unit's commit (the busy time-out) instead of making the unit's later
// write fail. A statement that changes no row takes the lock.
ZQRC ControlWork::takeWriteLock() {
    if (connection().dialect().kind() != SqlDialect::SQLite) return ZQRC();
    ZQSTRING configuration;
    ZQRC rc = table("configuration", configuration);
    if (rc == 0) rc = connection().executeStmt("UPDATE " + configuration + " SET name = name WHERE 1 = 0", 1);
    return rc;
}

ZQRC ControlWork::commit() {
    if (!held_) return ZQRC();
    if (form_ == LockOnly) {
        leave();
        return ZQRC();
    }
    ZQRC rc = savepoint_ ? savepoint_->release() : ZQRC();
    // Whether the commit goes to the database: a write opened the transaction.
    const bool sent = outermost_ && connection().beginsTransactionsAtFirstWrite() && connection().transactionOpen();
    if (rc == 0 && outermost_) rc = connection().commit();
    if (rc != 0) {
        abandon();
        return rc.AddComment("ControlWork::commit");
    }
    if (sent) g_answeredCommit.store(std::chrono::steady_clock::now().time_since_epoch().count());
    savepoint_.reset();
    open_ = false;
    --t_openUnits;
    leave();
    return rc;
}

void ControlWork::abandon() {
    if (open_) {
        if (savepoint_) (void)savepoint_->rollback();  // the work of an inner unit
        savepoint_.reset();
        open_ = false;
        --t_openUnits;
        // Nothing but this unit's work was pending: ending the transaction
        // undoes it and frees what the back end holds for it (SQLite's
        // write lock).
        if (outermost_) (void)connection().rollback();
    }
    leave();
}

void ControlWork::leave() {
    held_ = false;
    (void)DIRBase::semaphore->Release();  // a lock this scope took
}

std::chrono::steady_clock::time_point ControlWork::lastAnsweredCommit() {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(g_answeredCommit.load()));
}

ZQRC ControlWork::endOpenReads() {
    if (t_openUnits > 0 || connection().dialect().kind() != SqlDialect::SQLite) return ZQRC();
    ControlWork lock(LockOnly);
    ZQRC rc = lock.start();
    if (rc == 0) rc = connection().commit();
    (void)lock.commit();  // gives the lock back
    if (rc != 0) return rc.AddComment("ControlWork::endOpenReads");
    return rc;
}

ZQOdbcConnect& ControlWork::connection() { return ZQOdbc::getEnv()->connections[0]; }

ZQRC ControlWork::table(const char* name, ZQSTRING& qualified) {
    ZQRC rc;
    const ZQSTRING prefix = ZQConfiguration::getValueString(COMP_QMD, "prefix", rc);
    if (rc != 0) return rc;
    return connection().dialect().qualify(prefix, name, qualified);
}
