// The restore agent's loop: it reads its queue, hands each message to the
// handler of the sender's role, watches interrupts and the threads'
// liveness, and ends the data flow once every medium of the image is read
// and every buffer is back.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "restorerun.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqlubrun.h"
#include "sqluint.h"
#include "utilqueues.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_LOOP;
constexpr uint32_t kArea = 1780;
constexpr int32_t kReadOptions = 25, kReadTimeout = 10;
constexpr uint32_t kRestMs = 5;

int32_t failed(SQLU_BAGT_CB* agent, int32_t code) {
    agent->state = SQLUD_STATE_FAILED;
    return code;
}

// True when an EDU the restore started has gone without saying so. A
// thread writes its last message (its end, an error) before it goes, and
// it may have done both after the queue was last found empty, while the
// loop rested: it went without a word only when the queue is still empty
// after it was seen gone.
bool eduDied(SQLU_BAGT_CB* agent) {
    const SQLUD_RUN* run = agent->rst.run;
    for (uint32_t i = sqludFirstBM(); i < agent->eduCount; ++i) {
        const SQLU_EDU_ENTRY& e = agent->eduList[i];
        if (!e.eduId || run->edus[i].finished == 2 || sqlo_does_thread_exist_as_an_EDU(e.eduId)) continue;
        if (sqluQueueHasMsgs(&agent->eduList[0].queue.handle)) return false;
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 39, "A restore thread ended without a word", &i, sizeof i,
                              SQLT_LEVEL_ERROR);
        return true;
    }
    return false;
}

// The slots under the media readers' latch, so that a decision never sees
// a slot half way through its move.
char slotOf(SQLU_BAGT_CB* agent, int32_t sequence) {
    SQLU_SEQ_SHARED* seq = agent->mediaSeq;
    if (!seq) return '0';
    sqloxltcEx(&seq->seqLatch);
    const char c = seq->slots[sequence];
    sqloxultEx(&seq->seqLatch);
    return c;
}

bool emptyQueueFull(SQLU_BAGT_CB* agent) {
    uint32_t count = 0;
    if (sqloqque(&agent->eduList[1].queue.handle, &count) != 0) return false;
    return count >= agent->rst.bufferCount;
}

}  // namespace

int32_t sqludTakeMessageCa(SQLU_BAGT_CB* agent, const sqlca& ca, bool error) {
    sqlca& mine = agent->errorRecord.ca;
    mine = ca;
    if (mine.sqlerrml < 0 || mine.sqlerrml > 70) mine.sqlerrml = 0;
    if (mine.sqlcode < -32768 || mine.sqlcode > 32767 || (error && mine.sqlcode >= 0)) {
        mine.sqlcode = SQLUD_SQLCODE_INTERNAL;
        mine.sqlerrml = 0;
    }
    return mine.sqlcode;
}

int32_t sqludSendTo(SQLU_BAGT_CB* agent, uint32_t entry, uint32_t kind, int32_t value) {
    SQLU_END_MSG m{};
    if (sqluSendCtlMsg(&agent->eduList[entry].queue.handle, &m.head, kind, value, kvtEduCurrentId(), nullptr) != 0)
        return -1;
    SQLUD_EDU_STATE& s = agent->rst.run->edus[entry];
    s.waiting = 2;
    s.lastKind = kind;
    return 0;
}

bool sqludAllSequencesDone(SQLU_BAGT_CB* agent) {
    const int32_t n = agent->rst.run->imageSequences;
    if (n <= 0 || n >= int32_t(SQLU_MEDIA_SLOTS)) return false;
    for (int32_t i = 1; i <= n; ++i) {
        const char c = slotOf(agent, i);
        if (c != '2' && c != '3') return false;
    }
    return true;
}

uint32_t sqludCountActiveMCs(const SQLU_BAGT_CB* agent) {
    uint32_t n = 0;
    for (uint32_t i = sqludFirstMC(agent); i < agent->eduCount; ++i) {
        const SQLUD_EDU_STATE& s = agent->rst.run->edus[i];
        if (s.pendingStep != SQLUD_STEP_NONE && s.pendingStep != SQLUD_STEP_ENDED && s.finished != 2) ++n;
    }
    return n;
}

int32_t sqludCheckMediaComplete(SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    SQLUD_EDU_STATE& first = run->edus[sqludFirstBM()];
    if (!sqludAllSequencesDone(agent) || first.pendingStep == SQLUD_STEP_TOLD_END || sqludCountActiveMCs(agent) != 0 ||
        !emptyQueueFull(agent))
        return 0;
    bool ok = true;
    // A buffer manipulator told to terminate counts as finished: it ends
    // while the first one still restores the end, and the liveness check
    // must not take its going for a failure.
    for (uint32_t i = sqludFirstBM() + 1; i < sqludFirstMC(agent) && ok; ++i)
        if ((ok = sqludSendTo(agent, i, sqluKind::SQLU_TERMINATE_MSG, 1) == 0)) run->edus[i].finished = 2;
    ok = ok && sqludSendTo(agent, sqludFirstBM(), sqluKind::SQLU_END_OF_RESTORE_MSG, 1) == 0;
    for (uint32_t i = 0; ok && i < agent->bufManCount; ++i) {
        SQLU_END_MSG m{};
        ok = sqluSendCtlMsg(&agent->eduList[2].queue.handle, &m.head, sqluKind::SQLU_END_OF_RESTORE_MSG, 1,
                            kvtEduCurrentId(), nullptr) == 0;
    }
    if (!ok) {
        agent->callerAction = SQLUD_ACTION_TERMINATE;
        return failed(agent, sqluSetErrName(kFn, 10, 11, &agent->errorRecord, SQLUD_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
    }
    first.pendingStep = SQLUD_STEP_TOLD_END;
    return 0;
}

void sqludLogRestoreStart(int32_t type, uint32_t incremental, int32_t continuing, int32_t announce, int32_t pid) {
    char text[160];
    if (continuing) {
        if (!announce) return;
        std::snprintf(text, sizeof text, "Continuing an incremental restore.\nAgent PID: %d\n", pid);
    } else {
        const char* first = incremental == 0x10 ? "an incremental " : "a full ";
        const char* what = nullptr;
        if (type == 0) what = "database";
        else if (type == 4) what = "tablespace";
        else if (type == 5) first = "", what = "a history file";
        else if (type == 6) first = "", what = "a compression library";
        if (!what) return;
        std::snprintf(text, sizeof text, "Starting %s%s restore.\nAgent PID: %d\n", first, what, pid);
    }
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 90, text, nullptr, 0, SQLT_LEVEL_WARNING);
}

int32_t sqludReceiveMsg(SQLU_BAGT_CB* agent, uint8_t* area, uint32_t size) {
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
    std::memset(area, 0, size);
    head->length = size;
    // Once every media reader has ended, only the buffers' return is
    // awaited, which sends no message: the queue is looked at without
    // waiting, and the loop rests a little between looks.
    const SQLUD_RUN* run = agent->rst.run;
    const int32_t timeout = run->dataStarted && sqludCountActiveMCs(agent) == 0 ? 0 : kReadTimeout;
    const int rc = sqluReadMsg(&agent->eduList[0].queue.handle, head, kReadOptions, timeout, nullptr);
    if (rc == int(SQLO_TIMED_OUT) || rc == int(SQLO_QUEUE_EMPTY)) return rc;
    if (rc != 0) {
        agent->rst.run->edus[0].finished = 3;
        return failed(agent, sqluSetErrName(kFn, 20, 21, &agent->errorRecord, SQLUD_SQLCODE_QUEUE, SQLU_QTOKEN_READ));
    }
    // A length the sender wrote is never trusted beyond the area.
    if (head->length > size || head->length < sizeof *head) head->length = size;
    for (uint32_t i = sqludFirstBM(); i < agent->eduCount; ++i)
        if (agent->eduList[i].eduId && agent->eduList[i].eduId == head->sender) {
            agent->rst.run->current = i;
            return 0;
        }
    return failed(agent, sqluSetErrName(kFn, 22, 23, &agent->errorRecord, SQLUD_SQLCODE_QUEUE, SQLU_QTOKEN_READ));
}

int32_t sqludAgentLoop(SQLU_BAGT_CB* agent, SQLU_BAPP_CB*, SQLE_UC_INTERFACE*) {
    if (agent->state != SQLUD_STATE_RUNNING) return 0;
    SQLUD_RUN* run = agent->rst.run;
    alignas(8) static thread_local uint8_t area[kArea];
    const bool check = agent->callerAction == SQLUD_ACTION_PARM_CHECK ||
                       agent->callerAction == SQLUD_ACTION_PARM_CHECK_ONLY;
    while (!check || agent->parmsOkCount < agent->sessions) {
        if (const int32_t code = sqlubCheckInterrupt(agent)) {
            __atomic_store_n(&run->interrupt, 1, __ATOMIC_RELEASE);
            agent->errorRecord.ca.sqlcode = 0;
            return failed(agent, sqluSetErr(kFn, 30, 31, &agent->errorRecord, code));
        }
        const int32_t rc = sqludReceiveMsg(agent, area, kArea);
        if (rc == int32_t(SQLO_TIMED_OUT) || rc == int32_t(SQLO_QUEUE_EMPTY)) {
            if (rc == int32_t(SQLO_QUEUE_EMPTY)) sqlorest(kRestMs);
            if (++run->timeouts > int32_t(run->idleRounds)) {
                if (eduDied(agent))
                    return failed(agent, sqluSetErrInt(kFn, 40, 41, &agent->errorRecord, SQLUD_SQLCODE_INTERNAL, -1042));
                run->timeouts = 0;
            }
            (void)sqludCheckMediaComplete(agent);
            if (agent->state != SQLUD_STATE_RUNNING) break;
            continue;
        }
        if (rc != 0) return rc;
        run->timeouts = 0;
        const auto* head = reinterpret_cast<const SQLU_MSG_HEAD*>(area);
        int32_t action = agent->callerAction;
        if (run->current < sqludFirstMC(agent))
            (void)sqludHandleBMMsg(&action, agent, run->current, area, head->kind);
        else
            (void)sqludHandleMCMsg(&action, agent, area, head->kind);
        agent->callerAction = action;
        if (agent->state != SQLUD_STATE_RUNNING) break;
    }
    return agent->state == SQLUD_STATE_FAILED ? agent->errorRecord.ca.sqlcode : 0;
}
