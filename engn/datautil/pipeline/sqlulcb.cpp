// The load's queue and EDU tables: the entries and queue records in one
// block of the load pool, the plain queues in their fixed order, and the
// agent's own entry and queue.
#include <cstring>

#include "sqlt.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulcb.C";

// The plain queues in the order of creation, one record each (formatters'
// and buffer manipulators' queues one per EDU).
int32_t plainQueueCount(const squeduinfo* t) { return 2 * t->numFormatters + t->numBMs + 6; }
int32_t entryCount(const squeduinfo* t) { return t->numFormatters + t->numBMs + t->numMediaWriters + 5; }

}  // namespace

extern "C" void sqlulDumpLoadBlocks(const sqlucacb* c, size_t length) {
    // The blocks are dumped as far as they reach; the fixed length of the
    // record is only what a larger block would show.
    sqluLogErrData("commacb", c, length < sizeof *c ? length : sizeof *c, SQLT_LEVEL_ERROR);
    if (c->pLoadACB)
        sqluLogErrData("loadacb", c->pLoadACB, length < sizeof(sqlulacb) ? length : sizeof(sqlulacb),
                       SQLT_LEVEL_ERROR);
}

extern "C" int sqluCreateMsgQueue(sqlucacb* c, SQLU_QUEUE_REC* q, int32_t typeOrClass) {
    std::memset(q->name, 0, sizeof q->name);
    const int rc = sqloique(&q->desc, q->name, SQLO_QUE_CREATE_DEFAULT);
    if (rc != 0) {
        sqluReportErrToDiag("sqloique failed", rc, 0, __LINE__, kModule);
        const char* t[1] = {SQLU_QTOKEN_CREATE};
        (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, "sqluCreateMsgQueue", c->pSqlca, 1);
        sqlulDumpLoadBlocks(c, sizeof *c);
        return SQLU_SQLCODE_QUEUE;
    }
    q->state = SQLU_QSTATE_CREATED;
    q->type = typeOrClass;
    return 0;
}

extern "C" int sqluAllocQAndEduInfo(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    const int32_t nq = plainQueueCount(t);
    const int32_t ne = entryCount(t);
    const size_t bytes = size_t(nq + ne) * sizeof(SQLU_QUEUE_REC) + size_t(ne) * sizeof(SQLU_LOAD_EDU_ENTRY) + 32;
    void* block = nullptr;
    if (sqlogmblk(c->pLoadACB->memPool, bytes, SQLO_MEM_CLEAR, &block) != 0) {
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "sqluAllocQAndEduInfo", c->pSqlca, 1);
        sqlulDumpLoadBlocks(c, sizeof *c);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    std::memset(block, 0, bytes);
    auto* queues = static_cast<SQLU_QUEUE_REC*>(block);
    auto* eduQueues = queues + nq;
    // The entries hold pointers: they start on their own alignment.
    const uintptr_t after = reinterpret_cast<uintptr_t>(eduQueues + ne);
    const uintptr_t aligned = (after + alignof(SQLU_LOAD_EDU_ENTRY) - 1) & ~uintptr_t(alignof(SQLU_LOAD_EDU_ENTRY) - 1);
    auto* entries = reinterpret_cast<SQLU_LOAD_EDU_ENTRY*>(aligned);
    for (int32_t i = 0; i < nq + ne; ++i) {
        queues[i].type = SQLU_QCLASS_RETURN;
        queues[i].state = SQLU_QSTATE_NOT_CREATED;
    }
    for (int32_t i = 0; i < ne; ++i) {
        entries[i].status = SQLU_EDU_STATUS_STARTING;
        entries[i].queue = &eduQueues[i];
        entries[i].lastMsg = 255;
    }
    t->numQueues = nq;
    t->queues = queues;
    t->numEntries = ne;
    t->eduQueues = eduQueues;
    t->numAll = ne;
    t->entries = entries;
    SQLU_LOAD_EDU_ENTRY* e = entries;
    t->pMREDU = e++;
    t->pFrmEDU = e;
    e += t->numFormatters;
    t->pRidderEDU = e++;
    t->pBMEDU = e;
    e += t->numBMs;
    t->pMWEDU = e;
    e += t->numMediaWriters;
    t->pTscEDU = e++;
    t->pFsEDU = e++;
    t->pBsEDU = e++;
    t->currentMediaReader = t->pMREDU;
    SQLU_QUEUE_REC* q = queues;
    t->mrQ = q++;
    t->frmInQ = q;
    q += t->numFormatters;
    t->bmOwnQ = q;
    q += t->numBMs;
    t->frmRetQ = q;
    q += t->numFormatters;
    t->ridQ = q++;
    t->freeQ = q++;
    t->bmQ = q++;
    t->copyQ = q++;
    t->ridScanQ = q++;
    return 0;
}

extern "C" void sqluFreeQAndEduInfo(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    if (t == nullptr) return;
    if (t->queues) (void)sqlofmblkEx(t->queues);  // the queue records and EDU entries are one block
    if (t->pAgentEDU) (void)sqlofmblkEx(t->pAgentEDU);
    t->queues = t->eduQueues = nullptr;
    t->entries = t->pAgentEDU = t->pMREDU = t->pFrmEDU = t->pRidderEDU = t->pBMEDU = t->pMWEDU = nullptr;
    t->pTscEDU = t->pFsEDU = t->pBsEDU = t->currentMediaReader = nullptr;
    t->mrQ = t->frmInQ = t->bmOwnQ = t->frmRetQ = t->ridQ = t->freeQ = t->bmQ = t->copyQ = t->ridScanQ = nullptr;
    t->numQueues = t->numEntries = t->numAll = 0;
    SQLU_MR_PARMS* mr = c->pLoadACB ? c->pLoadACB->pMRParm : nullptr;
    if (mr && mr->frmQNames) {
        (void)sqlofmblkEx(mr->frmQNames);
        mr->frmQNames = nullptr;
    }
    SQLU_MW_PARMS* mw = c->pLoadACB ? c->pLoadACB->pMWParm : nullptr;
    if (mw && mw->sequence) {
        (void)sqlofmblkEx(mw->sequence);
        mw->sequence = nullptr;
    }
}

extern "C" int sqlulCreateQueues(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    int rc = sqluCreateMsgQueue(c, t->mrQ, SQLU_QCLASS_RETURN);
    for (int32_t i = 0; rc == 0 && i < t->numFormatters; ++i) rc = sqluCreateMsgQueue(c, &t->frmInQ[i], SQLU_QCLASS_INPUT);
    for (int32_t i = 0; rc == 0 && i < t->numBMs; ++i) rc = sqluCreateMsgQueue(c, &t->bmOwnQ[i], SQLU_QCLASS_INPUT);
    for (int32_t i = 0; rc == 0 && i < t->numFormatters; ++i)
        rc = sqluCreateMsgQueue(c, &t->frmRetQ[i], SQLU_QCLASS_RETURN);
    if (rc == 0) rc = sqluCreateMsgQueue(c, t->ridQ, SQLU_QCLASS_INPUT);
    if (rc == 0) rc = sqluCreateMsgQueue(c, t->freeQ, SQLU_QCLASS_RETURN);
    if (rc == 0) rc = sqluCreateMsgQueue(c, t->bmQ, SQLU_QCLASS_INPUT);
    if (rc == 0) rc = sqluCreateMsgQueue(c, t->copyQ, SQLU_QCLASS_INPUT);
    if (rc == 0) rc = sqluCreateMsgQueue(c, t->ridScanQ, SQLU_QCLASS_INPUT);
    return rc;
}

extern "C" int sqluSetupAgentInfo(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    void* block = nullptr;
    if (sqlogmblk(c->pLoadACB->memPool, sizeof(SQLU_LOAD_EDU_ENTRY) + sizeof(SQLU_QUEUE_REC), SQLO_MEM_CLEAR, &block) != 0) {
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "sqluSetupAgentInfo", c->pSqlca, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    std::memset(block, 0, sizeof(SQLU_LOAD_EDU_ENTRY) + sizeof(SQLU_QUEUE_REC));
    auto* entry = static_cast<SQLU_LOAD_EDU_ENTRY*>(block);
    auto* queue = reinterpret_cast<SQLU_QUEUE_REC*>(entry + 1);
    entry->eduId = kvtEduCurrentId();
    entry->status = SQLU_EDU_STATUS_AGENT;
    entry->queue = queue;
    entry->lastMsg = 255;
    t->pAgentEDU = entry;
    const int rc = sqluCreateMsgQueue(c, queue, SQLU_EDU_AGENT);
    if (rc != 0) return rc;
    entry->ownsQueue = 1;
    queue->state = SQLU_QSTATE_USABLE;
    return 0;
}

extern "C" SQLO_SYNC_OBJ** sqlulSyncSet(sqlulacb* acb, int32_t index) {
    switch (index) {
    case SQLU_SYNC_FRM_START: return &acb->frmStartSync;
    case SQLU_SYNC_FRM_HANDOVER: return &acb->frmHandOverSync;
    case SQLU_SYNC_CP: return &acb->cpSyncSet;
    case SQLU_SYNC_BM_BALANCE: return &acb->bmBalanceSyncSet;
    case SQLU_SYNC_FRM_END: return &acb->frmEndSync;
    case SQLU_SYNC_RIDDER_FLUSH: return &acb->ridderFlushSync;
    default: return nullptr;
    }
}

extern "C" uint32_t sqlulSyncMembers(const sqlucacb* c, int32_t index) {
    const squeduinfo* t = c->queueTable;
    const uint32_t n = uint32_t(t->numFormatters > 0 ? t->numFormatters : 1);
    const uint32_t ridder = t->numFormatters >= 2 ? 1 : 0;
    const uint32_t bms = uint32_t(t->numBMs > 0 ? t->numBMs : 1);
    switch (index) {
    case SQLU_SYNC_FRM_START: return n + ridder;
    case SQLU_SYNC_FRM_HANDOVER: return n;
    case SQLU_SYNC_CP: return bms + 1;
    case SQLU_SYNC_BM_BALANCE: return bms;
    case SQLU_SYNC_FRM_END: return n + ridder;
    case SQLU_SYNC_RIDDER_FLUSH: return 2;
    default: return 0;
    }
}
