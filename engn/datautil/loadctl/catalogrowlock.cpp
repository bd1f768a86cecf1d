// The catalog-row lock of a load: a lock on the table's row of the catalog
// that marks the table as being loaded, held across the load's first
// commit and then lowered so that it only keeps the table from being dropped.
#include "sqlolatch.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

// Takes, releases and lowers a lock on one catalog row around a load's first commit.
// sqluInitialLoadCommit drives the order: lock with the hold attribute, commit, remove the hold,
// then downgrade the lock that is still there. The application's utility entry links the steps: it
// keeps a bit saying that the row is held and the row's name, so the later calls need no name from
// their caller. Lock manager codes below zero are failures, and those above it are warnings that
// end as success.
constexpr const char* kModule = "sqlulock.C";

// Lock, query, unhold and downgrade requests all start here, so they name the same row in the same
// way. Fields not set, heldMode among them, start at zero.
SQLP_LOCK_REQUEST rowLock(const SQLU_ROW_LOCK_NAME& name, uint32_t mode, uint32_t duration, uint32_t attributes) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = name.poolId;
    r.objectId = name.objectId;
    r.rowId = name.rowId;
    r.kind = SQLP_KIND_ROW;
    r.mode = mode;
    r.duration = duration;
    r.attributes = attributes;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

// The mode the agent holds the lock in (0 none): 0 or the query's code.
int heldModeOf(sqle_agent_privatecb* agent, const SQLU_ROW_LOCK_NAME& name, uint32_t* mode) {
    SQLP_LOCK_REQUEST q = rowLock(name, SQLP_MODE_SIX, SQLP_DURATION_INSTANT, 0);
    // The answer wanted is the heldMode that the call leaves in the request. It is copied out even
    // on failure, so callers check the code before they trust the mode.
    const int rc = sqlplrq(agent, &q);
    *mode = q.heldMode;
    return rc;
}

void logFailure(uint32_t function, uint32_t probe, const char* text, int rc) {
    (void)sqluReportErrToDiag(text, rc, 0, __LINE__, kModule);
    sqlt_logerr_str(SQLU_COMPONENT, function, probe, text, &rc, sizeof rc, SQLT_LEVEL_ERROR);
}

// A warning (a positive answer) is noted and passes as success.
int settled(int rc, const char* warning) {
    if (rc > 0) {
        (void)sqluReportErrToDiag(warning, rc, 0, __LINE__, kModule);
        return 0;
    }
    return rc;
}

SQLU_ROW_LOCK_NAME keptName(const SQLE_APP_UTILITY_ENTRY& e) { return {e.lockName[0], e.lockName[1], e.lockNameRow}; }

}  // namespace

// Success alone does not mean that the row is locked: when the attempts run out the code can be 0
// with *held 0, so callers test both.
extern "C" int sqluLockSysTablesRow(sqle_agent_privatecb* agent, const SQLU_ROW_LOCK_NAME* name, int32_t* held) {
    *held = 0;
    if (!agent || !agent->application || !name) return SQLO_CALL_FAILED;
    SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
    (void)sqloxltcEx(&e.latch);
    int rc = 0;
    // The bit makes a repeated call harmless: no second request is made and *held is 1.
    if (e.heldLocks & SQLU_HELD_CATALOG_ROW) {
        sqltData(uint32_t(SQLU_COMPONENT) << 16 | SQLU_FN_LOCK_CATALOG_ROW, 5, 48,
                 "Catalog lock already held. Can proceed normally.");
        *held = 1;
    } else {
        uint32_t mode = 0;
        // A request that succeeds is still checked by the query, and the loop tries again while
        // the query finds no mode. A negative code from either call ends it at once. The query's
        // code replaces that of the request.
        for (int attempt = 0; attempt < SQLU_CATALOG_ROW_ATTEMPTS && mode == 0 && rc >= 0; ++attempt) {
            SQLP_LOCK_REQUEST r = rowLock(*name, SQLP_MODE_U, SQLP_DURATION_HELD, SQLP_ATTR_HOLD);
            if ((rc = sqlplrq(agent, &r)) < 0) {
                logFailure(SQLU_FN_LOCK_CATALOG_ROW, 10, "Error during systables row lock request.", rc);
            } else if ((rc = heldModeOf(agent, *name, &mode)) < 0) {
                logFailure(SQLU_FN_LOCK_CATALOG_ROW, 20, "Error during systables row lock request.", rc);
            }
        }
        if (rc >= 0 && mode) {
            // Bit and name are stored together under the latch and only once the query has
            // confirmed the lock, because release and downgrade rely on the name.
            e.heldLocks |= SQLU_HELD_CATALOG_ROW;
            e.lockName[0] = name->poolId;
            e.lockName[1] = name->objectId;
            e.lockNameRow = name->rowId;
            *held = 1;
        } else if (rc >= 0) {
            (void)sqluReportErrToDiag("Failed to get SYSTABLES lock w/hold.", int32_t(mode), 0, __LINE__, kModule);
        }
    }
    (void)sqloxultEx(&e.latch);
    return settled(rc, "Lock warning detected during hold.");
}

// Removes the hold, not the lock itself: the downgrade that follows in sqluInitialLoadCommit still
// expects to find it. Without the bit there is nothing to do and the result is 0 with *released 0.
extern "C" int sqluReleaseSysTablesRow(sqle_agent_privatecb* agent, int32_t* released) {
    *released = 0;
    if (!agent || !agent->application) return SQLO_CALL_FAILED;
    SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
    (void)sqloxltcEx(&e.latch);
    int rc = 0;
    if (e.heldLocks & SQLU_HELD_CATALOG_ROW) {
        const SQLU_ROW_LOCK_NAME name = keptName(e);
        uint32_t mode = 0;
        if ((rc = heldModeOf(agent, name, &mode)) < 0) {
            logFailure(SQLU_FN_RELEASE_CATALOG_ROW, 10, "Error during systables row lock request.", rc);
        } else if (mode) {
            // The request carries the mode that the query found, so it matches the lock even if
            // that is no longer U.
            SQLP_LOCK_REQUEST r = rowLock(name, mode, SQLP_DURATION_HELD, SQLP_ATTR_HOLD);
            if ((rc = sqlpluhd(agent, &r)) < 0) {
                logFailure(SQLU_FN_RELEASE_CATALOG_ROW, 20, "Error unholding systables row lock request.", rc);
                (void)sqloxultEx(&e.latch);
                // Leaving here keeps the bit set, so a later call, such as the one in the rollback
                // callback, tries again.
                return rc;
            }
            *released = 1;
        } else {
            (void)sqluReportErrToDiag("Expected lock on systables but none was found.  Can proceed normally.", 0, 0,
                                      __LINE__, kModule);
        }
        // The bit also goes when no lock was found, since there is then nothing left to release; a
        // failed query keeps it.
        if (rc >= 0) e.heldLocks &= ~uint32_t(SQLU_HELD_CATALOG_ROW);
    }
    (void)sqloxultEx(&e.latch);
    return settled(rc, "Lock warning detected during unhold.");
}

// Does not look at the held bit, which the release has already cleared by then; the release leaves
// the kept name in place for this call.
extern "C" int sqluDowngradeSysTablesRow(sqle_agent_privatecb* agent, uint32_t newMode, int32_t* downgraded) {
    *downgraded = 0;
    if (!agent || !agent->application) return SQLO_CALL_FAILED;
    // The name was kept while the lock was held; it is read without the latch.
    const SQLU_ROW_LOCK_NAME name = keptName(agent->application->utility);
    uint32_t mode = 0;
    int rc = heldModeOf(agent, name, &mode);
    if (rc < 0) {
        logFailure(SQLU_FN_DOWNGRADE_CATALOG_ROW, 10, "Error during systables row lock request.", rc);
        return rc;
    }
    if (!mode) {
        (void)sqluReportErrToDiag("Expected lock on systables but none was found.  Can proceed normally.", 0, 0,
                                  __LINE__, kModule);
        return settled(rc, "Lock warning detected during downgrade.");
    }
    SQLP_LOCK_REQUEST r = rowLock(name, newMode, SQLP_DURATION_HELD, 0);
    // The request states both ends of the change: mode is the wanted one and heldMode the present
    // one.
    r.heldMode = mode;
    if ((rc = sqlpDowngradeLock(agent, &r)) < 0) {
        logFailure(SQLU_FN_DOWNGRADE_CATALOG_ROW, 20, "Error downgrading systables row lock.", rc);
        return rc;
    }
    *downgraded = 1;
    return settled(rc, "Lock warning detected during downgrade.");
}

namespace {

constexpr const char* kCommitProbe = "SQLUCOM1";

// Hands back the sqlcode it has just set, so a caller can return it directly as its own result.
int setInternal(const char* token, sqlca* ca) {
    const sqluv_sqlca_token t{token, SQLUV_TOKEN_TEXT};
    sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, kCommitProbe, 1, &t, ca);
    return ca->sqlcode;
}

}  // namespace

// Returns 0 once the commit is done; otherwise a negative call code for missing arguments, or the
// sqlcode left in `ca`. It runs only where the application's node is the catalog node.
extern "C" int sqluInitialLoadCommit(sqle_agent_privatecb* agent, const SQLU_ROW_LOCK_NAME* name, sqlca* ca) {
    if (!agent || !agent->application || !name || !ca) return SQLO_CALL_FAILED;
    if (agent->application->node != agent->application->catalogNode) {
        (void)sqluReportErrToDiag("Error during lock hold processing.", 0, 0, __LINE__, kModule);
        return setInternal("catalog partition micro task", ca);
    }
    int32_t held = 0;
    if (int rc = sqluLockSysTablesRow(agent, name, &held); rc < 0) {
        (void)sqluReportErrToDiag("Problems holding systables lock.", rc, 0, __LINE__, kModule);
        sqluMapReasonCode(agent, ca, kCommitProbe, rc);
        return ca->sqlcode;
    }
    // The lock call reported no error, yet the query never showed a mode. Committing now would
    // leave the table without its mark.
    if (!held) return setInternal("Unable to lock SYSTABLES.", ca);
    uint32_t out = 0;
    const int rc = sqluv_commit(agent, &out, ca, 0);
    // Both answers count, since either one can report the failure. The row stays held here; the
    // rollback callback releases it.
    if (rc != 0 || ca->sqlcode < 0) {
        (void)sqluReportErrToDiag("Error during first call to sqluv_commit.", rc, ca->sqlcode, __LINE__, kModule);
        const sqluv_sqlca_token t{"Error during initial load commit.", SQLUV_TOKEN_TEXT};
        sqluv_update_sqlca(SQLU_SQLCODE_SYSTEM_ERROR, kCommitProbe, 1, &t, ca);
        return ca->sqlcode;
    }
    // The commit has already taken place, so trouble in either step is logged and the result stays
    // 0. The hold goes first, then the mode is lowered.
    int32_t released = 0, downgraded = 0;
    if (sqluReleaseSysTablesRow(agent, &released) < 0 || !released)
        (void)sqluReportErrToDiag("Problems unholding systables lock.", released, 0, __LINE__, kModule);
    if (sqluDowngradeSysTablesRow(agent, SQLU_CATALOG_ROW_AFTER_COMMIT, &downgraded) < 0 || !downgraded)
        (void)sqluReportErrToDiag("Problems downgrading systables lock.", downgraded, 0, __LINE__, kModule);
    return 0;
}
