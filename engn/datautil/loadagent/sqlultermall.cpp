// The agent's side of an EDU's error or warning and of termination: the
// error handler, the terminate message to one queue, terminating every EDU
// in pipeline order, draining a queue so that no buffer is lost, and the
// warning message to an EDU.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlulloop.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlultermall.C";
// Buffer addresses, END_OF_DATA and in-sequence user messages are written with this option;
// terminate, END_OF_LOAD and END_LOAD_W_READ messages use SQLU_MSG_PRIORITY_CONTROL instead.
constexpr uint32_t kBufferOption = 7;
constexpr int32_t kWaitSeconds = 3;

// Returns a reference, so an assignment through it changes the shared request state that the
// message loop works with.
int32_t& agentState(sqlucacb* c) { return c->pReqState->action; }

// Reports a failed queue read or write in three places: the queue SQLCODE with its token into the
// given sqlca, the raw rc into the log, and a dump of the load blocks. It changes neither the
// queue's state nor the agent's; each caller decides that itself.
void queueFailure(sqlucacb* c, struct sqlca* ca, const char* token, const char* probe, int rc) {
    const char* t[1] = {token};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, probe, ca, 1);
    (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_ERROR);
    sqlulDumpLoadBlocks(c, sizeof *c);
}

// An unknown sender arrives here as type -1 and gives false, so its message is not appended to the
// message file.
bool mediaOrScanner(int32_t type) {
    return type == SQLU_EDU_MR || type == SQLU_EDU_MW || type == SQLU_EDU_TSCAN || type == SQLU_EDU_LFSCAN ||
           type == SQLU_EDU_LBSCAN;
}

// The sqlca a message carries, when the record is long enough to hold it.
const struct sqlca* carried(const SQLU_MSG_AREA* area, int32_t kind) {
    const size_t at = kind == sqluKind::SQLU_ERROR_MSG ? offsetof(SQLU_ERROR_MSG, ca) : offsetof(SQLU_WARNING_MSG, ca);
    // The capacity is taken to leave out 4 bytes of the record. If the sqlca began at offset 16
    // and took 136 bytes, 152 bytes would be needed: a capacity of 148 passes, 147 gives null.
    if (size_t(area->capacity) + 4 < at + sizeof(struct sqlca)) return nullptr;
    // This points into the caller's area, so the sqlca must be copied before the area is read into
    // again.
    return reinterpret_cast<const struct sqlca*>(area->bytes + at);
}

// Without an open message file nothing is written. The write's result is dropped, so a failing
// message file does not disturb the error handling under way.
void appendToMessageFile(sqlucacb* c, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    if (acb->msgFileOpen) (void)sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, ca);
}

}  // namespace

// Merges the sender's sqlca into the agent's, records it, notes an ended sender and then starts
// termination. The merge has to come first, because both the message file record and the choice of
// ending work on the agent's sqlca. The interrupt word is set on every path, also when nobody is
// sent a terminate.
extern "C" void sqlulPrcErrMsg(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t kind,
                               int32_t ended) {
    struct sqlca* ca = c->pSqlca;
    const int32_t type = sender && sender->queue ? sender->queue->type : -1;
    // Once termination runs, later messages no longer touch the agent's sqlca, so the errors that
    // termination itself provokes cannot hide its cause.
    if (agentState(c) != SQLU_AGENT_STATE_TERMINATING) {
        // An empty sqlca takes whatever arrives. A held 5 stays when a 7 arrives but gives way to
        // a -3, and a held -3 stays whatever follows.
        const struct sqlca* m = carried(area, kind);
        if (m == nullptr) {
            sqluReportErrToDiag("error message too short for its sqlca", area->capacity, kind, __LINE__, kModule);
        } else if (ca->sqlcode == 0 || (ca->sqlcode > 0 && m->sqlcode < 0)) {
            std::memcpy(ca, m, sizeof *ca);  // an error replaces a warning, never the reverse
        }
        if (kind == sqluKind::SQLU_WARNING_MSG && sender)
            (void)sqlulSndTermMsg(sender->queue, c, SQLU_TERM_REASON_ABORT);
    }
    if (mediaOrScanner(type)) appendToMessageFile(c, ca);
    if (ended && sender) sqlulEDUEnded(c, sender);
    // With a transfer buffer size of zero no terminate messages go out from here.
    if (c->tbufSize != 0) {
        if (type == SQLU_EDU_MR || type == SQLU_EDU_MW) {
            std::memcpy(ca->sqlerrp, "SQLUMIO ", 8);
            // A media failure after the formatting has ended just leaves the message loop. Before
            // that point it asks for an orderly stop, except for source mode 'I', which is aborted
            // like the failure of a non-media EDU.
            if (agentState(c) == SQLU_AGENT_STATE_FORMATTED)
                agentState(c) = SQLU_AGENT_STATE_LEAVE;
            else
                (void)sqlulTermAll(c, &agentState(c),
                                   c->pOptions && c->pOptions->sourceMode == 'I' ? SQLU_TERM_REASON_ABORT
                                                                                 : SQLU_TERM_REASON_STOP);
        } else {
            (void)sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_ABORT);
        }
    }
    // The formatters and readers poll the word from their own threads.
    __atomic_store_n(&c->interrupted, 1, __ATOMIC_SEQ_CST);
}

// Returns 0 both when the message was sent and when the queue was skipped, so callers can walk
// their tables without checking which queues exist.
extern "C" int sqlulSndTermMsg(SQLU_QUEUE_REC* q, sqlucacb* c, int32_t reason) {
    // A queue that was never made (or is gone) has no reader to tell.
    if (q == nullptr || q->state == SQLU_QSTATE_NOT_CREATED || q->name[0] == '\0') return 0;
    // Return and input queues get the message even when sqlulQueueUsable refuses them; other
    // unusable queues are skipped.
    if (!sqlulQueueUsable(q) && q->type != SQLU_QCLASS_RETURN && q->type != SQLU_QCLASS_INPUT) return 0;
    SQLU_CTL_MSG m;
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_TERMINATE_MSG, sqlulAgentId(c));
    // The reason travels in the reserved word, where sqlulCleanupBufs reads it again to tell
    // aborts from the rest.
    m.reserved = uint32_t(reason);
    const int rc = sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_CONTROL);
    if (rc == 0) return 0;
    sqluReportErrToDiag("terminate send failed", rc, q->type, __LINE__, kModule);
    // The failure is built in a local sqlca first. sqlulTermAll sets the terminating state before
    // it sends, so a failed send during termination is logged without overwriting the error that
    // started it.
    struct sqlca local;
    sqloinca(&local);
    queueFailure(c, &local, SQLU_QTOKEN_WRITE, "sqlulSndTermMsg", rc);
    if (agentState(c) != SQLU_AGENT_STATE_TERMINATING) std::memcpy(c->pSqlca, &local, sizeof local);
    q->state = SQLU_QSTATE_FAILED;
    return SQLU_SQLCODE_QUEUE;
}

// This variant works without a common area: it dumps no blocks and marks no queue as failed. The
// raw queue code goes to the result, while the return value is 0 or the queue SQLCODE.
extern "C" int sqluWriteMsgToQueue(int32_t* result, SQLO_QUE_DESC* queue, const void* message, uint32_t option,
                                   const char* probe, struct sqlca* ca) {
    *result = 0;
    const int rc = sqlowque(queue, message, option);
    if (rc == 0) return 0;
    *result = rc;
    sqluReportErrToDiag("Error writing message to queue.", rc, 0, __LINE__, kModule);
    const char* t = SQLU_QTOKEN_WRITE;
    (void)sqlulumw(nullptr, SQLU_SQLCODE_QUEUE, 1, nullptr, &t, probe, ca, 0);
    (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_ERROR);
    return SQLU_SQLCODE_QUEUE;
}

// Sends the terminates down the pipeline: media readers, copy writers, formatters, scan queue,
// then buffer manipulators. STOP gives up at the first failure of a checked step, while ABORT
// carries on and returns the result of the last send.
extern "C" int32_t sqlulTermAll(sqlucacb* c, int32_t* state, int32_t reason) {
    squeduinfo* t = c->queueTable;
    *state = SQLU_AGENT_STATE_TERMINATING;
    int32_t rc = 0;
    const bool stop = reason == SQLU_TERM_REASON_STOP;
    // A reader waiting for the client's next chunk waits no more.
    sqlulRemStopReader(c);
    // A failure of the orderly steps ends the loop at once; an immediate
    // terminate goes on whatever fails.
    auto failed = [&](int r, const char* what) {
        if (r == 0 || !stop) return false;
        sqluReportErrToDiag(what, r, reason, __LINE__, kModule);
        *state = SQLU_AGENT_STATE_LEAVE;
        // The lambda captures rc by reference, so the callers' "return rc" yields this value and
        // not the send's own code.
        rc = SQLU_LOADRC_FAILED;
        return true;
    };
    // Readers and writers are told to abort even in an orderly stop, and a failure here does not
    // end the walk.
    rc = sqlulSndTermMsg(t->mrQ, c, SQLU_TERM_REASON_ABORT);
    if (t->numMR && t->pMREDU) {
        rc = sqlulSndTermMsg(t->pMREDU->queue, c, SQLU_TERM_REASON_ABORT);
        if (t->pMREDU->queue) t->pMREDU->queue->state = SQLU_QSTATE_ENDED;
    }
    // With the count at zero, a second termination skips the media reader's own queue.
    t->numMR = 0;
    for (int32_t i = 0; i < t->numMediaWriters && t->pMWEDU; ++i) {
        // The copy queue is shared, so it gets one message for each writer, besides the one on
        // each writer's own queue.
        rc = sqlulSndTermMsg(t->copyQ, c, SQLU_TERM_REASON_ABORT);
        rc = sqlulSndTermMsg(t->pMWEDU[i].queue, c, SQLU_TERM_REASON_ABORT);
        if (t->pMWEDU[i].queue) t->pMWEDU[i].queue->state = SQLU_QSTATE_ENDED;
    }
    t->activeMediaWriters = 0;
    // One message per formatter again: with three formatters, three terminates go to the free
    // queue.
    for (int32_t i = 0; i < t->numFormatters; ++i)
        if (failed(rc = sqlulSndTermMsg(t->freeQ, c, reason), "terminate to the free queue")) return rc;
    for (int32_t i = 0; i < t->numFormatters && t->frmInQ; ++i)
        if (failed(rc = sqlulSndTermMsg(&t->frmInQ[i], c, reason), "terminate to a formatter")) return rc;
    for (int32_t i = 0; i < t->numFormatters && t->frmRetQ; ++i)
        if (failed(rc = sqlulSndTermMsg(&t->frmRetQ[i], c, reason), "terminate to a return queue")) return rc;
    if (failed(rc = sqlulSndTermMsg(t->ridScanQ, c, reason), "terminate to the scan queue")) return rc;
    int first = 0;
    if (t->pFrmEDU) first = sqlulSndTermMsg(t->pFrmEDU->queue, c, reason);
    rc = first;
    // In an orderly stop the ridder is told only if the message to the first formatter failed.
    // That is why the result is held in first and checked after this send: the ridder still gets
    // its message before the function returns.
    if (t->numFormatters >= 2 && t->pRidderEDU && (!stop || first != 0))
        rc = sqlulSndTermMsg(t->pRidderEDU->queue, c, reason);
    if (failed(first, "terminate to the first formatter")) return rc;
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, "LOAD AGENT: sending terminate msg to BM now!",
                          nullptr, 0, SQLT_LEVEL_INFO);
    for (int32_t i = 0; i < t->numBMs && t->pBMEDU; ++i)
        if (failed(rc = sqlulSndTermMsg(t->pBMEDU[i].queue, c, reason), "terminate to a buffer manipulator"))
            return rc;
    // Buffers still waiting in these two queues go back to the free queue. The terminates sent
    // above are drained with them, and the drain puts them back.
    if (stop) {
        if (t->copyQ && failed(rc = sqlulCleanupBufs(c, *t->copyQ), "draining the copy queue")) return rc;
        if (t->ridScanQ && failed(rc = sqlulCleanupBufs(c, *t->ridScanQ), "draining the scan queue")) return rc;
    }
    return rc;
}

namespace {

// What a drain kept of the control messages, to be put back.
struct Kept {
    // END_OF_DATA and END_LOAD_W_READ keep the last message read, END_OF_LOAD the first with a
    // count. Terminates are only counted, since they can be rebuilt from their reason.
    SQLU_EDU_END_MSG endOfData{};
    SQLU_EDU_END_MSG endLoadWithRead{};
    SQLU_EDU_END_MSG endOfLoad{};
    bool sawEndOfData = false;
    bool sawEndLoadWithRead = false;
    int32_t endOfLoads = 0;
    int32_t abortTerms = 0;
    int32_t otherTerms = 0;
};

// The copy is needed because the next read of the drain reuses the area.
void keep(SQLU_EDU_END_MSG* to, const SQLU_MSG_AREA& a) { std::memcpy(to, a.bytes, sizeof *to); }

int putBack(sqlucacb* c, SQLU_QUEUE_REC* q, const void* m, uint32_t option, struct sqlca* ca) {
    const int rc = sqlowque(&q->desc, m, option);
    if (rc != 0) {
        sqluReportErrToDiag("putting a control message back failed", rc, q->type, __LINE__, kModule);
        queueFailure(c, ca, SQLU_QTOKEN_WRITE, "sqlulCleanupBufs", rc);
    }
    return rc;
}

int putBackKept(sqlucacb* c, SQLU_QUEUE_REC* q, Kept& k) {
    struct sqlca* ca = c->pSqlca;
    // Only what was drained goes back; a failed END_OF_DATA is logged and
    // the next put-back still runs.
    if (k.sawEndOfData) {
        // END_OF_DATA returns with the option that buffers use, not with control priority.
        if (sqlowque(&q->desc, &k.endOfData, kBufferOption) != 0)
            sqluReportErrToDiag("putting END_OF_DATA back failed", 0, q->type, __LINE__, kModule);
        if (k.sawEndLoadWithRead && putBack(c, q, &k.endLoadWithRead, SQLU_MSG_PRIORITY_CONTROL, ca) != 0)
            return SQLU_SQLCODE_QUEUE;
    }
    for (int32_t i = 0; i < k.endOfLoads; ++i)
        if (putBack(c, q, &k.endOfLoad, SQLU_MSG_PRIORITY_CONTROL, ca) != 0) return SQLU_SQLCODE_QUEUE;
    SQLU_CTL_MSG t;
    // The rebuilt terminates carry the agent's id, whoever sent the drained ones. Any reason other
    // than ABORT returns as STOP: after three STOPs and one ABORT, three and then one are written.
    sqlulMsgHeader(&t.head, sizeof t, sqluKind::SQLU_TERMINATE_MSG, sqlulAgentId(c));
    t.reserved = SQLU_TERM_REASON_STOP;
    for (int32_t i = 0; i < k.otherTerms; ++i)
        if (putBack(c, q, &t, SQLU_MSG_PRIORITY_CONTROL, ca) != 0) return SQLU_SQLCODE_QUEUE;
    t.reserved = SQLU_TERM_REASON_ABORT;
    for (int32_t i = 0; i < k.abortTerms; ++i)
        if (putBack(c, q, &t, SQLU_MSG_PRIORITY_CONTROL, ca) != 0) return SQLU_SQLCODE_QUEUE;
    return 0;
}

}  // namespace

// Empties the queue first and puts the control messages back only afterwards; putting them back
// inside the loop would make it read them again without end. The record is passed by value, so
// changes to its fields do not reach the queue table.
extern "C" int sqlulCleanupBufs(sqlucacb* c, SQLU_QUEUE_REC queue) {
    squeduinfo* t = c->queueTable;
    // The record is a copy, so the copy queue is recognised by its name and not by its address.
    const bool copyQueue = t->copyQ && std::strncmp(queue.name, t->copyQ->name, sizeof queue.name) == 0;
    Kept k;
    int rc = 0;
    SQLU_MSG_AREA a;
    for (;;) {
        uint32_t waiting = 0;
        // A failed query ends the drain just as an empty queue does, and what was kept still goes
        // back.
        if (sqloqque(&queue.desc, &waiting) != 0 || waiting == 0) break;
        a.capacity = SQLU_MSG_AREA_SIZE;
        // Another reader may take the message after the count was read, so the wait is bounded,
        // and a timeout or an empty queue is a normal end.
        const int r = sqlorque2(&queue.desc, &a, SQLU_MSG_READ_OPTION, kWaitSeconds);
        if (r == SQLO_TIMED_OUT || r == SQLO_QUEUE_EMPTY) break;
        if (r != 0) {
            sqluReportErrToDiag("draining a queue: read failed", r, queue.type, __LINE__, kModule);
            queueFailure(c, c->pSqlca, SQLU_QTOKEN_READ, "sqlulCleanupBufs", r);
            rc = SQLU_SQLCODE_QUEUE;
            break;
        }
        const uint32_t kind = a.head.kind;
        if (kind == sqluKind::SQLU_BUFADDR_MSG) {
            SQLU_TBUF* b = a.bufaddr.buffer;
            // On the copy queue, a buffer still to be written to the database must not reach the
            // free queue, or it could be refilled while in use; only its copy mark is cleared. If
            // no database write is due, or the queue is another one, the message moves on to the
            // free queue.
            if (b && b->writeToDatabase && copyQueue) {
                b->writeToCopy = 0;  // a buffer manipulator still owns it
            } else if (const int w = sqlowque(&t->freeQ->desc, &a, kBufferOption); w != 0) {
                sqluReportErrToDiag("draining a queue: buffer not passed on", w, queue.type, __LINE__, kModule);
                queueFailure(c, c->pSqlca, SQLU_QTOKEN_WRITE, "sqlulCleanupBufs", w);
                rc = SQLU_SQLCODE_QUEUE;
                break;
            }
        } else if (kind == sqluKind::SQLU_END_OF_LOAD_MSG) {
            // Three END_OF_LOAD messages leave one stored copy and a count of 3, and that copy is
            // then written three times.
            if (k.endOfLoads++ == 0) keep(&k.endOfLoad, a);
        } else if (kind == sqluKind::SQLU_END_OF_DATA_MSG) {
            keep(&k.endOfData, a);
            k.sawEndOfData = true;
        } else if (kind == sqluKind::SQLU_END_LOAD_W_READ_MSG) {
            keep(&k.endLoadWithRead, a);
            k.sawEndLoadWithRead = true;
        } else if (kind == sqluKind::SQLU_TERMINATE_MSG) {
            (a.ctl.reserved == SQLU_TERM_REASON_ABORT ? k.abortTerms : k.otherTerms)++;
        } else {
            sqluReportErrToDiag("draining a queue: unexpected message", int32_t(kind), queue.type, __LINE__, kModule);
            rc = SQLU_SQLCODE_QUEUE;
            break;
        }
    }
    // After a failure the kept control messages are not put back.
    if (rc != 0) return rc;
    return putBackKept(c, &queue, k);
}

// An unusable queue counts as success. The warning carries a code and text, not an sqlca, in the
// layout of an end message; the header's kind tells the receiver which it is.
extern "C" int sqlulSndWarnMsg(SQLU_QUEUE_REC* q, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* c, int32_t code,
                               const char* text, uint32_t option) {
    if (!sqlulQueueUsable(q)) return 0;
    SQLU_EDU_END_MSG m;
    // Clearing first keeps stack leftovers out of the bytes that a short or absent text does not
    // fill.
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_WARNING_MSG, sender ? sender->eduId : sqlulAgentId(c));
    m.code = code;
    if (text) std::strncpy(m.area, text, 128);
    const int rc = sqlowque(&q->desc, &m, option);
    if (rc == 0) return 0;
    sqluReportErrToDiag("warning send failed", rc, code, __LINE__, kModule);
    // Unlike a failed terminate, this failure goes straight into the agent's sqlca, also during
    // termination.
    queueFailure(c, c->pSqlca, SQLU_QTOKEN_WRITE, "sqlulSndWarnMsg", rc);
    q->state = SQLU_QSTATE_FAILED;
    return SQLU_SQLCODE_QUEUE;
}

// Takes one of two routes: directly into the message file while sqlulAllMCConfirmed says no,
// afterwards through the first formatter's input queue, where the message takes its place among
// the buffers.
extern "C" int32_t squWriteUserMsgInSequence(sqlucacb* c, SQLU_MSG_AREA* a) {
    sqlulacb* acb = c->pLoadACB;
    if (!sqlulAllMCConfirmed(c)) {
        // A message file that is not open counts as a failed write, so the caller learns that the
        // message was not stored.
        const int w = acb->msgFileOpen ? sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, &a->warning.ca)
                                       : SQLU_SQLCODE_WRITE_FAILED;
        if (w != 0) sqluReportErrToDiag("Msg I/O. Disk may be full.", w, 0, __LINE__, kModule);
        return w;
    }
    squeduinfo* t = c->queueTable;
    SQLU_QUEUE_REC* q = t->frmInQ;
    // Missing input queues take the same failure path as a failed write, which is why q is tested
    // again below.
    const int rc = q ? sqlowque(&q->desc, a, kBufferOption) : SQLO_QUEUE_NO_HANDLE;
    if (rc == 0) return 0;
    sqluReportErrToDiag("in-sequence message not passed on", rc, 0, __LINE__, kModule);
    queueFailure(c, c->pSqlca, SQLU_QTOKEN_WRITE, "squWriteUserMsgInSequence", rc);
    if (q) q->state = SQLU_QSTATE_FAILED;
    // Only a failure on the queue route makes the agent leave its loop; a failed file write just
    // returns its code.
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    return SQLU_LOADRC_FAILED;
}
