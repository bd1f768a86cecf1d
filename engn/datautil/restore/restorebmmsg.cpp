// The restore buffer manipulators' messages to the agent: the first one's
// set-up done (the table-space restores start and the data flow is
// released), the end of the data (the database's end, the table-space
// restores ended, the image completed), and their errors and warnings.
#include <cstring>
#include <vector>

#include "kvtnumbers.h"
#include "restorefiles.h"
#include "restoreend.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqle.h"
#include "sqlp.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "utilqueues.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_BMMSG;

// Passes the code through, so a caller can mark the agent failed and return in one statement.
int32_t failed(SQLU_BAGT_CB* agent, int32_t code) {
    agent->state = SQLUD_STATE_FAILED;
    return code;
}

// Used when a message could not be queued. The caller picks the action, because some failures end
// the run with the internal variant.
int32_t sendFailed(int32_t* action, SQLU_BAGT_CB* agent, int32_t newAction, uint32_t probe) {
    *action = newAction;
    return failed(agent, sqluSetErrName(kFn, probe, probe + 1, &agent->errorRecord, SQLUD_SQLCODE_QUEUE,
                                        SQLU_QTOKEN_WRITE));
}

bool lastImage(const SQLU_BAGT_CB* agent) {
    const SQLUD_RESTORE_AGENT& r = agent->rst;
    return !r.creating && (!r.found || r.complete);
}


// The data of an image that carries none for this run ends at once.
int32_t endAtOnce(int32_t* action, SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    SQLU_END_MSG m{};
    if (sqludSendTo(agent, sqludFirstBM(), sqluKind::SQLU_END_OF_RESTORE_MSG, 1) != 0 ||
        sqluSendCtlMsg(&agent->eduList[2].queue.handle, &m.head, sqluKind::SQLU_END_OF_RESTORE_MSG, 1,
                       kvtEduCurrentId(), nullptr) != 0)
        return sendFailed(action, agent, SQLUD_ACTION_TERMINATE, 20);
    // The step is recorded only after both messages have gone out, so a failed send does not leave
    // the manipulator marked as told.
    run->edus[sqludFirstBM()].pendingStep = SQLUD_STEP_TOLD_END;
    return 0;
}

int32_t initComplete(int32_t* action, SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    SQLUD_RUN* run = r.run;
    const int32_t type = agent->restore.restoreType;
    if (type == 0 || type == 4) {
        if (r.creating)
            if (const int32_t rc = sqludCreateBRIFile(agent)) return rc;
        // The table spaces enter their restore with one write of the pool
        // table, made before any of their pages is written.
        const bool together = kvtStorageBeginPoolChanges(r.storage) == 0;
        // -1 means none. Ids are widened through 16 bits without sign, so even 0xFFFF becomes
        // 65535 and cannot be confused with it.
        int32_t refused = -1, first = -1;
        for (uint32_t i = 0; i < r.poolCount && refused < 0; ++i) {
            const SQLU_POOL_LIST_ENTRY& e = r.pools[i];
            if (e.notRestored) continue;
            if (first < 0) first = int32_t(uint16_t(e.poolId));
            // The first refusal ends the loop through its condition, and that table space is the
            // one named in the error.
            if (sqlbStartPoolRestore(r.storage, uint16_t(e.poolId), 0) != 0) refused = int32_t(uint16_t(e.poolId));
        }
        // The group is ended even after a refusal, so it is not left open. The refusal is then
        // reported ahead of any write error, as it names the exact table space.
        const int written = together ? kvtStorageEndPoolChanges(r.storage) : 0;
        if (refused >= 0)
            return failed(agent, sqluSetErr2ULong(kFn, 10, 11, &agent->errorRecord, SQLUD_SQLCODE_FILE,
                                                  uint32_t(refused), 6));
        if (written != 0)
            return failed(agent, sqluSetErr2ULong(kFn, 12, 13, &agent->errorRecord, SQLUD_SQLCODE_FILE,
                                                  uint32_t(first), 6));
    }
    // These runs have no data pages to move, so no buffers are handed out and no one is told to
    // continue.
    if (type == 5 || type == 6 || r.creating) return endAtOnce(action, agent);
    run->edus[sqludFirstBM()].pendingStep = SQLUD_STEP_DATA;
    // Starts at 1: buffer 0 is not put on the queue. Each message carries only the buffer's
    // address, so the buffers must outlive the data flow.
    for (uint32_t i = 1; i < r.bufferCount; ++i) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 1, kvtEduCurrentId()};
        m.buffer = &r.buffers[i];
        if (sqluWriteBufAddr(&agent->eduList[1].queue.handle, &m, nullptr) != 0)
            return sendFailed(action, agent, SQLUD_ACTION_INTERNAL_TERMINATE, 30);
    }
    // In a redirected restore the buffers are queued but the flow is held back, because the
    // continue messages below are not sent.
    if (*action == SQLUD_ACTION_REDIRECT) return 0;
    for (uint32_t i = sqludFirstMC(agent); i < agent->eduCount; ++i) {
        const SQLUD_EDU_STATE& s = run->edus[i];
        // Only a media controller whose last message was that its parameters are fine gets the
        // message; finished ones and those in another state are passed over.
        if (s.finished == 2 || s.lastKind != sqluKind::SQLU_PARMSOK_MSG) continue;
        if (sqludSendTo(agent, i, sqluKind::SQLU_CONTINUE_MSG, 0) != 0)
            return sendFailed(action, agent, SQLUD_ACTION_TERMINATE, 40);
    }
    // The buffer manipulators occupy the entries from the first one up to the first media
    // controller, and they are released after the controllers.
    for (uint32_t i = sqludFirstBM(); i < sqludFirstMC(agent); ++i)
        if (sqludSendTo(agent, i, sqluKind::SQLU_CONTINUE_MSG, 1) != 0)
            return sendFailed(action, agent, SQLUD_ACTION_TERMINATE, 41);
    return 0;
}

int32_t endPoolRestores(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (!r.pools) return 0;
    std::vector<uint16_t> ids;
    // Ids are gathered so that all restored table spaces are ended in one call; with none
    // restored, no call is made.
    for (uint32_t i = 0; i < r.poolCount; ++i)
        if (!r.pools[i].notRestored) ids.push_back(uint16_t(r.pools[i].poolId));
    if (ids.empty()) return 0;
    if (int rc = sqlbEndPoolRestore(r.storage, ids.data(), uint32_t(ids.size()), 0))
        return failed(agent, sqluSetErrInt(kFn, 50, 51, &agent->errorRecord, SQLUD_SQLCODE_INTERNAL, rc));
    return 0;
}

int32_t endOfRestore(int32_t* action, SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    SQLUD_EDU_STATE& first = r.run->edus[sqludFirstBM()];
    // The value 2 marks the manipulator as finished, the same value initComplete tests before
    // sending a continue message.
    first.finished = 2;
    first.waiting = 1;
    first.lastKind = sqluKind::SQLU_END_OF_RESTORE_MSG;
    const int32_t type = agent->restore.restoreType;
    if (type != 5 && type != 6) {
        // No data page is still being written once the first has ended.
        SQLU_EDU_SIGNALS& s = agent->eduList[sqludFirstBM()].signals;
        // Waiting for the first manipulator comes before the work on the table spaces below;
        // ending their restore while pages were still on their way would be too early.
        if (sqluEduIsRunning(&s)) {
            if (int rc = sqluEduWaitEnded(&s, -1)) {
                *action = SQLUD_ACTION_INTERNAL_TERMINATE;
                return failed(agent, sqluSetErrInt(kFn, 60, 61, &agent->errorRecord, SQLUD_SQLCODE_INTERNAL, rc));
            }
        }
        // The closing steps for the whole database wait for the last image, while the table-space
        // restores are ended after each one.
        if (lastImage(agent)) {
            // An error already in the record counts as well as a negative result, so a failure
            // noted elsewhere is not passed over.
            if (sqludsfp(agent) < 0 || agent->errorRecord.ca.sqlcode < 0) {
                *action = SQLUD_ACTION_INTERNAL_TERMINATE;
                agent->state = SQLUD_STATE_FAILED;
                return agent->errorRecord.ca.sqlcode;
            }
            if (type == 4)
                if (int rc = sqlprchk(agent->dbPath, 8, r.storage))
                    return failed(agent, sqluSetErrInt(kFn, 62, 63, &agent->errorRecord, SQLUD_SQLCODE_INTERNAL, rc));
        }
        if (const int32_t rc = endPoolRestores(agent)) return rc;
        // Linked-file support is off: no restored manager file is moved and
        // no reconcile runs.
    }
    // Set before the last step on purpose of order: when the comment cannot be stored,
    // sqludCompleteImage overwrites this with the failed state.
    agent->state = SQLUD_STATE_COMPLETE;
    const int32_t rc = sqludCompleteImage(agent);
    *action = SQLUD_ACTION_TERMINATE;
    return rc;
}

}  // namespace

int32_t sqludHandleBMMsg(int32_t* action, SQLU_BAGT_CB* agent, uint32_t entry, const uint8_t* message, uint32_t kind) {
    SQLUD_RUN* run = agent->rst.run;
    run->current = entry;
    SQLUD_EDU_STATE& sender = run->edus[entry];
    // The sender's state is updated even when the run is already terminating; after that its
    // message is dropped without being acted on.
    sender.waiting = 1;
    sender.lastKind = kind;
    if (*action == SQLUD_ACTION_TERMINATE) return 0;
    switch (kind) {
    case sqluKind::SQLU_ERROR_MSG:
        (void)sqludTakeMessageCa(agent, reinterpret_cast<const SQLU_ERROR_MSG*>(message)->ca, true);
        *action = SQLUD_ACTION_INTERNAL_TERMINATE;
        agent->state = SQLUD_STATE_FAILED;
        // The message's error area has been handed to the agent's record first, so the code
        // returned is the one the record now holds.
        return agent->errorRecord.ca.sqlcode;
    case sqluKind::SQLU_WARNING_MSG: {
        const sqlca& ca = reinterpret_cast<const SQLU_WARNING_MSG*>(message)->ca;
        (void)sqludTakeMessageCa(agent, ca, false);
        // Three outcomes: this warning lets the run go on, the container one makes the agent wait
        // under a replaced code with a space check requested, and any other also ends the run
        // internally and is remembered with its sender.
        if (ca.sqlcode == SQLUD_WARNING_NOT_ALL) {
            agent->state = SQLUD_STATE_RUNNING;
        } else if (ca.sqlcode == SQLUD_CONTAINERS_REASON) {
            agent->state = SQLUD_STATE_WAITING;
            agent->errorRecord.ca.sqlcode = SQLUD_WARNING_CONTAINERS;
            run->checkSpace = 1;
        } else {
            *action = SQLUD_ACTION_INTERNAL_TERMINATE;
            agent->state = SQLUD_STATE_WAITING;
            sender.lastWarning = ca.sqlcode;
        }
        return agent->errorRecord.ca.sqlcode;
    }
    case sqluKind::SQLU_INIT_COMP_MSG:
        return initComplete(action, agent);
    case sqluKind::SQLU_END_OF_RESTORE_MSG:
        return endOfRestore(action, agent);
    // A kind not handled above is treated as a queue error rather than ignored.
    default:
        *action = SQLUD_ACTION_INTERNAL_TERMINATE;
        return failed(agent, sqluSetErrName(kFn, 70, 71, &agent->errorRecord, SQLUD_SQLCODE_QUEUE,
                                            SQLU_QTOKEN_UNEXPECTED));
    }
}

int32_t sqludCompleteImage(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    // The comment is stored only when no restore flag is set and the image brought one.
    if (r.restoreFlags == 0 && r.dbComment[0]) {
        sqlca ca{};
        // The target alias is used when given, otherwise the database name. Only a negative code
        // fails: a result of 1 with a positive code is a warning and passes.
        if (sqledcgd_api(agent->request.targetAlias[0] ? agent->request.targetAlias : r.dbName, "", r.dbComment, &ca) !=
                0 &&
            ca.sqlcode < 0)
            return failed(agent, sqluSetErrInt(kFn, 80, 81, &agent->errorRecord, SQLUD_SQLCODE_INTERNAL, ca.sqlcode));
    }
    // A caller that only checks parameters leaves the file alone.
    if ((r.creating || r.found) && agent->callerAction != SQLUD_ACTION_PARM_CHECK &&
        agent->callerAction != SQLUD_ACTION_PARM_CHECK_ONLY) {
        // The entries are written out before the file is closed; if the update fails, the close is
        // not reached.
        if (const int32_t rc = sqludUpdateBRIFile(agent)) return rc;
        if (const int32_t rc = sqludCloseBRIFile(agent)) return rc;
    }
    return 0;
}
