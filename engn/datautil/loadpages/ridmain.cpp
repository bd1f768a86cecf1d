// The RIDder thread "kvtlrid": from the start barrier through the
// formatters' record lists, their waits and the end of the data to its end
// barrier and its final message.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"
#include "sqlulpipe.h"
#include "sqlulridder.h"

namespace {

// The thread entry builds a control block on its own stack, runs the body and then always passes
// the result to sqluRidderTerm, which does the cleanup for each way the body can end. The body
// opens the queues, passes the start barrier, publishes pointers into the control block and loops
// over message rounds. Each round hands record lists to the ordering code, or returns early for a
// requested wait or for the end. Results travel as return codes, while the sqlca in the control
// block holds the error that is reported to the agent.
constexpr const char* kModule = "sqlulrid.C";
constexpr const char* kProbe = "SQLULRID";
constexpr int32_t kQueueTimeout1 = int32_t(0x870F0040), kQueueTimeout2 = int32_t(0x870F00B9);

bool opened(int rc) { return rc == 0 || rc == SQLO_QUEUE_OPEN; }

void trace(const char* text) {
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, __LINE__, std::strlen(text), text);
}

SQLO_SYNC_OBJ* setOf(SQLU_RIDDER_CB* rid, int index) { return *sqlulSyncSet(rid->cacb->pLoadACB, index); }

// A null set counts as passed, so callers need not test whether a set exists. An interrupt becomes
// SQLU_RC_ABORTED without a log entry, since it is an ordered stop; other codes are logged and
// returned unchanged.
int syncUp(SQLO_SYNC_OBJ* set) {
    if (set == nullptr) return 0;
    const int rc = sqloSyncUp(set);
    if (rc == 0) return 0;
    if (rc == SQLU_SYNC_INTERRUPT_CODE) return SQLU_RC_ABORTED;
    sqluReportErrToDiag("SyncUp!", rc, 0, __LINE__, kModule);
    return rc;
}

// A null source record is not an error: the flag stays as it was, and users of the queue test that
// flag. `first` keeps the first failure as SQLU_SQLCODE_QUEUE, so a caller can try its remaining
// queues and still return one result.
int openOne(SQLU_QUEUE_REC* rec, int32_t* flag, const SQLU_QUEUE_REC* from, uint32_t mode, int* first) {
    if (from == nullptr) return 0;
    std::memset(rec, 0, sizeof *rec);
    std::memcpy(rec->name, from->name, sizeof rec->name);
    rec->type = from->type;
    const int rc = sqloOpenQue(0, &rec->desc, rec->name, mode);
    if (opened(rc)) {
        *flag = 1;
        return 0;
    }
    sqluReportErrToDiag("sqloOpenQue", rc, 0, __LINE__, kModule);
    if (*first == 0) *first = SQLU_SQLCODE_QUEUE;
    return rc;
}

void logSender(SQLU_RIDDER_CB* rid, const SQLU_MSG_AREA& a) {
    const squeduinfo* t = rid->cacb->queueTable;
    if (t->pAgentEDU && a.head.sender == t->pAgentEDU->eduId)
        sqluReportErrToDiag("Sender of unexpected msg was AGENT", int32_t(a.head.kind), 0, __LINE__, kModule);
    else
        sqluReportErrToDiag("Sender of unexpected msg was EDU with ID/TYPE:", int32_t(a.head.sender),
                            int32_t(a.head.kind), __LINE__, kModule);
}

// One record list or a bare count from a formatter.
int takeBuffer(SQLU_RIDDER_CB* rid, SQLU_TBUF* b, int32_t* counted) {
    // A null address carries no list and only counts towards the round: with a parallelism of 4,
    // four of them complete it.
    if (b == nullptr) {
        ++*counted;
        return 0;
    }
    // Checked before the class, stamp and list pointer are used, since those mean nothing in a
    // block that is not a buffer.
    if (b->eyeCatcher != SQLU_TBUF_EYECATCHER) {
        sqlulDumpTbufHeader(b);
        sqluReportErrToDiag("bad eye catcher", int32_t(b->eyeCatcher), 0, __LINE__, kModule);
        return SQLU_SQLCODE_QUEUE;
    }
    if (b->bufClass == SQLU_TBUF_CLASS_LIST_END) {
        // Only a list end counts for its formatter; a part means more is to come. An end stamped
        // -1 lies outside the rotation and is not counted.
        if (b->recordSeqId != -1) ++*counted;
    } else if (b->bufClass != SQLU_TBUF_CLASS_LIST_PART) {
        sqlulDumpTbufHeader(b);
        sqluReportErrToDiag("Yikes! Bad t-buf meta-data", b->bufClass, 0, __LINE__, kModule);
        return SQLU_SQLCODE_QUEUE;
    }
    SQLU_RECLIST_REC* list = reinterpret_cast<SQLU_RECLIST_REC*>(b->ptrBuffer);
    // The stamp is the data buffer's place in the input, which the
    // formatters take in turns: its position in the rotation is the stamp
    // modulo P (a stamp of 0 .. P-1 is its own position).
    const int16_t position = b->recordSeqId < 0 ? int16_t(-1) : int16_t(b->recordSeqId % rid->parallelism);
    // With a parallelism of 4, stamp 7 gives position 3 and stamp 8 gives position 0. The
    // formatter id travels separately, because it selects the return queue and not the turn.
    return sqluRidderOrderList(rid, list, position, b->bufClass, b->eduId);
}

int endOfData(SQLU_RIDDER_CB* rid, int32_t kind) {
    trace("Ridder end of data");
    // Held lists must be placed before the final extent is processed, as their records still need
    // to go into pages.
    if (int rc = sqluRidderDrainHeld(rid)) return rc;
    int rc = sqluRidderFinalExtent(rid->cacb, rid->pages, kind == SQLU_CP_END_DEFERRED ? kind : SQLU_CP_END_OF_DATA);
    if (rc == SQLU_RC_DEFERRED_TERMINATE) rc = SQLU_RC_STOPPED;
    if (rc != 0) {
        sqluReportErrToDiag("sqluRidderProcessFinalExtent()", rc, 0, __LINE__, kModule);
        return rc;
    }
    // Set only after the final extent succeeded; sqluRidderTerm meets formatter 0 on the flush set
    // on the strength of this flag.
    rid->endOfData = 1;
    return SQLU_RIDDER_DONE;
}

int sendFinal(SQLU_RIDDER_CB* rid, bool failed, int32_t result) {
    const squeduinfo* t = rid->cacb->queueTable;
    // The body can fail before it opens its queues, for example when the agent setup fails, so the
    // agent's queue gets another attempt here.
    if (!rid->opened[SQLU_RIDQ_AGENT] && t->pAgentEDU) {
        int first = 0;
        (void)openOne(&rid->queues[SQLU_RIDQ_AGENT], &rid->opened[SQLU_RIDQ_AGENT], t->pAgentEDU->queue,
                      SQLO_QUE_OPEN_WRITE, &first);
    }
    if (!rid->opened[SQLU_RIDQ_AGENT]) return SQLU_SQLCODE_QUEUE;
    SQLU_MSG_AREA m;
    std::memset(&m, 0, sizeof m);
    if (failed) {
        sqlulMsgHeader(&m.head, SQLU_FRM_WARNING_LENGTH + 4, sqluKind::SQLU_WARNING_MSG, rid->eduId);
        m.warning.warningClass = rid->ca.sqlcode;
        m.warning.ca = rid->ca;
    } else {
        sqlulMsgHeader(&m.head, SQLU_FRM_END_LENGTH + 4, sqluKind::SQLU_END_OF_LOAD_MSG, rid->eduId);
        // Code 3 reports an abort, 2 a stop and 0 a normal end; real failures take the warning
        // branch, which carries the sqlca.
        m.end.code = result == SQLU_RC_ABORTED ? 3 : result == SQLU_RC_STOPPED ? 2 : 0;
    }
    if (sqlowque(&rid->queues[SQLU_RIDQ_AGENT].desc, &m, SQLU_MSG_PRIORITY_CONTROL) == 0) return 0;
    sqluReportErrToDiag("Error cleaning up and sending final message.", SQLU_SQLCODE_QUEUE, 0, __LINE__, kModule);
    return SQLU_SQLCODE_QUEUE;
}

void closeQueues(SQLU_RIDDER_CB* rid) {
    for (int q = 0; q < SQLU_RIDQ_COUNT; ++q)
        if (rid->opened[q] && sqlocque(&rid->queues[q].desc) != 0) sqluReportErrToDiag("sqlocque() failed ", q, 0, __LINE__, kModule);
    for (int32_t f = 0; f < rid->parallelism && f < SQLU_RIDDER_MAX_FORMATTERS; ++f)
        if (rid->frmRetOpened[f]) (void)sqlocque(&rid->frmRet[f].desc);
    // With the flags cleared, a second call would close nothing.
    std::memset(rid->opened, 0, sizeof rid->opened);
    std::memset(rid->frmRetOpened, 0, sizeof rid->frmRetOpened);
}

// Returns 0 once a message ends the work, otherwise an error code. Early returns release nothing
// here: sqluRidderTerm undoes whatever was set up, guided by the opened flags and pointers in the
// control block.
int body(SQLU_RIDDER_CB* rid) {
    sqlucacb* c = rid->cacb;
    sqlulacb* acb = c->pLoadACB;
    if (c->pAgentCB) {
        const uint32_t kind = acb->engineAgentMode ? SQLU_AGENT_OPTS_ENGINE : SQLU_RIDDER_AGENT_KIND;
        if (sqluEDUAgentInit(c->pAgentCB, &rid->agent, nullptr, nullptr, c, acb->memPool, kind) != 0)
            return SQLU_SQLCODE_NO_MEMORY;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%s %ld, %ld", "Load CPU parallelism is:", long(rid->parallelism), 0L);
    trace(line);
    if (int rc = sqluRidderOpenQueues(rid)) return rc;
    trace("Openned Q's for RIdder. OK.");
    // The result is kept until both formatter sets have been left, so this thread gives up its
    // membership even when the start barrier fails.
    int rc = syncUp(setOf(rid, SQLU_SYNC_FRM_START));
    (void)sqlulLeaveEDUSync(rid->left, setOf(rid, SQLU_SYNC_FRM_START), SQLU_SYNC_FRM_START);
    // The formatters' end barrier is theirs: they meet there once all their
    // lists are handed over, before formatter 0 tells this thread the data
    // ended; the RIDder meets formatter 0 at the end on the flush set.
    (void)sqlulLeaveEDUSync(rid->left, setOf(rid, SQLU_SYNC_FRM_END), SQLU_SYNC_FRM_END);
    if (rc != 0) return rc;
    rid->essentials.agent = rid->agent;
    rid->essentials.ca = &rid->ca;
    rid->essentials.agentQ = rid->queues[SQLU_RIDQ_AGENT].desc;
    rid->essentials.bmQ = rid->queues[SQLU_RIDQ_BM].desc;
    rid->essentials.freeQ = rid->queues[SQLU_RIDQ_FREE].desc;
    // Publishes a pointer into this thread's stack, which sqluRidderTerm must withdraw before the
    // thread returns.
    acb->ridderEssentials = &rid->essentials;
    if ((rid->pages = acb->pageState) == nullptr) {
        const char* token = "no pages prepared";
        (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, kProbe, &rid->ca, 1);
        return SQLU_SQLCODE_INTERNAL;
    }
    SQLU_PAGE_STATE* ps = rid->pages;
    ps->freeQ = &rid->queues[SQLU_RIDQ_FREE];
    ps->bmQ = &rid->queues[SQLU_RIDQ_BM];
    // Null tells the page code that no copy queue is open.
    ps->copyQ = rid->opened[SQLU_RIDQ_COPY] ? &rid->queues[SQLU_RIDQ_COPY] : nullptr;
    ps->ca = &rid->ca;
    ps->agent = rid->agent;
    for (;;) {
        rc = sqluRidderProcessMsgs(rid);
        if (rc == SQLU_RIDDER_DONE) return 0;
        if (rc != 0) {
            sqluReportErrToDiag("sqluRidderProcessMsgs", rc, 0, __LINE__, kModule);
            return rc;
        }
        // The wait happens here, after the message routine has returned, so messages read before
        // the request are already handled. The flag is cleared first so that one request causes
        // one wait.
        if (rid->waitPending) {
            rid->waitPending = 0;
            if ((rc = syncUp(rid->waitSet)) != 0) return rc;
        }
    }
}

}  // namespace

// Tries each queue even after a failure and returns the first error, or 0. Queues that did open
// keep their flags set, so closeQueues can close them after a partial failure.
extern "C" int sqluRidderOpenQueues(SQLU_RIDDER_CB* rid) {
    const squeduinfo* t = rid->cacb->queueTable;
    int first = 0;
    (void)openOne(&rid->queues[SQLU_RIDQ_INPUT], &rid->opened[SQLU_RIDQ_INPUT], t->ridQ, SQLO_QUE_OPEN_READ, &first);
    (void)openOne(&rid->queues[SQLU_RIDQ_BM], &rid->opened[SQLU_RIDQ_BM], t->bmQ, SQLO_QUE_OPEN_WRITE, &first);
    (void)openOne(&rid->queues[SQLU_RIDQ_AGENT], &rid->opened[SQLU_RIDQ_AGENT], t->pAgentEDU ? t->pAgentEDU->queue : nullptr,
                  SQLO_QUE_OPEN_WRITE, &first);
    // Empty page buffers are read from the free-buffer queue as well.
    (void)openOne(&rid->queues[SQLU_RIDQ_FREE], &rid->opened[SQLU_RIDQ_FREE], t->freeQ, SQLO_QUE_OPEN_READ_WRITE, &first);
    for (int32_t f = 0; f < rid->parallelism; ++f)
        (void)openOne(&rid->frmRet[f], &rid->frmRetOpened[f], &t->frmRetQ[f], SQLO_QUE_OPEN_WRITE, &first);
    if (rid->cacb->pLoadACB->copyRequested)
        (void)openOne(&rid->queues[SQLU_RIDQ_COPY], &rid->opened[SQLU_RIDQ_COPY], t->copyQ, SQLO_QUE_OPEN_WRITE, &first);
    (void)openOne(&rid->queues[SQLU_RIDQ_SECOND], &rid->opened[SQLU_RIDQ_SECOND], t->ridScanQ, SQLO_QUE_OPEN_READ, &first);
    return first;
}

// Returns 0 after a full round or a wait request, SQLU_RIDDER_DONE when the work is over, and
// otherwise an error. The count is local, so a wait request in mid-round makes the next call start
// counting from zero.
extern "C" int sqluRidderProcessMsgs(SQLU_RIDDER_CB* rid) {
    int32_t counted = 0;
    while (counted < rid->parallelism) {
        SQLU_MSG_AREA a;
        a.capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlorque2(&rid->queues[SQLU_RIDQ_INPUT].desc, &a, SQLU_MSG_READ_OPTION, -1);
        if (rc != 0) {
            sqluReportErrToDiag("sqlorque2 failed in ridder.", rc, 0, __LINE__, kModule);
            // A timeout is logged and the read repeated, so a quiet queue does not end the thread;
            // other read errors do.
            if (rc == kQueueTimeout1 || rc == kQueueTimeout2) continue;
            return SQLU_SQLCODE_QUEUE;
        }
        switch (a.head.kind) {
        // These ends, like the terminate message below, skip endOfData: held lists are not placed
        // and the flush barrier is not met.
        case sqluKind::SQLU_END_OF_LOAD_MSG:
        case sqluKind::SQLU_EDU_END_MSG: trace("Ridder end of load"); return SQLU_RIDDER_DONE;
        case sqluKind::SQLU_END_OF_DATA_MSG: return endOfData(rid, a.end.code);
        case sqluKind::SQLU_TERMINATE_MSG: return SQLU_RIDDER_DONE;
        case sqluKind::SQLU_BUFADDR_MSG:
            if (int r = takeBuffer(rid, a.bufaddr.buffer, &counted)) return r;
            break;
        case sqluKind::SQLU_REQ_WAIT_MSG:
            rid->waitPending = 1;
            // This message carries a sync set pointer in the field that otherwise holds a buffer
            // address, so its bytes are copied over.
            std::memcpy(&rid->waitSet, &a.bufaddr.buffer, sizeof rid->waitSet);
            return 0;
        default:
            sqluReportErrToDiag("Unexpect msg!", int32_t(a.head.kind), 0, __LINE__, kModule);
            logSender(rid, a);
            // Counted like a list end, so the round still moves towards its finish.
            ++counted;
            break;
        }
    }
    return 0;
}

// The order matters: barriers are interrupted or met before the sets are left, the error reaches
// the sqlca before the final message copies it, and the queues close only after that message is
// sent. Returns the result of sending, not the load's result.
extern "C" int sqluRidderTerm(SQLU_RIDDER_CB* rid, int32_t result) {
    sqlucacb* c = rid->cacb;
    trace("Terminating RIDder");
    if (result < 0 && result != SQLU_RC_STOPPED) {
        // No thread may wait for a RIDder that failed.
        for (int index : {SQLU_SYNC_FRM_END, SQLU_SYNC_RIDDER_FLUSH, SQLU_SYNC_CP, SQLU_SYNC_FRM_HANDOVER})
            if (SQLO_SYNC_OBJ* s = setOf(rid, index)) (void)sqloInterruptSyncSet(s, SQLU_SYNC_INTERRUPT_CODE);
    } else if (rid->endOfData) {
        // Formatter 0 waits until the end of the data is placed.
        const int rc = syncUp(setOf(rid, SQLU_SYNC_RIDDER_FLUSH));
        // A barrier failure replaces only a successful result, so an earlier error is not hidden.
        if (rc != 0 && result == 0) result = rc;
    }
    for (int index : {SQLU_SYNC_FRM_START, SQLU_SYNC_CP, SQLU_SYNC_FRM_END, SQLU_SYNC_RIDDER_FLUSH})
        (void)sqlulLeaveEDUSync(rid->left, setOf(rid, index), index);
    // An abort or stop with no error in the sqlca is an ordered end and is reported as
    // END_OF_LOAD. The same code with a negative sqlcode counts as a failure and sends the sqlca.
    const bool clean = (result == SQLU_RC_ABORTED || result == SQLU_RC_STOPPED) && rid->ca.sqlcode >= 0;
    // The result is turned into an sqlca entry only when none is there, which keeps the more
    // specific first error.
    if (result < 0 && !clean && rid->ca.sqlcode >= 0) (void)sqlulErrToSqlca(c, &rid->ca, kProbe, result);
    if (rid->agent) {
        if (sqluTermLoadEDU(rid->agent) != 0) sqluReportErrToDiag("sqluTermLoadEDU() failed", 0, 0, __LINE__, kModule);
        rid->agent = nullptr;
    }
    // Cleared only if it still points to this control block, which disappears with the thread's
    // stack.
    if (c->pLoadACB->ridderEssentials == &rid->essentials) c->pLoadACB->ridderEssentials = nullptr;
    if (rid->pages) {
        rid->pages->ca = nullptr;
        rid->pages->agent = nullptr;
    }
    const bool failed = result < 0 && !clean;
    const int sent = sendFinal(rid, failed, result);
    closeQueues(rid);
    return sent;
}

extern "C" void sqluRidderMain(void* block, uint32_t size) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const SQLU_EDU_PARMS* p = static_cast<const SQLU_EDU_PARMS*>(block);
    sqlucacb* c = static_cast<sqlucacb*>(p->context);
    // The control block lives on the thread's stack, zeroed.
    SQLU_RIDDER_CB block_{};
    SQLU_RIDDER_CB* rid = &block_;
    const int attach = sqlocshr2(p->memSet, 0);
    // An existing attachment is as good as a new one for running, but only an attach made here (0)
    // is undone at the end.
    int rc = attach == SQLO_ALREADY_ATTACHED ? 0 : attach;
    rid->cacb = c;
    sqloinca(&rid->ca);
    rid->eduId = kvtEduCurrentId();
    rid->parallelism = c->queueTable->numFormatters;
    // Capped because the parallelism bounds the loops over the per-formatter return queues.
    if (rid->parallelism > SQLU_RIDDER_MAX_FORMATTERS) rid->parallelism = SQLU_RIDDER_MAX_FORMATTERS;
    rid->anyOrder = c->fileTypeMods && c->fileTypeMods->anyOrder;
    if (rc != 0) {
        sqluReportErrToDiag("sqlocshr2", rc, 0, __LINE__, kModule);
        rid->parallelism = 1;
    } else {
        rc = body(rid);
    }
    (void)sqluRidderTerm(rid, rc);
    if (attach == 0) (void)sqlodshr(p->memSet);
}
