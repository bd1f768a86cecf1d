#include "ControlWork.h"

#include "DIRBase.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "ZQabsMutexSemaphore.h"

namespace {

// The units open on this thread, outermost first.
thread_local int t_openUnits = 0;

}  // namespace

ControlWork::ControlWork(Form form) : form_(form) {}

ControlWork::~ControlWork() {
    if (held_) abandon();
}

ZQRC ControlWork::start() {
    if (held_) return ZQRC();
    if (ZQRC rc = DIRBase::semaphore->Acquire(); rc != 0) return rc.AddComment("ControlWork::start");
    held_ = true;
    if (form_ == LockOnly) return ZQRC();
    savepoint_.emplace(connection());
    if (ZQRC rc = savepoint_->start(); rc != 0) {
        savepoint_.reset();
        leave();
        return rc.AddComment("ControlWork::start");
    }
    outermost_ = t_openUnits++ == 0;
    return ZQRC();
}

ZQRC ControlWork::commit() {
    if (!held_) return ZQRC();
    if (form_ == LockOnly) {
        leave();
        return ZQRC();
    }
    ZQRC rc = savepoint_->release();
    if (rc == 0 && outermost_) rc = connection().commit();
    if (rc != 0) {
        abandon();
        return rc.AddComment("ControlWork::commit");
    }
    savepoint_.reset();
    --t_openUnits;
    leave();
    return rc;
}

void ControlWork::abandon() {
    if (savepoint_) {
        (void)savepoint_->rollback();  // the work of the unit itself
        savepoint_.reset();
        --t_openUnits;
        // Nothing but this unit's work was pending: ending the transaction
        // frees what the back end holds for it (SQLite's write lock).
        if (outermost_) (void)connection().rollback();
    }
    leave();
}

void ControlWork::leave() {
    held_ = false;
    (void)DIRBase::semaphore->Release();  // a lock this scope took
}

ZQOdbcConnect& ControlWork::connection() { return ZQOdbc::getEnv()->connections[0]; }

ZQRC ControlWork::table(const char* name, ZQSTRING& qualified) {
    ZQRC rc;
    const ZQSTRING prefix = ZQConfiguration::getValueString(COMP_QMD, "prefix", rc);
    if (rc != 0) return rc;
    return connection().dialect().qualify(prefix, name, qualified);
}
