// The last step of a restore with a live agent: every thread stopped and
// joined before anything of the agent is freed, the queues and signals
// ended, the state files settled and the restored objects that the image
// did not bring back truncated.
#include <cstring>

#include "kvtnumbers.h"
#include "restoredatastart.h"
#include "restorefiles.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqlf.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "tokenmap.h"
#include "utilqueues.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_BMMSG;
constexpr uint32_t kParam1002 = 1002;
constexpr int32_t kGraceMs = 30000;  // engine time a thread has to end on its terminate

// Step 2: terminate on each thread's own queue and on the buffer queue it
// reads; a stop flag for a thread between messages.
void tellStop(SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    __atomic_store_n(&run->stop, 1, __ATOMIC_RELEASE);
    for (uint32_t i = sqludFirstBM(); i < agent->eduCount; ++i) {
        SQLUD_EDU_STATE& s = run->edus[i];
        if (s.finished == 2 || !agent->eduList[i].eduId) continue;
        SQLU_END_MSG m{};
        (void)sqluSendCtlMsg(&agent->eduList[i].queue.handle, &m.head, sqluKind::SQLU_TERMINATE_MSG, 1,
                             kvtEduCurrentId(), nullptr);
        const uint32_t buffers = i < sqludFirstMC(agent) ? 2 : 1;
        (void)sqluSendCtlMsg(&agent->eduList[buffers].queue.handle, &m.head, sqluKind::SQLU_TERMINATE_MSG, 1,
                             kvtEduCurrentId(), nullptr);
        s.finished = 2;
    }
}

bool allEnded(SQLU_BAGT_CB* agent, int32_t ms) {
    bool ended = true;
    for (uint32_t i = sqludFirstBM(); i < agent->eduCount; ++i) {
        const SQLU_EDU_ENTRY& e = agent->eduList[i];
        if (!e.eduId) continue;
        if (sqluEduWaitEnded(const_cast<SQLU_EDU_SIGNALS*>(&e.signals), ms) != 0) ended = false;
    }
    return ended;
}

// Step 3: every thread ends before the queues, buffers and block go. A
// thread that did not end on its terminate is woken by its queues going
// away (its read answers at once) and waited for without limit.
void joinAll(SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    if (run && run->spawned && !allEnded(agent, kGraceMs)) {
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 90, "A restore thread did not end on its terminate; its queues are closed",
                        nullptr, 0, SQLT_LEVEL_WARNING);
        sqluDestroyQueueSet(agent->eduList, agent->eduCount);
        agent->queuesMade = 0;
    }
    for (uint32_t i = sqludFirstBM(); run && run->spawned && i < agent->eduCount; ++i) {
        SQLU_EDU_ENTRY& e = agent->eduList[i];
        if (e.eduId) (void)kvtEduJoin(e.eduId);
        sqluEduSignalsTerm(&e.signals);
        e.eduId = 0;
    }
    if (run) run->spawned = 0;
    if (agent->queuesMade) sqluDestroyQueueSet(agent->eduList, agent->eduCount);
    agent->queuesMade = 0;
}

}  // namespace

int32_t sqludFinishRestore(SQLU_BAGT_CB* agent, void*) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const int32_t action = agent->callerAction;
    if ((agent->state == SQLUD_STATE_RUNNING || agent->state == SQLUD_STATE_WAITING) &&
        action != SQLUD_ACTION_PARM_CHECK_ONLY)
        return 0;
    const int32_t type = agent->restore.restoreType;
    const bool failed = agent->state == SQLUD_STATE_FAILED;
    if (type == 0 && failed && r.restoreFlags == 0 && r.dbStateSet) {
        sqluMediaHeaderFields f;
        sqluGetMediaHeader(agent->mediaHeader, f);
        (void)sqlfIntUpdateDbCfg(agent->dbPath, kParam1002, &f.dbConfig, sizeof f.dbConfig);
    }
    if (r.run && r.run->edus && agent->eduList && agent->queuesMade) {
        tellStop(agent);
        joinAll(agent);
    }
    sqludEndDataRestore(agent);
    if (agent->engineAgent) (void)sqlbCloseAllFiles(agent->engineAgent);
    // The state files: a ".BRG" goes only with a restore that completed, so
    // a failed or killed one leaves the database refusing connections.
    if (r.briHandle != -1 || r.creating || r.found) {
        const bool drop = r.complete || action == SQLUD_ACTION_PARM_CHECK_ONLY ||
                          action == SQLUD_ACTION_ABORT_INCREMENTAL || (r.creating && failed);
        if (drop) (void)sqludDeleteBRIFile(agent);
        else (void)sqludCloseBRIFile(agent);
    }
    // An image that begins an incremental chain leaves the database restore
    // pending: the ".BRG" goes with the image that completes the chain.
    if (type == 0 && agent->state == SQLUD_STATE_COMPLETE && r.complete && (r.dbStateSet || r.found))
        if (const int32_t rc = sqludDeleteBRGFile(agent)) return rc;
    if (r.keepTokenMaps && !failed && r.found)
        if (int rc = sqludDropObjectsFromTokenMap(agent)) {
            agent->state = SQLUD_STATE_FAILED;
            return sqluSetErrZrc(kFn, 100, 101, &agent->errorRecord, rc);
        }
    return 0;
}
