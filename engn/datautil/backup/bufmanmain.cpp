// A backup buffer manipulator's thread ("kvtbm", sqlubbuf) on its
// subagent: the block filled from the agent's (which posts the thread's
// started signal), its set-up as a small agent, the state loop and the
// tear-down (which posts ended). The states come from the agent's messages,
// each checked against the highest reached: the initial data (the first
// thread), a table space per round, the end data (the first thread), the
// wait after a reported error and the read of a message met where a buffer
// was expected.
#include <cstring>
#include <new>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "bufmaninitiate.h"
#include "sqleagent.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubrounds.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_BUFMAN;
constexpr uint32_t kMessageArea = 188;
constexpr uint32_t kReadOptions = 1, kReadTimeout = 5;
enum : int32_t {
    kWaiting = SQLUB_BM_WAITING,
    kInitiated = SQLUB_BM_INITIATED,
    kReading = SQLUB_BM_READING,
    kEndData = SQLUB_BM_END_DATA,
    kDone = SQLUB_BM_DONE,
    kErrorA = 8,
    kErrorB = 9
};

bool nothingYet(int rc) { return rc == int(SQLO_QUEUE_EMPTY) || rc == int(SQLO_TIMED_OUT); }

void report(SQLU_BUFMAN_CB* bm, uint32_t probe, const char* token) {
    sqlubBufManReportError(bm, sqluSetErrName(kFn, probe, probe, &bm->errorRecord, SQLU_SQLCODE_QUEUE, token));
}

// The initiate parameters: the agent's block and the image's transfer size.
void initiated(SQLU_BUFMAN_CB* bm, const uint8_t* area) {
    SQLU_BUFMAN_INITIATE_MSG msg{};
    std::memcpy(&msg, area, sizeof msg);
    if (msg.bufferSize) bm->bufferSize = msg.bufferSize;
}

// A round's answer: the state that follows it.
int32_t afterRound(int32_t rc, int32_t state) { return rc == SQLUB_ROUNDS_ENDED ? kWaiting : state; }

// State 1: the next message from the agent names the next state.
int32_t waitForAgent(SQLU_BUFMAN_CB* bm) {
    alignas(8) uint8_t area[kMessageArea] = {};
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
    for (;;) {
        head->length = sizeof area;
        const int rc = sqluReadMsg(&bm->listenQ, head, kReadOptions, kReadTimeout, &bm->queueStats);
        if (rc == 0) break;
        const int32_t* interrupt = bm->agent->interrupt;
        if (!nothingYet(rc) || (interrupt && *interrupt)) return kDone;
    }
    bm->lastKind = head->kind;
    int32_t requested = kDone;
    switch (head->kind) {
    case sqluKind::SQLU_INITIATE_MSG:
        initiated(bm, area);
        requested = kInitiated;
        break;
    case sqluKind::SQLU_READUSERDATA_MSG: requested = kReading; break;
    case sqluKind::SQLU_END_OF_BACKUP_MSG: requested = kEndData; break;
    case sqluKind::SQLU_TERMINATE_MSG: return kDone;
    default: report(bm, 300, SQLU_QTOKEN_READ); return kDone;
    }
    int32_t state = kWaiting;
    (void)sqlubSetBufManState(bm, &state, requested);
    return state;
}

// States 8 and 9: after a reported error only the agent's terminate ends it.
int32_t waitForTerminate(SQLU_BUFMAN_CB* bm) {
    alignas(8) uint8_t area[kMessageArea] = {};
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
    head->length = sizeof area;
    const int rc = sqluReadMsg(&bm->listenQ, head, kReadOptions, -1, &bm->queueStats);
    if (rc != 0 || head->kind != sqluKind::SQLU_TERMINATE_MSG)
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 310, "Buffer manipulator expected a terminate", &head->kind,
                        sizeof head->kind, SQLT_LEVEL_ERROR);
    return kDone;
}

// State 10: a message met where a buffer was expected must be the terminate.
int32_t readListenMessage(SQLU_BUFMAN_CB* bm) {
    alignas(8) uint8_t area[kMessageArea] = {};
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
    head->length = sizeof area;
    if (sqluReadMsg(&bm->listenQ, head, 2, 0, &bm->queueStats) != 0) report(bm, 320, SQLU_QTOKEN_READ);
    else if (head->kind != sqluKind::SQLU_TERMINATE_MSG) report(bm, 321, SQLU_QTOKEN_UNEXPECTED);
    return kDone;
}

void run(SQLU_BUFMAN_CB* bm) {
    int32_t state = kWaiting;
    while (state != kDone) {
        switch (state) {
        case kWaiting: state = waitForAgent(bm); break;
        case kInitiated: (void)sqlubWriteInitialData(bm), state = kWaiting; break;
        case kReading: state = afterRound(sqlubBackupNextTablespace(bm), kReading); break;
        case kEndData: (void)sqlubWriteEndData(bm), state = kWaiting; break;
        case kErrorA:
        case kErrorB: state = waitForTerminate(bm); break;
        case SQLU_BM_STATE_LISTEN: state = readListenMessage(bm); break;
        default:
            // A state this thread has no work for.
            report(bm, 330, SQLU_QTOKEN_READ);
            state = kDone;
            break;
        }
        if (state != kDone && bm->state == SQLU_BM_STATE_FAILED) state = kErrorA;
        if (state != kDone && bm->state == SQLU_BM_STATE_LISTEN) state = SQLU_BM_STATE_LISTEN, bm->state = 0;
    }
}

}  // namespace

void sqlubBufManMain(sqle_agent_privatecb* subagent, SQLU_BAGT_CB* cb) {
    auto* bm = new (std::nothrow) SQLU_BUFMAN_CB();
    if (!bm) {
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 290, "Buffer manipulator cannot allocate its block", nullptr, 0,
                        SQLT_LEVEL_SEVERE);
        return;
    }
    bm->agent = cb;
    bm->action = 0;
    bm->dbAgent = subagent ? subagent : cb->engineAgent;
    // The transfer size, which only the first thread hears in its INITIATE:
    // every thread's compression work area is one buffer of it.
    bm->bufferSize = cb->request.bufferPages * 4096u;
    sqlubFillBufManCB(bm);
    if (sqlubBufManInit(bm, cb->jobHandle) == 0) run(bm);
    (void)sqlubBufManTerm(bm);
    delete bm;
}

extern "C" KVT_EXPORT void sqlubbuf(sqle_agent_privatecb* agent) {
    // The backup's control block hangs in the application's utility slot.
    auto* cb = agent && agent->application ? static_cast<SQLU_BAGT_CB*>(agent->application->utilityBlock) : nullptr;
    if (!cb || std::memcmp(cb->eyecatcher, "SQLUBAGT", 8) != 0) {
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 291, "Buffer manipulator finds no backup on its agent", nullptr, 0,
                        SQLT_LEVEL_SEVERE);
        return;
    }
    sqlubBufManMain(agent, cb);
}
