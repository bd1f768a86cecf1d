// A backup buffer manipulator's thread on its subagent: the block filled
// from the agent's (which posts the thread's started signal), its set-up as
// a small agent, the message loop and the tear-down (which posts ended).
// The loop knows the waiting, error and termination states; the initial
// data, the table-space rounds and the end data are states the readers add.
#include <cstring>
#include <new>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_BUFMAN;
constexpr uint32_t kMessageArea = 188;
constexpr uint32_t kReadOptions = 1, kReadTimeout = 5;
enum : int32_t { kWaiting = 1, kInitiated = 2, kReading = 4, kEndData = 5, kDone = 6, kErrorA = 8, kErrorB = 9 };

bool nothingYet(int rc) { return rc == int(SQLO_QUEUE_EMPTY) || rc == int(SQLO_TIMED_OUT); }

void report(SQLU_BUFMAN_CB* bm, uint32_t probe, const char* token) {
    sqlubBufManReportError(bm, sqluSetErrName(kFn, probe, probe, &bm->errorRecord, SQLU_SQLCODE_QUEUE, token));
}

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
    switch (head->kind) {
    case sqluKind::SQLU_INITIATE_MSG: return kInitiated;
    case sqluKind::SQLU_READUSERDATA_MSG: return kReading;
    case sqluKind::SQLU_END_OF_BACKUP_MSG: return kEndData;
    case sqluKind::SQLU_TERMINATE_MSG: return kDone;
    default: report(bm, 300, SQLU_QTOKEN_READ); return kDone;
    }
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
    (void)subagent;
    sqlubFillBufManCB(bm);
    if (sqlubBufManInit(bm, cb->jobHandle) == 0) run(bm);
    (void)sqlubBufManTerm(bm);
    delete bm;
}
