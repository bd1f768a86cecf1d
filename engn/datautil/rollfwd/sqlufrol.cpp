// The rollforward worker of one partition: the engine's rollforward
// control made or continued, the load copies the replay meets restored in
// between (sqlprLoadCopy, which calls back sqludcpy), the forward recovery
// run and, for the stop actions, completed; then the table spaces checked,
// the node information and the reply sqlca filled.
#include <cstdio>
#include <cstring>
#include <string>

#include "sqld.h"
#include "sqleagent.h"
#include "sqlofolder.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlurfwd.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

constexpr uint32_t kFn = 2462;
// Passed as the last argument of the engine's forward recovery: one request may run with kModeRun
// several times, once for each load copy met, and then once with kModeComplete.
constexpr uint32_t kModeRun = 1, kModeComplete = 2, kModeCancel = 3, kModeContinue = 4;
// Given to sqldDelTCBsInPool in place of a single table-space number.
constexpr uint16_t kAllPools = 0xFFFE;
// Positive results that count as success here; okResult and completed both accept them.
constexpr int32_t kWarnPending = 2160, kWarnHistory = 2172;
// The first is written into the control before sqlprLoadCopy is called, the second is read back
// after it.
constexpr uint32_t kLoadCopyContinue = 11, kLoadCopyTerminated = 12;
// 69 bytes of path and the 0xFF separator fill the 70 bytes of the sqlca's tokens exactly; a
// longer token would be left out whole.
constexpr size_t kPathToken = 69;
constexpr uint32_t kPathNotUsable = 0x3;

enum AdminMessage : int {
    kStart = 1602, kDatabaseRun = 1603, kTableSpaceRun = 1604, kDatabaseComplete = 1605, kTableSpaceComplete = 1606,
    kContinue = 1608, kDatabaseCancel = 1609, kTableSpaceCancel = 1610, kEnd = 1611,
};

// The tokens are the database name followed by two 0xFF separators; a null name becomes an empty
// one.
void admin(int message, const char* dbName) {
    std::string tokens = std::string(dbName ? dbName : "") + char(0xFF) + char(0xFF);
    (void)sqlt_logadmin(SQLU_COMPONENT, kFn, message, tokens.c_str(), SQLT_LEVEL_INFO);
}

// `format` must take exactly one int; a line beyond 95 characters is cut.
void logRc(uint32_t probe, const char* format, int32_t rc) {
    char line[96];
    std::snprintf(line, sizeof line, format, int(rc));
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
}

// Narrower than completed(): a recovery that stopped early is completed but not ok, so the later
// table-space check and status query cannot replace its code.
bool okResult(int32_t rc) { return rc == 0 || rc == kWarnPending || rc == kWarnHistory; }
bool completed(int32_t rc) {
    return rc == 0 || rc == SQLU_RFWD_RC_STOPPED_EARLY || rc == kWarnPending || rc == kWarnHistory ||
           rc == SQLU_RFWD_RC_COMPLETE_WARNING;
}

// What one request does with the engine; the outputs of its recoveries.
struct Run {
    SQLU_RFWD_ARGS& a;
    const char* dbName;
    SQLP_FRAPP* control = nullptr;
    // Negative for a rollforward that starts; 0 and above when a load copy must be restored before
    // the recovery runs.
    int64_t position = -1;
    int32_t intOut = 0;
    int64_t first = 0, last = 0;
    uint32_t reached = 0;
    // Tells outputs that a recovery was given to fill from the zeros they start with, so that
    // fillError does not take an untouched `reached` for a time.
    bool haveReached = false;

    // Runs the recovery for the table spaces or for the whole database. The pools of the control
    // go before those of the request, because a continued request need not repeat the list the
    // rollforward began with.
    int32_t recover(uint16_t action, uint32_t mode) {
        const int32_t rc = a.tableSpaceFlag
                               ? sqlpForwardRecoveryTblSpace(a.agent, action, a.stopTime, a.overflowPath, &intOut,
                                                             &first, &last, &reached, control && control->poolCount
                                                                                         ? &poolList : a.pools,
                                                             mode)
                               : sqlpForwardRecovery(a.agent, action, a.overflowPath, &intOut, &first, &last, &reached,
                                                     mode);
        haveReached = true;
        return rc;
    }
    // A failed drop leaves the result of the request as it is.
    void dropTables() {
        if (int rc = sqldDelTCBsInPool(a.agent, kAllPools); rc < 0) (void)rc;
    }
    // Points into the control's own poolIds, so it is valid only while the control exists.
    SQLB_POOL_ID_LIST poolList{};
};

// Steps 7 and 8: the control, then the load copies and the recovery.
int32_t rollForward(Run& r) {
    SQLU_RFWD_ARGS& a = r.a;
    if (int rc = sqlpGetFrapp(a.agent, r.position, a.action, &r.control)) return rc;
    // Only a new rollforward fills the control. A continued one keeps the action, stop time and
    // pools it began with, whatever the present request carries.
    if (r.position < 0) {
        SQLP_FRAPP& c = *r.control;
        c.action = a.action;
        c.tableSpaceFlag = a.tableSpaceFlag;
        c.online = a.online;
        c.stopTimeValue = a.stopTime;
        // At most 26 characters, the length of a time such as SQLU_RFWD_END_OF_LOGS_TEXT.
        if (a.stopText) std::snprintf(c.stopTime, sizeof c.stopTime, "%.26s", a.stopText);
        c.poolCount = 0;
        if (a.pools && a.pools->poolIds)
            for (uint32_t i = 0; i < a.pools->count && i < std::size(c.poolIds); ++i) c.poolIds[c.poolCount++] = a.pools->poolIds[i];
        if (int rc = sqlpAddDroppedTblToFRAPP(a.agent, a.droppedTable, a.exportFolder)) return rc;
    }
    r.poolList = {r.control->poolCount, r.control->poolIds};
    // A restore of a load copy that waits for its caller is continued.
    if (r.position >= 0 && r.control->loadCopy.agentState != 0) r.control->loadCopy.loadCopyState = kLoadCopyContinue;
    admin(kStart, r.dbName);
    int32_t rc = 0;
    // Each pass runs the recovery once, after restoring a copy if one is due. Example: position -1
    // runs the recovery, which answers SQLP_RFW_LOAD_COPY with loadCopyPosition 0; the next pass
    // restores that copy and runs the recovery again from the same control.
    for (;;) {
        if (r.position >= 0) {
            SQLD_RECOV_INFO recovery{};
            (void)sqldInitRecovInfo(&recovery);
            rc = sqlprLoadCopy(a.agent, &r.control->loadCopy, &recovery, a.ca);
            // These two end the request before the recovery runs: the caller must answer first.
            if (rc == SQLU_RFWD_SQL_COPY_WAITING || rc == SQLU_RFWD_RC_NEXT_LOAD_COPY) return rc;
            // A restore that was terminated is logged and the replay goes on without that copy;
            // another failure ends the rollforward.
            if (rc == SQLU_RFWD_SQL_COPY_FAILED && r.control->loadCopy.loadCopyState == kLoadCopyTerminated) {
                logRc(20, "Load copy image restore terminated with rc %d", rc);
            } else if (rc != 0) {
                logRc(30, "Error %d when restoring load copy image", rc);
                return rc;
            }
        } else {
            admin(a.tableSpaceFlag ? kTableSpaceRun : kDatabaseRun, r.dbName);
        }
        // The control's action, not the request's, so a continued rollforward goes on as it was
        // started.
        rc = r.recover(r.control->action, kModeRun);
        // The stop actions drop the descriptors in complete() instead, after their second recovery
        // call.
        if (!a.tableSpaceFlag && a.action == SQLU_RFWD_ROLL && (rc == 0 || rc == SQLU_RFWD_RC_STOPPED_EARLY))
            r.dropTables();
        if (rc == SQLP_RFW_LOAD_COPY && r.control->loadCopyPosition >= 0) {
            // A copy to restore: the next pass restores it, unless the
            // caller must act on its media first (3799 again).
            r.control->loadCopy.loadCopyState = SQLP_LOAD_COPY_START;
            r.position = r.control->loadCopyPosition;
            continue;
        }
        r.position = r.control->loadCopyPosition;
        return rc;
    }
}

// Step 10: the completion of the stop actions.
int32_t complete(Run& r, int32_t rc) {
    SQLU_RFWD_ARGS& a = r.a;
    admin(a.tableSpaceFlag ? kTableSpaceComplete : kDatabaseComplete, r.dbName);
    // Kept because the completion may answer 0 and so hide that the run stopped before the stop
    // time.
    const int32_t first = rc;
    rc = r.recover(a.action, kModeComplete);
    if (!a.tableSpaceFlag) {
        if (completed(rc)) r.dropTables();
        return rc;
    }
    // For table spaces the early stop outlives the completion: a run with
    // SQLU_RFWD_RC_STOPPED_EARLY and a completion with 0 give SQLU_RFWD_RC_STOPPED_EARLY. A
    // completion that failed keeps its own code.
    if (first == SQLU_RFWD_RC_STOPPED_EARLY && completed(rc) && rc != SQLU_RFWD_RC_STOPPED_EARLY)
        rc = SQLU_RFWD_RC_STOPPED_EARLY;
    return rc;
}

void fillError(Run& r, int32_t rc) {
    SQLU_RFWD_ARGS& a = r.a;
    sqlca* ca = a.ca;
    // The time reached: "END OF LOGS" when the recovery reached none.
    int64_t reached = r.haveReached && r.last > 0 ? int64_t(r.reached) : -1;
    if (rc == SQLU_RFWD_RC_NO_TIME && reached <= 0) reached = -1;
    char timeToken[32] = "END OF LOGS";
    // Zero and -1 both leave the text "END OF LOGS".
    if (reached != -1 && reached > 0) (void)sqlzLongTimeToISO(reached, timeToken);
    // A failed copy must not be reported with a sqlca that shows success or a warning: with
    // sqlcode 0 it becomes -1042 here, and the next test then returns.
    if (rc == SQLU_RFWD_SQL_COPY_FAILED && ca->sqlcode != SQLU_RFWD_SQL_COPY_FAILED && ca->sqlcode >= 0) {
        logRc(40, "Load copy restore failed with rc %d while the sqlca shows none", rc);
        ca->sqlcode = SQLU_RFWD_SQL_SYSTEM;
    }
    // An sqlcode already set is more exact than one mapped from `rc`, so it stays, with its
    // tokens.
    if (ca->sqlcode != 0) return;
    (void)sqlpMapRc(a.agent, rc, "sqlufrol", ca);
    const char* nodeText = a.nodeInfo ? a.nodeInfo->nextarclog : "";
    const int16_t node = a.nodeInfo ? a.nodeInfo->nodenum : 0;
    sqluRfwdLogError(rc, r.dbName, nodeText, a.exportFolder, "", r.first, ca, r.intOut, timeToken, node);
}

}  // namespace

// The return value only says whether the control stays with the database; the outcome itself is in
// the sqlca and in loadCopyPosition.
uint32_t sqlufrol(SQLU_RFWD_ARGS* args) {
    SQLU_RFWD_ARGS& a = *args;
    Run r{a, a.agent && a.agent->database ? a.agent->database->alias : ""};
    uint32_t now = 0;
    int32_t rc = sqlogmt(&now);
    const int32_t positionIn = a.loadCopyPosition ? *a.loadCopyPosition : -1;
    if (rc == 0 && a.filter && *a.filter) {
        // No DATALINK support: a filter cannot be set up.
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 50, "DATALINK filter set-up failed", nullptr, 0, SQLT_LEVEL_ERROR);
        rc = SQLP_RFW_NOT_MODELLED;
    }
    bool ended = rc != 0;
    // A cancel works on the control the database holds and makes none. It skips the table-space
    // check and the status query, and clearing loadCopyPosition lets the control be freed at the
    // end.
    if (!ended && a.action == SQLU_RFWD_CANCEL) {
        r.control = sqlpHeldFrapp(a.agent);
        admin(a.tableSpaceFlag ? kTableSpaceCancel : kDatabaseCancel, r.dbName);
        rc = r.recover(a.action, kModeCancel);
        if (!a.tableSpaceFlag && rc == SQLU_RFWD_RC_CANCELLED) r.dropTables();
        if (a.nodeInfo) a.nodeInfo->state = 1;
        if (r.control) r.control->loadCopyPosition = -1;
        ended = true;
    }
    bool check = false;
    if (!ended) {
        // The value only marks a continuation: 5 is treated like 0, and the control knows where
        // the replay stands.
        if (positionIn >= 0) r.position = 0;
        if (a.action == SQLU_RFWD_CONTINUE_TS) {
            admin(kContinue, r.dbName);
            r.control = sqlpHeldFrapp(a.agent);
            if (!r.control) {
                rc = SQLP_RFW_NO_CONTROL;
            } else {
                r.poolList = {r.control->poolCount, r.control->poolIds};
                rc = r.recover(r.control->action, kModeContinue);
                // A continuation that succeeds still reports the result saved in the control.
                if (rc == 0 && r.control->savedResult) rc = r.control->savedResult;
            }
            check = true;
        } else if (r.position < 0 && a.overflowPath && *a.overflowPath &&
                   (sqloPathType(a.overflowPath, 5) & kPathNotUsable)) {
            // Zero-filled and one byte longer than the copy, so the token is terminated even when
            // the path is cut.
            char token[kPathToken + 1] = {};
            std::memcpy(token, a.overflowPath, strnlen(a.overflowPath, kPathToken));
            a.ca->sqlcode = SQLU_RFWD_SQL_BAD_OVERFLOW;
            std::memcpy(a.ca->sqlerrp, "sqlufrol", 8);
            a.ca->sqlerrml = 0;
            sqluRfwdAppendToken(a.ca, token);
            // Returns before a control is asked for, so there is nothing to free; the caller's
            // position is already negative on this branch.
            return SQLU_RFWD_REPLY_ENDED;
        } else {
            rc = rollForward(r);
            if (rc == SQLU_RFWD_SQL_COPY_WAITING || rc == SQLU_RFWD_RC_NEXT_LOAD_COPY) {
                check = true;
            } else {
                // The engine codes from 0x80100000 up are negative as int32_t, so stopping early
                // clears the position too.
                if (rc < 0 && r.control) r.control->loadCopyPosition = -1;
                // Completion follows only a run that ended with 0 or stopped early; a warning such
                // as 2160 goes back without it.
                if ((a.action == SQLU_RFWD_STOP || a.action == SQLU_RFWD_ROLL_AND_STOP) &&
                    (rc == 0 || rc == SQLU_RFWD_RC_STOPPED_EARLY))
                    rc = complete(r, rc);
                check = true;
            }
        }
    }
    if (check) {
        if (okResult(rc))
            if (int32_t tc = sqlpCheckTablespaces(a.agent, a.tableSpaceFlag); tc < 0) rc = tc;
        // A separate sqlca, so the status query cannot overwrite the caller's. Its code counts
        // only when the recovery is ok and gave no intOut: rc 0, intOut 0 and a query code of 2172
        // give 2172.
        sqlca query{};
        (void)sqluRfwdEngine().query(a.agent, SQLU_RFWD_STATUS, "", a.overflowPath, 0, a.nodeInfo, &query);
        if (okResult(rc) && r.intOut) rc = r.intOut;
        else if (okResult(rc) && query.sqlcode) rc = query.sqlcode;
    }
    // Step 12: an interrupt ends the request as such.
    if (a.agent && a.agent->application && a.agent->application->interrupted) {
        // Cleared so that the same interrupt does not end the next request as well.
        a.agent->application->interrupted = 0;
        rc = SQLU_RFWD_RC_INTERRUPTED;
    }
    // 3799 is a question to the caller and not an error, so it gets no error tokens.
    if (rc != 0 && rc != SQLU_RFWD_SQL_COPY_WAITING) fillError(r, rc);
    admin(kEnd, r.dbName);
    // Step 13: the reply, and whether the control stays with the database.
    SQLP_FRAPP* held = r.control ? r.control : sqlpHeldFrapp(a.agent);
    // A failed rollforward cannot be continued: without a position the control is freed below.
    if (rc < 0 && held) held->loadCopyPosition = -1;
    const bool kept = held && held->loadCopyPosition >= 0;
    // The caller sends this value back with its next request: 0 continues the held rollforward, -1
    // starts a new one.
    if (a.loadCopyPosition) *a.loadCopyPosition = kept ? 0 : -1;
    if (kept) return SQLU_RFWD_REPLY_KEPT;
    if (held) (void)sqlpFreeFrapp(a.agent);
    return SQLU_RFWD_REPLY_ENDED;
}
