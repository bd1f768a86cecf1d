// The buffer manipulator thread "kvtlbm<n>": its life from the attach to
// the final message, the queues it opens by name and the table's objects
// it writes.
#include <cstring>
#include <initializer_list>

#include "kvtnumbers.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqlt.h"
#include "sqlulbm.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulbuf.C";
constexpr int32_t kNoSharedMemory = -2055;
// Indexed by the SQLU_BMQ_ constants, so the entries must stay in their order: sqlulBMInit opens
// queue q with entry q.
constexpr uint32_t kOpenModes[SQLU_BMQ_COUNT] = {SQLO_QUE_OPEN_WRITE, SQLO_QUE_OPEN_READ,  SQLO_QUE_OPEN_READ,
                                                 SQLO_QUE_OPEN_READ,  SQLO_QUE_OPEN_WRITE, SQLO_QUE_OPEN_WRITE,
                                                 SQLO_QUE_OPEN_WRITE};

// A queue that is reported as open already counts as opened.
bool opened(int rc) { return rc == 0 || rc == SQLO_QUEUE_OPEN; }

// Returns the queue error whatever becomes of the message, so a caller can pass the result
// straight on.
int queueMessage(sqlulBMCB* bm, const char* token) {
    const char* tokens[] = {token};
    const uint16_t lengths[] = {uint16_t(std::strlen(token))};
    (void)sqlulumw(bm->cacb, SQLU_SQLCODE_QUEUE, 1, lengths, tokens, "SQLULBUF", &bm->ca, 1);
    return SQLU_SQLCODE_QUEUE;
}

// The name each queue is opened by; null where the load has none.
const char* queueName(const sqlulBMCB* bm, int q, const char* startQueue) {
    const sqlucacb* c = bm->cacb;
    const squeduinfo* t = c->queueTable;
    switch (q) {
    case SQLU_BMQ_AGENT: return t->pAgentEDU ? t->pAgentEDU->queue->name : nullptr;
    case SQLU_BMQ_START: return startQueue;
    case SQLU_BMQ_INPUT: return t->bmQ ? t->bmQ->name : nullptr;
    case SQLU_BMQ_OWN:
        // Only an index from 0 to numBMs - 1 has a queue of its own: with four manipulators, index
        // 4 gets null and works from the shared queue alone.
        return c->mdcTable && t->bmOwnQ && bm->bmIndex >= 0 && bm->bmIndex < t->numBMs ? t->bmOwnQ[bm->bmIndex].name
                                                                                      : nullptr;
    case SQLU_BMQ_FREE: return t->freeQ ? t->freeQ->name : nullptr;
    case SQLU_BMQ_FURTHER: return t->ridScanQ ? t->ridScanQ->name : nullptr;
    case SQLU_BMQ_COPY: return t->copyQ ? t->copyQ->name : nullptr;
    default: return nullptr;
    }
}

// The final message of a manipulator that has no block: from the stack.
void reportWithoutBlock(sqlucacb* c, int32_t sqlcode) {
    // A descriptor of its own, opened and closed here, since the queues of a manipulator live in
    // the block that could not be had. If the agent's queue cannot be opened, the report is
    // dropped.
    SQLO_QUE_DESC agent{};
    if (!c->queueTable->pAgentEDU ||
        !opened(sqloOpenQue(0, &agent, c->queueTable->pAgentEDU->queue->name, SQLO_QUE_OPEN_WRITE)))
        return;
    SQLU_MSG_AREA m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof(SQLU_ERROR_MSG), sqluKind::SQLU_ERROR_MSG, kvtEduCurrentId());
    sqloinca(&m.error.ca);
    m.error.condition = sqlcode;
    m.error.ca.sqlcode = sqlcode;
    sqluCopyProbe(m.error.ca.sqlerrp, "SQLULBUF");
    (void)sqlowque(&agent, &m, SQLU_MSG_PRIORITY_CONTROL);
    (void)sqlocque(&agent);
}

// Takes the manipulator out of both barriers. sqlulTerm does this before the final message, so the
// agent hears of the end only afterwards.
void leaveSets(sqlulBMCB* bm) {
    sqlulacb* acb = bm->cacb->pLoadACB;
    for (int32_t index : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE})
        (void)sqlulLeaveEDUSync(bm->left, *sqlulSyncSet(acb, index), index);
}

// Sends one message, an end or an error. A negative sqlcode makes it an error even when failed is
// false, so an error noted in the sqlca is not lost behind a clean end.
int sendFinal(sqlulBMCB* bm, bool failed, int32_t result) {
    SQLU_MSG_AREA m;
    std::memset(&m, 0, sizeof m);
    if (!failed && bm->ca.sqlcode >= 0) {
        sqlulMsgHeader(&m.head, sizeof(SQLU_EDU_END_MSG), sqluKind::SQLU_END_OF_LOAD_MSG, bm->eduId);
        // An aborted loop ends with code 3, a stopped one with 2, any other result with 0.
        m.end.code = result == SQLU_RC_ABORTED ? 3 : result == SQLU_RC_STOPPED ? 2 : 0;
    } else {
        sqlulMsgHeader(&m.head, sizeof(SQLU_ERROR_MSG), sqluKind::SQLU_ERROR_MSG, bm->eduId);
        // A negative code already in the sqlca is kept, as it names the first cause. Otherwise a
        // negative result is used, and a failure with result 0 becomes SQLU_SQLCODE_INTERNAL.
        if (bm->ca.sqlcode >= 0) {
            bm->ca.sqlcode = result < 0 ? result : SQLU_SQLCODE_INTERNAL;
            sqluCopyProbe(bm->ca.sqlerrp, "SQLULBUF");
        }
        m.error.condition = bm->ca.sqlcode;
        m.error.ca = bm->ca;
    }
    if (!bm->opened[SQLU_BMQ_AGENT] ||
        sqlowque(&bm->queues[SQLU_BMQ_AGENT].desc, &m, SQLU_MSG_PRIORITY_CONTROL) != 0) {
        sqluReportErrToDiag("Error cleaning up and sending final message.", SQLU_SQLCODE_QUEUE, 0, __LINE__, kModule);
        return SQLU_SQLCODE_QUEUE;
    }
    return 0;
}

int copyObject(sqlulBMCB* bm, int slot, const SQLB_OBJECT_DESC& from, SQLB_OBJECT_DESC** to) {
    *to = nullptr;
    // Slot 0, the data object, is set up even with object id 0. For the other slots id 0 means
    // that the table has no such object: the pointer stays null and the call succeeds.
    if (from.objectId == 0 && slot != 0) return 0;
    // The descriptor is copied into the block and set up there, so the table's own one is not
    // changed. The pointer is set only after the setup succeeded.
    bm->objects[slot] = from;
    if (int rc = sqlbSetupObjDesc(&bm->objects[slot], bm->globals)) return rc;
    *to = &bm->objects[slot];
    return 0;
}

}  // namespace

// Opens the queues in index order and marks each in opened[], which is what sqlulTerm goes by when
// it closes them. After a failure the earlier queues stay open and marked, so sqlulTerm must still
// be called.
extern "C" int sqlulBMInit(sqlulBMCB* bm, const char* startQueue) {
    int result = 0;
    for (int q = 0; q < SQLU_BMQ_COUNT; ++q) {
        const char* name = queueName(bm, q, startQueue);
        SQLU_QUEUE_REC* rec = &bm->queues[q];
        std::memset(rec, 0, sizeof *rec);
        if (name == nullptr) continue;
        // One byte less than the field: the record was just cleared, so a name that is too long is
        // cut but still ends in NUL.
        std::strncpy(rec->name, name, sizeof rec->name - 1);
        const int rc = sqloOpenQue(0, &rec->desc, rec->name, kOpenModes[q]);
        if (!opened(rc)) {
            sqluReportErrToDiag("sqloOpenQue", rc, q, __LINE__, kModule);
            result = queueMessage(bm, "5");
            break;
        }
        bm->opened[q] = 1;
    }
    if (result != 0) return result;
    bm->bmQ = &bm->queues[SQLU_BMQ_INPUT];
    // Null makes sqlulBMGetNextBuffer read the shared queue only.
    bm->ownQ = bm->opened[SQLU_BMQ_OWN] ? &bm->queues[SQLU_BMQ_OWN] : nullptr;
    bm->freeQ = bm->opened[SQLU_BMQ_FREE] ? &bm->queues[SQLU_BMQ_FREE] : nullptr;
    // Stays null unless a copy was requested, even if the queue is open; sqlulBMFlushBuffer then
    // returns every buffer to the free queue.
    bm->copyQ = bm->opened[SQLU_BMQ_COPY] && bm->copyRequested ? &bm->queues[SQLU_BMQ_COPY] : nullptr;
    bm->eduId = kvtEduCurrentId();
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_TRACE_BM, __LINE__, sizeof bm->eduId, &bm->eduId);  // "My PID"
    return 0;
}

extern "C" int sqlulBMSetupObjects(sqlulBMCB* bm) {
    const SQLD_TCB* tcb = bm->cacb->tableTCB;
    // Without a table descriptor the object pointers stay null from the cleared block, which is no
    // error.
    if (tcb == nullptr) return 0;
    int rc = copyObject(bm, 0, tcb->dataObject, &bm->dataObj);
    // Each step runs only if the one before succeeded, so the first error is the one returned.
    if (rc == 0) rc = copyObject(bm, 1, tcb->indexDesc, &bm->indexObj);
    if (rc == 0) rc = copyObject(bm, 2, tcb->lobAllocDesc, &bm->lobAllocObj);
    if (rc == 0) rc = copyObject(bm, 3, tcb->lobDesc, &bm->lobObj);
    if (rc == 0) rc = copyObject(bm, 4, tcb->longDesc, &bm->longObj);
    if (rc != 0) sqluReportErrToDiag("sqlbSetupObjDesc", rc, 0, __LINE__, kModule);
    return rc;
}

// Takes down in a fixed order: the other queues, the agent, the barriers, then the final message.
// It also runs after a start that failed halfway, because it touches only what is marked as opened
// or set.
extern "C" int sqlulTerm(sqlulBMCB* bm, int32_t failed, int32_t result) {
    // Starts past the agent's queue, which sendFinal still needs; that one is closed last.
    for (int q = SQLU_BMQ_START; q < SQLU_BMQ_COUNT; ++q) {
        if (!bm->opened[q]) continue;
        bm->opened[q] = 0;
        // A failed close becomes an error only if none is noted yet, so it does not hide the
        // original cause.
        if (sqlocque(&bm->queues[q].desc) != 0 && bm->ca.sqlcode >= 0) {
            (void)queueMessage(bm, "6");
            failed = 1;
        }
    }
    if (bm->agent) {
        const int rc = sqluTermLoadEDU(bm->agent);
        bm->agent = nullptr;
        if (rc != 0) {
            if (bm->ca.sqlcode >= 0) (void)sqlulErrToSqlca(bm->cacb, &bm->ca, "SQLULBMT", rc);
            failed = 1;
        }
    }
    leaveSets(bm);
    const int rc = sendFinal(bm, failed != 0, result);
    if (bm->opened[SQLU_BMQ_AGENT]) (void)sqlocque(&bm->queues[SQLU_BMQ_AGENT].desc);
    bm->opened[SQLU_BMQ_AGENT] = 0;
    return rc;
}

extern "C" void sqlulBMMain(void* block, uint32_t size) {
    // A block too small for the parameters ends the thread without a message, as the context to
    // report through is itself one of them.
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const SQLU_EDU_PARMS* p = static_cast<const SQLU_EDU_PARMS*>(block);
    sqlucacb* c = static_cast<sqlucacb*>(p->context);
    const int attach = sqlocshr2(p->memSet, 0);
    if (attach != 0 && attach != SQLO_ALREADY_ATTACHED) {
        sqluReportErrToDiag("sqlocshr() failed.", attach, 0, __LINE__, kModule);
        reportWithoutBlock(c, kNoSharedMemory);
        return;
    }
    sqlulacb* acb = c->pLoadACB;
    void* memory = nullptr;
    if (sqlogmblk(acb->memPool, sizeof(sqlulBMCB), SQLO_MEM_CLEAR, &memory) != 0 || memory == nullptr) {
        struct sqlca ca;
        sqloinca(&ca);
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "sqlulbuf", &ca, 1);
        // There is no block to hold these counters, so a zeroed local array takes its place. Each
        // barrier is interrupted before it is left, so that EDUs waiting there for this
        // manipulator wake up.
        int32_t left[SQLU_SYNC_COUNT] = {};
        for (int32_t index : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE}) {
            SQLO_SYNC_OBJ* set = *sqlulSyncSet(acb, index);
            if (set) (void)sqloInterruptSyncSet(set, SQLU_SYNC_INTERRUPT_CODE);
            (void)sqlulLeaveEDUSync(left, set, index);
        }
        reportWithoutBlock(c, SQLU_SQLCODE_NO_MEMORY);
        (void)sqlodshr(p->memSet);
        return;
    }
    sqlulBMCB* bm = static_cast<sqlulBMCB*>(memory);
    // The zeroes matter to sqlulTerm: with no queue marked as opened and no agent set, it can
    // follow a failure at any later step.
    std::memset(bm, 0, sizeof *bm);
    sqloinca(&bm->ca);
    bm->cacb = c;
    bm->bmIndex = p->index;
    bm->globals = c->pDbCB ? c->pDbCB->globals : nullptr;
    bm->tsRelative = acb->tsRelativeAddressing;
    bm->copyRequested = acb->copyRequested;
    static_assert(sizeof(sqluBufferedIOFlags) == sizeof acb->dioFlags, "one flag per object slot");
    // Points into the load's control block and copies nothing, so that block must outlive the
    // manipulator's use of the flags.
    bm->ioFlags = reinterpret_cast<const sqluBufferedIOFlags*>(acb->dioFlags);
    int32_t rc = 0;
    if (c->pAgentCB) {
        const uint32_t kind = acb->engineAgentMode ? SQLU_AGENT_OPTS_ENGINE : SQLU_BM_AGENT_KIND;
        if (sqluEDUAgentInit(c->pAgentCB, &bm->agent, nullptr, nullptr, c, acb->memPool, kind) != 0) {
            (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "sqlulbuf", &bm->ca, 1);
            rc = SQLU_SQLCODE_NO_MEMORY;
        }
    }
    // sqlulBMInit has put its own error into the sqlca, while the plain code of
    // sqlulBMSetupObjects still has to be translated into it.
    if (rc == 0) rc = sqlulBMInit(bm, p->queueName);
    if (rc == 0 && (rc = sqlulBMSetupObjects(bm)) != 0) rc = sqlulErrToSqlca(c, &bm->ca, "SQLULBUF", rc);
    bool failed = rc != 0;
    if (rc == 0) rc = sqlulBMMainLoop(bm);
    if (rc != 0) failed = true;
    // An interrupt or a terminate with no error of its own is a clean end.
    if ((rc == SQLU_RC_ABORTED || rc == SQLU_RC_STOPPED) && bm->ca.sqlcode >= 0) failed = false;
    // Runs before sqlulTerm. After a failure inside the loop the barriers were interrupted there
    // already, and this repeats it.
    if (failed) {
        // No EDU may wait for a manipulator that failed before its loop.
        for (int32_t index : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE})
            if (SQLO_SYNC_OBJ* s = *sqlulSyncSet(acb, index)) (void)sqloInterruptSyncSet(s, SQLU_SYNC_INTERRUPT_CODE);
    }
    (void)sqlulTerm(bm, failed ? 1 : 0, rc);
    (void)sqlofmblkEx(bm);
    (void)sqlodshr(p->memSet);
}
