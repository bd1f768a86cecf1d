// The backup agent's clean-up of its threads and queues: every EDU is told
// to terminate on its listen queue and on the buffer queue it may be
// blocked on, the subagents are released, the EDUs waited for, and the
// queue set destroyed. The unit of work's end belongs to the backup run.
#include <cstring>

#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlescoord.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_INIT;
constexpr int32_t kEnded = 5;
constexpr int32_t kPaused = 4;

void terminate(const char* queue, uint32_t probe) {
    SQLO_QUE_DESC q{};
    SQLU_CTL_MSG m{};
    int rc = sqluOpenQueue(&q, queue, 1);
    if (rc == 0) rc = sqluSendCtlMsg(&q, &m.head, sqluKind::SQLU_TERMINATE_MSG, 0, kvtEduCurrentId(), nullptr);
    (void)sqluCloseQueue(&q);
    if (rc) sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, "Cannot tell an EDU to terminate", &rc, sizeof rc,
                            SQLT_LEVEL_ERROR);
}

bool isMediaController(const SQLU_BAGT_CB* cb, uint32_t i) { return i >= 3 + cb->bufManCount; }

}  // namespace

int32_t sqlubAgentCleanup(SQLU_BAGT_CB* cb) {
    if (cb->state == kPaused) return 0;
    // The buffer manipulators' queues all get the request: a subagent that
    // has not come up yet finds it when it does.
    for (uint32_t i = cb->eduCount; i-- > 3;) {
        SQLU_EDU_ENTRY& e = cb->eduList[i];
        const bool mc = isMediaController(cb, i);
        if (!cb->queuesMade || (mc && !e.eduId) || (!mc && !cb->subagents)) continue;
        terminate(e.queue.name, 200);
        terminate(cb->eduList[mc ? 2 : 1].queue.name, 201);
    }
    if (auto* coordinator = static_cast<SQLE_SCOORD_CB*>(cb->subagents)) {
        if (int rc = sqeScoordCB(coordinator).Cleanup(); rc && cb->errorRecord.ca.sqlcode >= 0)
            (void)sqluSetErrInt(kFn, 210, 210, &cb->errorRecord, SQLUB_SYSTEM_ERROR, rc);
        (void)sqleTermScoordCB(coordinator);
        cb->subagents = nullptr;
    }
    for (uint32_t i = 3; i < cb->eduCount; ++i) {
        SQLU_EDU_ENTRY& e = cb->eduList[i];
        if (isMediaController(cb, i) && e.eduId) {
            if (int rc = sqluEduWaitEnded(&e.signals, -1); rc && rc != int(SQLO_LATCH_CONFLICT))
                sqlt_logerr_str(SQLU_COMPONENT, kFn, 220, "Wait for an EDU's end failed", &rc, sizeof rc,
                                SQLT_LEVEL_ERROR);
            (void)kvtEduJoin(e.eduId);
            e.eduId = 0;
        }
        sqluEduSignalsTerm(&e.signals);
        e.alive = 0;
        e.queue.flag = kEnded;
    }
    if (cb->queuesMade) sqluDestroyQueueSet(cb->eduList, cb->eduCount);
    cb->queuesMade = 0;
    if (cb->engineAgent) {
        (void)sqlbCloseAllFiles(cb->engineAgent);
        cb->engineAgent->flags &= ~SQLUB_AGENT_RUNS_UTILITY;
    }
    return cb->errorRecord.ca.sqlcode < 0 ? cb->errorRecord.ca.sqlcode : 0;
}
