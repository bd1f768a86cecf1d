// The agent's end of the pipeline: a failed load terminates every EDU in
// pipeline order, every EDU is woken and waited for until none of the load
// lives, and the queues are closed.
#include <cstdio>
#include <cstring>

#include "sqlotime.h"
#include "sqlulloop.h"
#include "sqlulpipe.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqluvldend.C";
constexpr uint32_t kRestMs = 10;
constexpr int32_t kRoundsPerReport = 1000;  // ten seconds of engine time

bool created(const SQLU_QUEUE_REC* q) { return q && q->state != SQLU_QSTATE_NOT_CREATED && q->name[0] != '\0'; }

void terminate(SQLU_QUEUE_REC* q, uint32_t sender, int32_t copies) {
    if (!created(q) || q->desc.generation == 0) return;
    SQLU_CTL_MSG m;
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_TERMINATE_MSG, sender);
    m.reserved = SQLU_TERM_REASON_ABORT;
    for (int32_t i = 0; i < copies; ++i) (void)sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_CONTROL);
}

// Wakes every EDU the pipeline-order terminate may miss (the scanners, an
// EDU whose queue was marked ended while it still reads, one waiting on a
// set): its sets are interrupted and every queue it may read gets a
// terminate, once per EDU on the shared ones.
void wakeEveryEDU(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    if (c->pLoadACB) (void)sqlulInterruptEDUSync(c, SQLU_RC_ABORTED);
    const uint32_t me = sqlulAgentId(c);
    const int32_t all = t->numAll;
    for (int32_t i = 0; i < all; ++i)
        if (t->entries[i].ownsQueue && &t->entries[i] != t->pAgentEDU) terminate(t->entries[i].queue, me, 1);
    SQLU_QUEUE_REC* shared[] = {t->mrQ, t->ridQ, t->freeQ, t->bmQ, t->copyQ, t->ridScanQ};
    for (SQLU_QUEUE_REC* q : shared) terminate(q, me, all);
    for (int32_t i = 0; i < t->numFormatters && t->frmInQ; ++i) terminate(&t->frmInQ[i], me, 1);
    for (int32_t i = 0; i < t->numFormatters && t->frmRetQ; ++i) terminate(&t->frmRetQ[i], me, 1);
    for (int32_t i = 0; i < t->numBMs && t->bmOwnQ; ++i) terminate(&t->bmOwnQ[i], me, 1);
}

// Joins the threads of the EDUs that have ended (their ids were moved
// aside when they were found gone).
int joinEnded(squeduinfo* t) {
    int first = 0;
    for (int32_t i = 0; i < t->numAll; ++i) {
        SQLU_LOAD_EDU_ENTRY& e = t->entries[i];
        if (e.endedId == 0) continue;
        if (const int rc = kvtEduJoin(e.endedId); rc != 0) {
            sqluReportErrToDiag("EDU wait failed", rc, e.endedId, __LINE__, kModule);
            if (first == 0) first = rc;
        }
        e.endedId = 0;
    }
    return first;
}

}  // namespace

extern "C" int32_t sqlulCountLiveEDUs(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    int32_t live = 0;
    for (int32_t i = 0; i < t->numAll && t->entries; ++i) {
        SQLU_LOAD_EDU_ENTRY& e = t->entries[i];
        if (e.eduId == 0 || &e == t->pAgentEDU) continue;
        if (sqlo_does_thread_exist_as_an_EDU(e.eduId)) {
            ++live;
            continue;
        }
        e.endedId = e.eduId;  // its thread is still to be joined
        e.eduId = 0;
    }
    return live;
}

extern "C" int sqlulWaitForEDUs(sqlucacb* c, int32_t loadRc) {
    squeduinfo* t = c->queueTable;
    if (t == nullptr || t->entries == nullptr) return 0;
    if (t->numEDUsSpawned != 0) {
        if (loadRc != SQLU_LOADRC_DONE && loadRc != SQLU_LOADRC_DONE_WARN && c->pReqState)
            (void)sqlulTermAll(c, &c->pReqState->action, SQLU_TERM_REASON_ABORT);
        wakeEveryEDU(c);
        (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, "LOAD AGENT: Waiting for all child EDUs to terminate.",
                              nullptr, 0, SQLT_LEVEL_INFO);
        for (int32_t round = 1;; ++round) {
            const int32_t live = sqlulCountLiveEDUs(c);
            if (live == 0) break;
            if (round % kRoundsPerReport == 0) {
                sqluReportErrToDiag("EDUs of the load still live", live, round, __LINE__, kModule);
                wakeEveryEDU(c);
            }
            sqlorest(kRestMs);
        }
    }
    // EDUs the loop marked ended may still be on their way out.
    for (int32_t i = 0; i < t->numAll; ++i) {
        SQLU_LOAD_EDU_ENTRY& e = t->entries[i];
        if (e.eduId != 0 && &e != t->pAgentEDU) {
            e.endedId = e.eduId;
            e.eduId = 0;
        }
    }
    const int rc = joinEnded(t);
    t->activeFormatters = t->activeBMs = t->activeMediaWriters = 0;
    return rc;
}

extern "C" int sqluDeleteMsgQueue(sqlucacb* c, SQLU_QUEUE_REC* q) {
    const bool empty = q->desc.generation == 0;
    const int rc = empty ? int(SQLO_QUEUE_NO_HANDLE) : sqlodque(&q->desc);
    if (rc == 0) {
        q->state = SQLU_QSTATE_FAILED;  // closed
        std::memset(&q->desc, 0, sizeof q->desc);
        return 0;
    }
    struct sqlca* ca = c->pSqlca;
    if (ca && ca->sqlcode >= 0) {
        sqluReportErrToDiag(empty ? "Invalid q handle, type/state" : "deleting a queue, type/state", q->type, q->state,
                            __LINE__, kModule);
        const char* token = SQLU_QTOKEN_CLOSE;
        (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, &token, "sqluDeleteMsgQueue", ca, 1);
        (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_ERROR);
    }
    return rc;
}

extern "C" void sqlulDeleteQueues(sqlucacb* c, int32_t* loadRc) {
    squeduinfo* t = c->queueTable;
    if (t == nullptr) return;
    // A queue already closed (state 3 with no handle) is skipped; a failure
    // is kept but the other queues are still closed, so none is left.
    bool failed = false;
    auto close = [&](SQLU_QUEUE_REC* q) {
        if (q == nullptr || q->state == SQLU_QSTATE_NOT_CREATED) return;
        if (q->state == SQLU_QSTATE_FAILED && q->desc.generation == 0) return;
        if (q->name[0] == '\0' && q->desc.generation == 0) return;  // never made
        if (sqluDeleteMsgQueue(c, q) != 0) failed = true;
    };
    for (int32_t i = 0; i < t->numQueues && t->queues; ++i) close(&t->queues[i]);
    for (int32_t i = 0; i < t->numAll && t->entries; ++i)
        if (t->entries[i].ownsQueue && &t->entries[i] != t->pAgentEDU) close(t->entries[i].queue);
    if (t->pAgentEDU && t->pAgentEDU->ownsQueue) close(t->pAgentEDU->queue);
    if (failed && loadRc) *loadRc = SQLU_LOADRC_FAILED;
}
