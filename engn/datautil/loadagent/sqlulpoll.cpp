// The load agent's message loop: it reads the agent's own queue one
// message at a time, hands each to the response routine of the EDU type
// that sent it, watches for an interrupt of the application, pumps client
// or cursor input into parked buffers, and checks that its EDUs still live
// when the queue stays silent.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlulfrm.h"
#include "sqlulloop.h"
#include "sqlulpipe.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulpoll.C";
constexpr uint32_t kWaitFlags = 0x15;
constexpr uint32_t kNoWaitFlags = 0x16;
constexpr int32_t kWaitSeconds = 3;
constexpr int32_t kTimeoutsBeforeScan = 10;

bool emptyRead(int rc) { return rc == SQLO_TIMED_OUT || rc == SQLO_QUEUE_EMPTY; }

void queueMessage(sqlucacb* c, struct sqlca* ca, const char* token, const char* probe, int rc) {
    const char* t[1] = {token};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, probe, ca ? ca : c->pSqlca, 1);
    (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_ERROR);
    sqlulDumpLoadBlocks(c, sizeof *c);
}

// The loop's own state across its steps.
struct Loop {
    sqlucacb* c;
    int32_t* state;
    int32_t result = 0;
    int32_t timeouts = 0;
    SQLU_MSG_AREA area;
    SQLU_LOAD_EDU_ENTRY* sender = nullptr;
    int32_t kind = 0;
};

void stop(Loop& l, int32_t result) {
    *l.state = SQLU_AGENT_STATE_LEAVE;
    l.result = result;
}

// --------------------------------------------------------------- interrupt

sqle_agent_privatecb* interruptAgent(const sqlucacb* c) {
    if (c->pAgentCB) return c->pAgentCB;
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    return sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
}

// Step 2: an interrupt or force of the application ends the loop.
bool interrupted(Loop& l) {
    sqle_agent_privatecb* a = interruptAgent(l.c);
    if (!sqlulInterruptPending(a)) return false;
    const bool forced = sqleqfrc(a) != 0;
    if (!forced && sqleqint2(a) == 0) return false;
    __atomic_store_n(&l.c->interrupted, 1, __ATOMIC_SEQ_CST);  // a client-data reader reads it
    if (forced) {
        sqluReportErrToDiag("Agent forced", SQLU_SQLCODE_FORCED, 0, __LINE__, kModule);
        (void)sqlulumw(l.c, SQLU_SQLCODE_FORCED, 0, nullptr, nullptr, "sqlulPollMsg", l.c->pSqlca, 1);
    } else {
        // The load's id prefixes the entry when the thread serves a load.
        (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, "User interrupt.", nullptr, 0,
                              SQLT_LEVEL_ERROR);
        (void)sqlulumw(l.c, SQLU_SQLCODE_INTERRUPTED, 0, nullptr, nullptr, "sqlulPollMsg", l.c->pSqlca, 1);
    }
    stop(l, SQLU_LOADRC_FAILED);
    return true;
}

// ------------------------------------------------------------- input pumps

SQLU_TBUF* popFree(sqlulacb* acb) {
    SQLU_TBUF* b = acb->freeBufList;
    if (b) acb->freeBufList = b->ptrNext;
    if (b) b->ptrNext = nullptr;
    return b;
}

void parkFree(sqlulacb* acb, SQLU_TBUF* b) {
    b->ptrNext = acb->freeBufList;
    acb->freeBufList = b;
}

bool fillFailed(Loop& l, int rc, const char* what) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    stop(l, SQLU_LOADRC_FAILED);
    l.c->pSqlca->sqlcode = SQLU_SQLCODE_INTERRUPTED;
    return true;
}

// Fills one buffer from the open client file; a buffer that got data
// waits for the next data request unless the receivers run free.
int fillFromClientFile(Loop& l, SQLU_TBUF* b) {
    int32_t got = 0;
    const int rc = sqlulReadClientFile(l.c, b, &got);
    if (rc == 0 && got > 0 && !l.c->pLoadACB->clientRunsFree) l.c->pLoadACB->dataRequestWait = 1;
    return rc;
}

bool clientFiles(const sqlulacb* acb) { return acb->remoteLoadCB && acb->remoteLoadClientFiles; }
// The agent fetches a cursor's rows itself, unless they come over the data
// socket (a partitioned load's node, whose media reader fills the buffers).
bool cursorInput(const sqlucacb* c) {
    return c->pOptions && c->pOptions->fileType == '5' && c->pOptions->media.mediaType != 'I';
}

// Steps 3 and 4: answers whether the read must wait; `again` when the loop
// goes back to its first step without reading.
bool pumpInput(Loop& l, bool* again) {
    sqlulacb* acb = l.c->pLoadACB;
    *again = false;
    if (clientFiles(acb) && acb->clientFileOpen && acb->freeBufList &&
        (acb->clientRunsFree || acb->dataRequestWait == 0)) {
        if (const int rc = fillFromClientFile(l, popFree(acb)); rc != 0) {
            *again = fillFailed(l, rc, "client file read failed");
            return true;
        }
        sqle_agent_privatecb* self = interruptAgent(l.c);
        *again = sqlulMoreClientWork(self);
        return false;
    }
    if (cursorInput(l.c) && acb->freeBufList && acb->dataRequestWait == 0 && !acb->cursorAllFetched) {
        if (const int rc = sqlulxldFetchToBuffer(l.c, popFree(acb)); rc != 0) {
            *again = fillFailed(l, rc, "cursor fetch failed");
            return true;
        }
        return false;
    }
    return true;
}

// ------------------------------------------------------------ start phase

// A message that came before the first media header is kept, in arrival
// order, for the main call (re-posting it to the agent's own queue would
// spin on the queue and let it overtake later messages).
bool keepEarly(Loop& l) {
    sqlulacb* acb = l.c->pLoadACB;
    void* block = nullptr;
    const uint32_t size = l.area.capacity < SQLU_MSG_AREA_SIZE ? uint32_t(l.area.capacity) + 4 : SQLU_MSG_AREA_SIZE;
    if (sqlogmblk(acb->memPool, sizeof(SQLU_EARLY_MSG), 0, &block) != 0) return false;
    auto* m = static_cast<SQLU_EARLY_MSG*>(block);
    std::memset(m, 0, sizeof *m);
    std::memcpy(m->area.bytes, l.area.bytes, size);
    SQLU_EARLY_MSG** tail = &acb->earlyMsgs;
    while (*tail) tail = &(*tail)->next;
    *tail = m;
    return true;
}

// The oldest kept message into the receive area.
bool takeEarly(Loop& l) {
    sqlulacb* acb = l.c->pLoadACB;
    SQLU_EARLY_MSG* m = acb->earlyMsgs;
    if (m == nullptr) return false;
    acb->earlyMsgs = m->next;
    std::memcpy(l.area.bytes, m->area.bytes, sizeof l.area.bytes);
    (void)sqlofmblkEx(m);
    l.kind = int32_t(l.area.head.kind);
    l.sender = sqlulFindEDU(l.c, l.area.head.sender);
    if (l.area.head.sender == sqlulAgentId(l.c)) l.sender = l.c->queueTable->pAgentEDU;
    return true;
}

void startPhase(Loop& l) {
    const int32_t type = l.sender && l.sender->queue ? l.sender->queue->type : -1;
    if (l.kind == sqluKind::SQLU_MEDIA_HEADER_MSG && type == SQLU_EDU_MR) {
        l.result = sqlulPrcMedHdrMsg(l.c, l.sender, &l.area);
        *l.state = SQLU_AGENT_STATE_LEAVE;
        return;
    }
    if (l.kind == sqluKind::SQLU_ERROR_MSG || l.kind == sqluKind::SQLU_WARNING_MSG) {
        sqlulPrcErrMsg(l.c, l.sender, &l.area, l.kind, l.kind == sqluKind::SQLU_ERROR_MSG ? 1 : 0);
        stop(l, SQLU_LOADRC_FAILED);
        return;
    }
    if (!keepEarly(l)) {
        sqluReportErrToDiag("keeping an early message failed", l.kind, 0, __LINE__, kModule);
        queueMessage(l.c, nullptr, SQLU_QTOKEN_WRITE, "sqlulPollMsg", SQLO_NO_MEMORY);
        stop(l, SQLU_LOADRC_FAILED);
    }
}

// ---------------------------------------------------------------- dispatch

int forwardToReader(Loop& l) {
    const int rc = sqlulSendCtlMsg(l.c, l.c->queueTable->mrQ, l.kind);
    if (rc != 0) {
        sqluReportErrToDiag("forwarding to the media reader failed", rc, l.kind, __LINE__, kModule);
        stop(l, SQLU_LOADRC_FAILED);
    }
    return rc;
}

// An empty buffer given back to the agent.
void bufferBack(Loop& l) {
    sqlulacb* acb = l.c->pLoadACB;
    SQLU_TBUF* b = l.area.bufaddr.buffer;
    if (b == nullptr) return;
    const bool park = (clientFiles(acb) && !acb->clientFileOpen) || acb->dataRequestWait == 1 ||
                      (cursorInput(l.c) && acb->cursorAllFetched) || (!acb->remoteLoadCB && !cursorInput(l.c));
    if (park) {
        parkFree(acb, b);
        return;
    }
    int rc = 0;
    if (cursorInput(l.c)) {
        rc = sqlulxldFetchToBuffer(l.c, b);
    } else if (clientFiles(acb)) {
        rc = fillFromClientFile(l, b);
    } else {
        // Push mode: the client's data buffer, which its block owns.
        auto* remote = static_cast<SQLU_REMLD_CB*>(acb->remoteLoadCB);
        rc = sqlulRemWriteQueue(remote, b);
        if (rc == 0) rc = sqlulRemReportFile(remote);
        if (rc != 0) {
            (void)fillFailed(l, rc, "filling the client's data buffer failed");
            l.c->pSqlca->sqlcode = rc < 0 ? rc : SQLU_SQLCODE_INTERRUPTED;
        }
        return;
    }
    if (rc != 0) {
        parkFree(acb, b);  // the buffer stays the agent's: nothing is lost
        (void)fillFailed(l, rc, "filling a returned buffer failed");
    }
}

void unexpectedType(Loop& l, int32_t type) {
    sqluReportErrToDiag("uexpected Q-type.", type, l.kind, __LINE__, kModule);
    queueMessage(l.c, nullptr, SQLU_QTOKEN_UNEXPECTED, "sqlulPollMsg", SQLU_SQLCODE_QUEUE);
    l.result = SQLU_SQLCODE_QUEUE;
    *l.state = SQLU_AGENT_STATE_LEAVE;
}

void dispatch(Loop& l) {
    sqlulacb* acb = l.c->pLoadACB;
    switch (l.kind) {
        case sqluKind::SQLU_BUFADDR_MSG:
            bufferBack(l);
            return;
        case sqluKind::SQLU_DATA_REQUEST_MSG:
            if (forwardToReader(l) == 0) acb->dataRequestWait = 0;
            return;
        case sqluKind::SQLU_SIGNAL_ROUNDROBIN_MSG:
        case sqluKind::SQLU_REVERT_TO_1RECEIVER_MSG:
            if (forwardToReader(l) != 0) return;
            if (!acb->clientFileOpen &&
                sqlulSndWarnMsg(l.c->queueTable->mrQ, l.c->queueTable->pAgentEDU, l.c, SQLU_WARN_NEXT_INPUT,
                                nullptr, SQLU_MSG_PRIORITY_CONTROL) != 0) {
                stop(l, SQLU_LOADRC_FAILED);
                return;
            }
            acb->dataRequestWait = 0;
            acb->clientRunsFree = 1;
            return;
        default:
            break;
    }
    const int32_t type = l.sender && l.sender->queue ? l.sender->queue->type : -1;
    const SQLU_RESPONSE_FN fn = sqlulResponseFor(type);
    if (fn == nullptr) {
        unexpectedType(l, type);
        return;
    }
    l.result = fn(l.c, l.sender, &l.area, &l.kind);
}

void process(Loop& l) {
    l.timeouts = 0;
    if (l.c->tbufSize == 0)
        startPhase(l);
    else
        dispatch(l);
}

// --------------------------------------------------------------- liveness

// More than ten silent waits: an EDU whose thread is gone while its queue
// is usable must have left a message; if none comes, the load ends.
void livenessScan(Loop& l) {
    squeduinfo* t = l.c->queueTable;
    l.timeouts = 0;
    for (int32_t i = 0; i < t->numAll && t->entries; ++i) {
        SQLU_LOAD_EDU_ENTRY& e = t->entries[i];
        if (e.eduId == 0 || &e == t->pAgentEDU) continue;
        ++l.timeouts;
        if (!sqlulQueueUsable(e.queue) || sqlo_does_thread_exist_as_an_EDU(e.eduId)) continue;
        l.area.capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlulReadQ(l.c, t->pAgentEDU->queue, &l.area, kWaitFlags, kWaitSeconds, &l.sender, &l.kind,
                                  l.c->pSqlca);
        if (rc == 0) {
            // Processed at once: a second dead EDU's message must not
            // overwrite this one.
            process(l);
            if (*l.state == SQLU_AGENT_STATE_LEAVE) return;
            continue;
        }
        sqluReportErrToDiag("no message from an ended EDU", rc, e.eduId, __LINE__, kModule);
        sqluReportErrToDiag("its queue state and EDU type", e.queue->state, e.queue->type, __LINE__, kModule);
        sqluReportErrToDiag("its entry", i, 0, __LINE__, kModule);
        stop(l, SQLU_LOADRC_FAILED);
        const char* token = "-2044";
        (void)sqlulumw(l.c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, "sqlulPollMsg", l.c->pSqlca, 1);
        (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_ERROR);
        sqlulDumpLoadBlocks(l.c, sizeof *l.c);
        return;
    }
}

// -------------------------------------------------------------------- end

int32_t endStep(Loop& l) {
    sqlulacb* acb = l.c->pLoadACB;
    if (acb->remoteLoadCB == nullptr) return l.result;
    if (!acb->remoteLoadClientFiles) {
        if (sqlulClientAsksResume(acb)) {
            l.c->queueTable->currentMediaReader = l.c->queueTable->pMREDU;
            l.result = SQLU_LOADRC_WAIT;
            acb->resumeReason = SQLU_RESUME_REASON_WAITING;
        }
        return l.result;
    }
    if (acb->clientFileOpen) (void)sqlulCloseClientFile(l.c);
    return l.result;
}

}  // namespace

// ------------------------------------------------------------------ public

void (*sqlulPollTimeoutHook)(sqlucacb* cacb, int32_t timeouts) = nullptr;

extern "C" int sqlulQueueUsable(const SQLU_QUEUE_REC* q) {
    return q && (q->state == SQLU_QSTATE_CREATED || q->state == SQLU_QSTATE_USABLE) ? 1 : 0;
}

extern "C" SQLU_LOAD_EDU_ENTRY* sqlulFindEDU(sqlucacb* c, uint32_t id) {
    squeduinfo* t = c->queueTable;
    for (int32_t i = 0; t && t->entries && i < t->numAll; ++i)
        if (t->entries[i].eduId == id) return &t->entries[i];
    return nullptr;
}

extern "C" int sqlulInterruptPending(const sqle_agent_privatecb* a) {
    // The marks are set by other threads: read them through the engine's tests.
    auto* agent = const_cast<sqle_agent_privatecb*>(a);
    return a && (sqleqfrc(agent) || sqleqint2(agent)) ? 1 : 0;
}

namespace {

// An EDU the agent has marked ended (its thread not yet joined).
bool fromEndedEDU(sqlucacb* c, uint32_t id) {
    squeduinfo* t = c->queueTable;
    if (id == 0 || t == nullptr || t->entries == nullptr || sqlulFindEDU(c, id) != nullptr) return false;
    for (int32_t i = 0; i < t->numAll; ++i)
        if (t->entries[i].endedId == id) return true;
    return false;
}

}  // namespace

extern "C" int sqlulReadQ(sqlucacb* c, SQLU_QUEUE_REC* q, SQLU_MSG_AREA* area, uint32_t flags, int32_t timeout,
                          SQLU_LOAD_EDU_ENTRY** sender, int32_t* kind, struct sqlca* ca) {
    *sender = nullptr;
    if (!sqlulQueueUsable(q)) {
        sqluReportErrToDiag("queue not usable at read", q ? q->state : -1, q ? q->type : -1, __LINE__, kModule);
        queueMessage(c, ca, SQLU_QTOKEN_STATE, "sqlulReadQ", SQLU_SQLCODE_QUEUE);
        return SQLU_SQLCODE_QUEUE;
    }
    uint32_t id = 0;
    for (;;) {
        area->capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlorque2(&q->desc, area, flags, timeout);
        if (emptyRead(rc)) return rc;
        if (rc != 0) {
            sqluReportErrToDiag("queue read failed", rc, q->type, __LINE__, kModule);
            q->state = SQLU_QSTATE_FAILED;
            queueMessage(c, ca, SQLU_QTOKEN_READ, "sqlulReadQ", rc);
            return SQLU_SQLCODE_QUEUE;
        }
        *kind = int32_t(area->head.kind);
        id = area->head.sender;
        if (!fromEndedEDU(c, id)) break;
        // Its end was already taken (its error, say, with its end notice
        // still behind it): the sender is known, and nothing is left to do.
        sqluReportErrToDiag("message of an ended EDU passed over", int32_t(id), *kind, __LINE__, kModule);
    }
    SQLU_LOAD_EDU_ENTRY* self = c->queueTable->pAgentEDU;
    if (self && id == self->eduId && id != 0) {
        *sender = self;
        return 0;
    }
    SQLU_LOAD_EDU_ENTRY* e = id ? sqlulFindEDU(c, id) : nullptr;
    // A record too short for its header is as unexpected as an unknown sender.
    if (e == nullptr || area->capacity < int32_t(sizeof(SQLU_MSG_HEAD) - 4)) {
        sqluReportErrToDiag("unexpected Child PID.", int32_t(id), 0, __LINE__, kModule);
        sqluReportErrToDiag("Child's message:", *kind, 0, __LINE__, kModule);
        // Always three entries: the type is -1 when no entry was found.
        sqluReportErrToDiag("Child Q type", e && e->queue ? e->queue->type : -1, 0, __LINE__, kModule);
        queueMessage(c, ca, SQLU_QTOKEN_UNEXPECTED, "sqlulReadQ", SQLU_SQLCODE_QUEUE);
        *sender = e;
        return SQLU_SQLCODE_QUEUE;
    }
    *sender = e;
    return 0;
}

extern "C" int32_t sqlulPollMsg(sqlucacb* c, SQLU_REQ_STATE* req) {
    SQLU_REQ_STATE* rs = c->pReqState ? c->pReqState : req;
    Loop l{c, &rs->action};
    SQLU_QUEUE_REC* own = c->queueTable->pAgentEDU->queue;
    while (*l.state != SQLU_AGENT_STATE_LEAVE) {
        if (interrupted(l)) continue;
        sqlulShowLiveProgress(c);
        bool again = false;
        const bool wait = pumpInput(l, &again);
        if (again) continue;
        // Messages kept by the start phase go first, in their order.
        if (c->tbufSize != 0 && takeEarly(l)) {
            dispatch(l);
            continue;
        }
        const int rc = sqlulReadQ(c, own, &l.area, wait ? kWaitFlags : kNoWaitFlags, wait ? kWaitSeconds : 0, &l.sender,
                                  &l.kind, c->pSqlca);
        if (emptyRead(rc)) {
            if (!wait) continue;
            ++l.timeouts;
            if (sqlulPollTimeoutHook) sqlulPollTimeoutHook(c, l.timeouts);
            if (l.timeouts > kTimeoutsBeforeScan) livenessScan(l);
            continue;
        }
        if (rc != 0) {
            sqluReportErrToDiag("agent queue read failed", rc, 0, __LINE__, kModule);
            stop(l, SQLU_LOADRC_FAILED);
            continue;
        }
        process(l);
    }
    return endStep(l);
}

extern "C" void sqlulFreeEarlyMsgs(sqlulacb* acb) {
    while (acb && acb->earlyMsgs) {
        SQLU_EARLY_MSG* m = acb->earlyMsgs;
        acb->earlyMsgs = m->next;
        (void)sqlofmblkEx(m);
    }
}
