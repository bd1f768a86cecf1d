// The table-space actions of a load's pending entries: the states at
// commit (16, 19, 20), the flush of roll-forward (17), the recovery points
// (23) and the non-recoverable load met in roll-forward (28).
#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqluvtl.h"

namespace {

using namespace sqluvtl;

// Carries out the table-space side of a load's pending entry: pool states, flushes and recovery
// LSNs. Each entry point reads the entry into an ObjectList and loops over its pools; most ask
// sqluCheckPoolReplay first whether the pool still needs the entry. A pool's recovery LSN links
// the steps, since it tells which commit last claimed the pool and is zeroed once the work is
// done. Errors go through failPool, and the roll-forward functions also read and set
// recovery->outcome.
constexpr uint32_t kPoolStatusRestorePending = 0x80020037;
constexpr uint32_t kPoolStatusRfwInProgress = 0x80020033;
constexpr uint32_t kPoolStatusNotRestored = 0x80020035;
constexpr uint32_t kFlushMode = 18;
constexpr uint32_t kPurgeOption = 0;
constexpr uint32_t kOpClear = 0, kOpReplace = 6, kOpTest = 12;
constexpr uint32_t kNonRecoverableFunction = 525, kNonRecoverableProbe = 10;

// The arguments that poolRequest takes after the pool: the state to replace, the state bits, and
// the operation.
struct Request {
    uint32_t current, bits, operation;
};
// An action other than the two clearing ones takes the default and exchanges load pending for
// backup pending.
Request requestOf(uint32_t action) {
    switch (action) {
        case SQLU_PENDING_CLEAR_LOAD_PENDING: return {0, SQLU_POOL_LOAD_PENDING, kOpClear};
        case SQLU_PENDING_CLEAR_IN_PROGRESS: return {0, SQLU_POOL_LOAD_IN_PROGRESS, kOpClear};
        default: return {SQLU_POOL_LOAD_PENDING, SQLU_POOL_BACKUP_PENDING, kOpReplace};
    }
}

SQLU_AGENT_VIEW viewOf(sqle_agent_privatecb* agent) {
    SQLU_AGENT_VIEW v;
    sqluAgentView(agent, &v);
    return v;
}

// Without recovery information nothing counts as stopped.
bool stopped(const SQLD_RECOV_INFO* recovery) { return recovery && (recovery->outcome & SQLU_RFW_STOP_MASK); }

SQLB_OBJECT_DESC slotObject(const uint8_t* slots, int n) {
    SQLB_OBJECT_DESC d{};
    sqluSlotObject(slots, n, &d);
    return d;
}

// The slots of table space p: those not skipped whose object lies in it.
bool slotOfPool(const uint8_t* slots, int n, uint16_t poolId) {
    // Without the objectId test, an empty slot whose pool id reads 0 would count as an object of
    // pool 0.
    const SQLB_OBJECT_DESC o = slotObject(slots, n);
    return !(sqluSlotFlags(slots, n) & SQLU_SLOT_SKIP) && o.objectId != 0 && o.poolId == poolId;
}

// Whether one of the table space's objects still needs the entry.
int anySlotNeedsReplay(sqle_agent_privatecb* agent, const uint8_t* slots, uint16_t poolId, const SQLP_LSN& lsn,
                       int32_t status, int32_t kind1Exception, SQLD_RECOV_INFO* recovery, int* needs) {
    *needs = 0;
    // Stops at the first object that needs the entry, since one is enough to act on the whole
    // pool. A pool with no slot of its own gives 0, and an error also leaves *needs at 0.
    for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS && !*needs; ++n) {
        if (!slotOfPool(slots, n, poolId)) continue;
        int32_t replay = 0, comparison = 0;
        if (int rc = checkObject(agent, lsn, slotObject(slots, n), status, &replay, &comparison, recovery, nullptr, 1,
                                 0, kind1Exception))
            return rc;
        *needs = replay;
    }
    return 0;
}

// Returns the answer of handleBadPool, not rc. With 0 the caller goes on to the next pool, so a
// caller that must report the original error has to keep rc itself.
int failPool(sqle_agent_privatecb* agent, const char* what, uint16_t poolId, int rc, SQLD_RECOV_INFO* recovery) {
    report(what, rc, poolId, __LINE__);
    return handleBadPool(agent, poolId, rc, recovery);
}

}  // namespace

extern "C" int sqluSetLoadPoolStates(sqle_agent_privatecb* agent, uint32_t action, const uint8_t* entry,
                                     const SQLP_LSN* lsn, SQLD_RECOV_INFO* recovery) {
    ObjectList list;
    // A list that cannot be read returns before any pool is touched.
    if (int rc = readObjectList(entry, &list)) return rc;
    const SQLU_AGENT_VIEW view = viewOf(agent);
    const bool restart = view.utilityState == SQLE_UTILITY_RESTART;
    const Request r = requestOf(action);
    for (uint32_t i = 0; i < list.poolCount; ++i) {
        const uint16_t pool = list.pools[i];
        if (restart) {
            // Only a table space whose recovery point the load's commit set.
            int32_t status = 0, replay = 0;
            SQLP_LSN recoveryLsn{};
            int rc = sqluCheckPoolReplay(agent, lsn, pool, &status, &replay, recovery);
            if (rc == 0 && replay) rc = sqlbGetPoolRecoveryLSN(view.globals, pool, &recoveryLsn);
            if (rc) {
                if (int bad = failPool(agent, "Pool state check failed", pool, rc, recovery)) return bad;
                continue;
            }
            // Equality is required: a recovery LSN earlier or later than this commit's belongs to
            // other work, and the pool's states are left alone.
            if (!replay || compareLsn(recoveryLsn, *lsn) != 0) continue;
        }
        int rc = poolRequest(view.globals, pool, r.current, r.bits, r.operation);
        // The recovery LSN is zeroed only after the state change succeeded. A failed change
        // therefore leaves the pool eligible for another pass, while a pool already done no longer
        // matches *lsn and is skipped.
        if (rc == 0 && restart) {
            const SQLP_LSN zero{};
            rc = sqlbSetPoolRecoveryLSN(view.globals, pool, &zero);
        }
        if (rc)
            if (int bad = failPool(agent, "Unable to set pool state", pool, rc, recovery)) return bad;
    }
    return 0;
}

extern "C" int sqluFlushLoadPools(sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                                  SQLD_RECOV_INFO* recovery) {
    // Tested before the entry is read, so a stopped roll-forward answers 0 without looking at the
    // list.
    if (stopped(recovery)) return 0;
    ObjectList list;
    if (int rc = readObjectList(entry, &list)) return rc;
    const SQLU_AGENT_VIEW view = viewOf(agent);
    for (uint32_t i = 0; i < list.poolCount; ++i) {
        const uint16_t pool = list.pools[i];
        int32_t status = 0, replay = 0;
        int rc = sqluCheckPoolReplay(agent, lsn, pool, &status, &replay, recovery);
        if (rc == 0 && uint32_t(status) == kPoolStatusRestorePending) {
            // The table space's recovery point lies before the load: it must be restored.
            SQLP_LSN point{};
            // A zero point means that none is set. With lsn 0x200, a point of 0x100 puts the pool
            // into restore pending, while 0x200 or zero leaves its state as it is.
            if ((rc = sqlbGetPoolRecoveryLSN(view.globals, pool, &point)) == 0 && !isZero(point) &&
                compareLsn(point, *lsn) < 0)
                rc = poolRequest(view.globals, pool, SQLU_POOL_LOAD_PENDING | SQLU_POOL_RFW_PENDING,
                                 SQLU_POOL_RESTORE_PENDING, kOpReplace);
        }
        int needs = 0;
        // Runs only if the state change above succeeded; a pool whose objects are all up to date
        // is neither flushed nor purged.
        if (rc == 0 && replay) rc = anySlotNeedsReplay(agent, entry, pool, *lsn, status, 0, recovery, &needs);
        if (rc == 0 && needs) {
            SQLP_LSN highest;
            // All bytes 0xFF form the highest possible LSN, so the limit given to the flush
            // excludes no page.
            std::memset(highest.bytes, 0xFF, sizeof highest.bytes);
            // The purge depends on the flush: if the flush fails, the pool's pages are not purged.
            if ((rc = sqlbFlush(&highest, kFlushMode, pool)) == 0) rc = sqlbPurgePool(view.globals, pool, kPurgeOption);
        }
        // Returns the original rc rather than failPool's answer, which serves only to decide
        // whether the error ends the walk. When that answer is 0, the error is dropped and the
        // next pool follows.
        if (rc && failPool(agent, "Flush of a loaded pool failed", pool, rc, recovery)) {
            if (recovery) recovery->outcome = SQLU_RFW_FAILED;
            return rc;
        }
    }
    return 0;
}

extern "C" int sqluRedoLoadPoolRecovery(sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                                        SQLD_RECOV_INFO* recovery) {
    ObjectList list;
    if (int rc = readObjectList(entry, &list)) return rc;
    const SQLU_AGENT_VIEW view = viewOf(agent);
    // Read once, so the decisions for each pool rest on the outcome as it stood on entry, even if
    // a call in the loop changes it.
    const uint32_t outcome = recovery ? recovery->outcome : 0;
    bool did = false;
    int failure = 0;
    for (uint32_t i = 0; i < list.poolCount && !failure; ++i) {
        const uint16_t pool = list.pools[i];
        int32_t status = 0, replay = 0;
        int rc = sqluCheckPoolReplay(agent, lsn, pool, &status, &replay, recovery);
        // An error is not skipped here: it passes the guarded steps below and reaches failPool at
        // the end of the loop body.
        if (rc == 0 && !replay) continue;
        // With a stop bit set, the objects keep their life LSN and only the pool's state and
        // recovery LSN are considered.
        if (rc == 0 && !(outcome & SQLU_RFW_STOP_MASK)) {
            for (int n = 0; rc == 0 && n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
                if (!slotOfPool(entry, n, pool)) continue;
                int32_t slotReplay = 0, comparison = 0;
                rc = checkObject(agent, *lsn, slotObject(entry, n), status, &slotReplay, &comparison, recovery,
                                 nullptr, 1, 0, 1);
                if (rc == 0 && slotReplay) {
                    // The range n to n keeps the change to this pool's object; slots of other
                    // pools wait for their own turn in the outer loop.
                    rc = sqluChangeObjectsLifeLSN(agent, entry, lsn, n, n, recovery);
                    did = true;
                }
            }
            // The status is read again because the work on the slots may have changed it, and the
            // choices below depend on it.
            if (rc == 0) rc = sqluCheckPoolReplay(agent, lsn, pool, &status, &replay, recovery);
            if (rc == 0 && !replay) continue;
        }
        if (rc == 0 && outcome == SQLU_RFW_RESTORE_PENDING && uint32_t(status) != kPoolStatusNotRestored) {
            // Chooses the state that restore pending replaces. Status 0x80020033 gives
            // roll-forward in progress whatever the utility state; otherwise a table-space
            // roll-forward gives roll-forward pending, and anything else gives 0.
            const uint32_t current = uint32_t(status) == kPoolStatusRfwInProgress ? SQLU_POOL_RFW_IN_PROGRESS
                                     : view.utilityState == SQLE_UTILITY_TS_ROLLFORWARD ? SQLU_POOL_RFW_PENDING
                                                                                        : 0;
            rc = poolRequest(view.globals, pool, current, SQLU_POOL_RESTORE_PENDING, kOpReplace);
            did = true;
        }
        SQLP_LSN point{};
        if (rc == 0) rc = sqlbGetPoolRecoveryLSN(view.globals, pool, &point);
        // Here a point before the entry's LSN is cleared too, not just an equal one: for lsn 7,
        // points 5 and 7 are zeroed and 9 is kept. A failed roll-forward keeps its point.
        if (rc == 0 && outcome != SQLU_RFW_FAILED && !isZero(point) && compareLsn(point, *lsn) <= 0) {
            const SQLP_LSN zero{};
            rc = sqlbSetPoolRecoveryLSN(view.globals, pool, &zero);
            did = true;
        }
        if (rc) failure = failPool(agent, "Redo of the load's pool recovery failed", pool, rc, recovery);
    }
    // If no pool needed work and none failed, the outcome stays as it was.
    if (recovery && (did || failure)) {
        // A failure does not turn a restore-pending outcome into a failed one, and done is written
        // only when no stop bit is set.
        if (failure && recovery->outcome != SQLU_RFW_RESTORE_PENDING) recovery->outcome = SQLU_RFW_FAILED;
        else if (!(recovery->outcome & SQLU_RFW_STOP_MASK)) recovery->outcome = SQLU_RFW_DONE;
    }
    return failure;
}

extern "C" int sqluResetLoadPoolRecoveryLSN(sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                                            SQLD_RECOV_INFO* recovery) {
    ObjectList list;
    if (int rc = readObjectList(entry, &list)) return rc;
    const SQLU_AGENT_VIEW view = viewOf(agent);
    for (uint32_t i = 0; i < list.poolCount; ++i) {
        SQLP_LSN point{};
        int rc = sqlbGetPoolRecoveryLSN(view.globals, list.pools[i], &point);
        // Only a point set at exactly this LSN is zeroed, so a pool claimed by another commit
        // keeps its own.
        if (rc == 0 && compareLsn(point, *lsn) == 0) {
            const SQLP_LSN zero{};
            rc = sqlbSetPoolRecoveryLSN(view.globals, list.pools[i], &zero);
        }
        if (rc)
            if (int bad = failPool(agent, "RecoveryLsn", list.pools[i], rc, recovery)) return bad;
    }
    return 0;
}

extern "C" int sqluLoadRecoveryPoints(sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                                      SQLD_RECOV_INFO* recovery) {
    // Restart only resets recovery LSNs; the marking and the redo below belong to roll-forward.
    if (sqlpRecMode(agent) == SQLP_REC_MODE_RESTART) return sqluResetLoadPoolRecoveryLSN(agent, entry, lsn, recovery);
    // The marking comes before the redo, and a nonzero result from it returns with the pools'
    // recovery untouched.
    if (sqluTableFoundUnavailable(-1))
        if (int rc = sqluMarkLoadObjectsInError(agent, entry, lsn, recovery)) return rc;
    return sqluRedoLoadPoolRecovery(agent, entry, lsn, recovery);
}

extern "C" int sqluSetNonRecoverablePools(sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                                          SQLD_RECOV_INFO* recovery) {
    if (stopped(recovery)) return 0;
    ObjectList list;
    if (int rc = readObjectList(entry, &list)) return rc;
    const SQLU_AGENT_VIEW view = viewOf(agent);
    for (uint32_t i = 0; i < list.poolCount; ++i) {
        const uint16_t pool = list.pools[i];
        int32_t status = 0, replay = 0;
        int needs = 0;
        int rc = sqluCheckPoolReplay(agent, lsn, pool, &status, &replay, recovery);
        // Passes 1 for the kind 1 exception, where sqluFlushLoadPools passes 0.
        if (rc == 0 && replay) rc = anySlotNeedsReplay(agent, entry, pool, *lsn, status, 1, recovery, &needs);
        // A test result of 0 skips both the message and the state change.
        if (rc == 0 && replay && needs &&
            poolRequest(view.globals, pool, SQLU_POOL_RESTORE_PENDING, SQLU_POOL_RESTORE_PENDING, kOpTest) != 0) {
            // A pool id has at most five digits, so the text needs at most 110 characters and its
            // terminator, and fits.
            char text[160];
            std::snprintf(text, sizeof text,
                          "Non-recoverable load encountered during ROLLFORWARD.\n"
                          "Tablespace with ID %d is put in Restore Pending State.",
                          int(pool));
            (void)sqlt_logerr_str(SQLU_COMPONENT, kNonRecoverableFunction, kNonRecoverableProbe, text, nullptr, 0,
                                  SQLT_LEVEL_ERROR);
            const uint32_t current = view.utilityState == SQLE_UTILITY_TS_ROLLFORWARD ? SQLU_POOL_RFW_PENDING : 0;
            rc = poolRequest(view.globals, pool, current, SQLU_POOL_RESTORE_PENDING, kOpReplace);
        }
        // As in the flush, rc is what the caller gets, and the outcome becomes failed only when
        // failPool gives a nonzero answer.
        if (rc && failPool(agent, "Non-recoverable pool", pool, rc, recovery)) {
            report("Unable to put the pool into restore pending", rc, pool, __LINE__);
            sqloDumpEDU(kvtEduCurrentId());
            if (recovery) recovery->outcome = SQLU_RFW_FAILED;
            return rc;
        }
    }
    return 0;
}
