// The agent's end of the pipeline: every EDU that runs is woken (its sets
// interrupted, a terminate on every queue it may wait on) and waited for;
// then the queues are deleted.
#include <cstring>

#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqluvldend.C";

bool created(const SQLU_QUEUE_REC* q) { return q && q->state != SQLU_QSTATE_NOT_CREATED && q->name[0] != '\0'; }

void terminate(SQLU_QUEUE_REC* q, uint32_t sender, int32_t copies) {
    if (!created(q)) return;
    SQLU_CTL_MSG m;
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_TERMINATE_MSG, sender);
    m.reserved = SQLU_TERM_REASON_ABORT;
    for (int32_t i = 0; i < copies; ++i) (void)sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_CONTROL);
}

void deleteQueue(SQLU_QUEUE_REC* q) {
    if (!created(q)) return;
    (void)sqlodque(&q->desc);
    q->state = SQLU_QSTATE_ENDED;
    q->name[0] = '\0';
}

}  // namespace

extern "C" int sqlulWaitForEDUs(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    if (t == nullptr || t->entries == nullptr) return 0;
    if (c->pLoadACB) (void)sqlulInterruptEDUSync(c, SQLU_RC_ABORTED);
    const uint32_t me = sqlulAgentId(c);
    // A terminate for each EDU on its own queue, and one per EDU on each
    // shared queue it may wait on; a shared queue's reader that reads one
    // of them on the free-buffer queue writes it back for the next.
    const int32_t all = t->numAll;
    for (int32_t i = 0; i < all; ++i)
        if (t->entries[i].ownsQueue) terminate(t->entries[i].queue, me, 1);
    SQLU_QUEUE_REC* shared[] = {t->mrQ, t->ridQ, t->freeQ, t->bmQ, t->copyQ, t->ridScanQ};
    for (SQLU_QUEUE_REC* q : shared) terminate(q, me, all);
    for (int32_t i = 0; i < t->numFormatters && t->frmInQ; ++i) terminate(&t->frmInQ[i], me, 1);
    for (int32_t i = 0; i < t->numFormatters && t->frmRetQ; ++i) terminate(&t->frmRetQ[i], me, 1);
    for (int32_t i = 0; i < t->numBMs && t->bmOwnQ; ++i) terminate(&t->bmOwnQ[i], me, 1);
    int first = 0;
    for (int32_t i = 0; i < all; ++i) {
        SQLU_LOAD_EDU_ENTRY& e = t->entries[i];
        // An EDU the loop marked ended may still be on its way out.
        const uint32_t id = e.eduId ? e.eduId : e.endedId;
        if (id == 0) continue;
        const int rc = kvtEduJoin(id);
        if (rc != 0) {
            sqluReportErrToDiag("EDU wait failed", rc, id, __LINE__, kModule);
            if (first == 0) first = rc;
        }
        e.eduId = 0;
        e.endedId = 0;
    }
    t->activeFormatters = t->activeBMs = t->activeMediaWriters = 0;
    return first;
}

extern "C" int sqlulDeleteQueues(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    if (t == nullptr) return 0;
    for (int32_t i = 0; i < t->numAll && t->entries; ++i)
        if (t->entries[i].ownsQueue) deleteQueue(t->entries[i].queue);
    for (int32_t i = 0; i < t->numQueues && t->queues; ++i) deleteQueue(&t->queues[i]);
    if (t->pAgentEDU) deleteQueue(t->pAgentEDU->queue);
    return 0;
}
