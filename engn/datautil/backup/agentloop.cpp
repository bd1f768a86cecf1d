// The backup agent's message loop: it reads the agent queue and answers its
// buffer manipulators and media controllers. The first buffer manipulator
// writes the initial data through the first buffer and the first session;
// the other buffers and sessions start once that buffer is back; every
// buffer manipulator then reads its table spaces; once all have ended and
// no buffer is in use the surplus controllers are ended, the first buffer
// manipulator writes the end data and the last controller drains the full
// queue and ends.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubrun.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_LOOP;
constexpr uint32_t kReadOptions = 25;
constexpr int32_t kReadTimeout = 10;
// With polling, the 101st idle round of ten seconds triggers the check for dead threads, after
// about 1010 seconds without a message.
constexpr uint32_t kIdleLimit = 100;
constexpr uint32_t kArea = 1780;
// Entries 0 to 2 hold the agent queue, the empty-buffer queue and the full-buffer queue. Threads
// start at 3, buffer manipulators before media controllers, and `eduList` and `run->edus` share
// this index. With two manipulators, the controllers begin at 5.
constexpr uint32_t kFirstBufMan = 3;
constexpr const char* kPipeText =
    "For backups to pipes, the number of buffers must be\ngreater than or equal to the number of sessions.\n";

// These results mean that no message came and not that reading failed; the loop counts them as
// idle time.
bool quiet(int rc) { return rc == int(SQLO_QUEUE_EMPTY) || rc == int(SQLO_TIMED_OUT) || rc == int(SQLO_QUEUE_GONE); }

// Sets the error and the state, which ends the loop, but not the action: a caller that wants the
// other threads stopped sets that itself.
void queueFailure(SQLU_BAGT_CB* cb, uint32_t probe, const char* token) {
    (void)sqluSetErrName(kFn, probe, probe, &cb->errorRecord, SQLU_SQLCODE_QUEUE, token);
    cb->state = SQLUB_FAILED;
}

void systemFailure(SQLU_BAGT_CB* cb, uint32_t probe) {
    (void)sqluSetErrInt(kFn, probe, probe, &cb->errorRecord, SQLUB_SYSTEM_ERROR, SQLUB_SYSTEM_TOKEN);
    cb->state = SQLUB_FAILED;
}

uint32_t firstMedia(const SQLU_BAGT_CB* cb) { return kFirstBufMan + cb->bufManCount; }
sqlubEduRun& first(SQLU_BAGT_CB* cb) { return cb->run->edus[kFirstBufMan]; }
bool isMedia(const SQLU_BAGT_CB* cb, uint32_t i) { return i >= firstMedia(cb); }

// The device a media controller was started on, as the request names it.
void deviceNameOf(SQLU_BAGT_CB* cb, uint32_t index) {
    sqlubEduRun& e = cb->run->edus[index];
    if (e.deviceName[0] || !cb->mediaTable) return;
    const uint32_t session = index - firstMedia(cb);
    const char* name = reinterpret_cast<const char*>(cb->mediaTable + uint64_t(session) * cb->mediaEntrySize +
                                                     SQLU_MEDIA_NAME_AT);
    std::snprintf(e.deviceName, sizeof e.deviceName, "%.69s", name);
}

// The entry of the thread that sent a message, or -1.
int32_t senderOf(const SQLU_BAGT_CB* cb, uint32_t edu) {
    // An id of 0 matches no entry, so a message without a sender is not credited to an entry whose
    // id is still 0.
    for (uint32_t i = kFirstBufMan; i < cb->eduCount; ++i)
        if (cb->eduList[i].eduId == edu && edu != 0) return int32_t(i);
    return -1;
}

// The end message through the full-buffer queue: a controller that takes
// it ends after the buffers queued before it.
int sendThroughFullQueue(SQLU_BAGT_CB* cb, uint32_t kind) { return sqlubSendToQueue(cb->eduList[2].queue.name, kind); }

// ----------------------------------------------------- buffer manipulators

void bufManMessage(SQLU_BAGT_CB* cb, int32_t* action, uint32_t index, const uint8_t* area) {
    // Once termination is decided, late messages from manipulators are dropped and can no longer
    // change the phases or the error.
    if (*action == SQLUB_ACTION_TERMINATE) return;
    const auto* head = reinterpret_cast<const SQLU_MSG_HEAD*>(area);
    sqlubRunState& r = *cb->run;
    sqlubEduRun& e = r.edus[index];
    e.lastKind = head->kind;
    switch (head->kind) {
    case sqluKind::SQLU_INIT_COMP_MSG:
        // Only the first manipulator writes initial data, and only once; this message from another
        // one or in another phase is a failure.
        if (index != kFirstBufMan || e.phase != SQLUB_PHASE_INITIAL) return systemFailure(cb, 10);
        // The phase must change before sqlubAdvance, which decides by it. If the first buffer is
        // not back yet, the loop polls until it is.
        e.phase = SQLUB_PHASE_INIT_DONE;
        (void)sqlubAdvance(cb, action);
        return;
    case sqluKind::SQLU_END_OF_USERDATA_MSG:
        if (index == kFirstBufMan) {
            e.phase = SQLUB_PHASE_OWN_DONE;  // it stays for the end data
        } else {
            if (int rc = sqlubSendTo(cb, index, sqluKind::SQLU_TERMINATE_MSG)) {
                (void)sqluSetErrInt(kFn, 11, 11, &cb->errorRecord, SQLUB_MSG_FAILED, rc);
                cb->state = SQLUB_FAILED;
                return;
            }
            e.terminated = 1;
            // The first manipulator does not lower this count when it finishes, so 1 means that
            // all others are done. With three manipulators it goes from 3 to 1.
            --r.bmReading;
        }
        // Tested after either kind of finish, because the first manipulator may be done before or
        // after the others. The end-data phase begins only when both conditions hold.
        if (r.bmReading == 1 && first(cb).phase == SQLUB_PHASE_OWN_DONE) {
            first(cb).phase = SQLUB_PHASE_END_DATA;
            (void)sqlubAdvance(cb, action);
        }
        return;
    case sqluKind::SQLU_ERROR_MSG:
        sqlubTakeOver(cb, reinterpret_cast<const SQLU_ERROR_MSG*>(area)->ca);
        *action = SQLUB_ACTION_TERMINATE;
        cb->state = SQLUB_FAILED;
        return;
    case sqluKind::SQLU_WARNING_MSG: {
        const auto* w = reinterpret_cast<const SQLU_WARNING_MSG*>(area);
        // The loop stops on the paused state. `pausedBy` keeps which thread's warning it was, and
        // the action is left unchanged.
        sqlubTakeOver(cb, w->ca);
        e.warningClass = w->warningClass;
        cb->state = SQLUB_PAUSED;
        r.pausedBy = int32_t(index);
        return;
    }
    case sqluKind::SQLU_END_OF_ENDDATA_MSG:
        KVT_KILLPOINT("backup.enddata");
        if (int rc = sqlubSendTo(cb, kFirstBufMan, sqluKind::SQLU_TERMINATE_MSG)) {
            (void)sqluSetErrInt(kFn, 12, 12, &cb->errorRecord, SQLUB_MSG_FAILED, rc);
            cb->state = SQLUB_FAILED;
            return;
        }
        e.terminated = 1;
        e.phase = SQLUB_PHASE_END_WRITTEN;
        // The message queues up behind the last buffers, so the remaining controller writes the
        // end data before it learns that the backup is over.
        if (sendThroughFullQueue(cb, sqluKind::SQLU_END_BKUP_W_READ_MSG) != 0) {
            *action = SQLUB_ACTION_TERMINATE;
            return queueFailure(cb, 13, SQLU_QTOKEN_WRITE);
        }
        ++r.endsSent;
        return;
    default:
        *action = SQLUB_ACTION_TERMINATE;
        return queueFailure(cb, 14, SQLU_QTOKEN_UNEXPECTED);
    }
}

// ----------------------------------------------------- media controllers

uint32_t runningWithoutEnd(const SQLU_BAGT_CB* cb) {
    uint32_t n = 0;
    for (uint32_t i = firstMedia(cb); i < cb->eduCount; ++i)
        n += cb->run->edus[i].running && !cb->run->edus[i].endSent;
    return n;
}

// Records the waiting controller and stops the loop. The phase stored here tells the kinds of wait
// apart.
void pauseFor(SQLU_BAGT_CB* cb, uint32_t index, int32_t phase) {
    sqlubEduRun& e = cb->run->edus[index];
    e.waiting = 1;
    e.phase = phase;
    cb->run->pausedBy = int32_t(index);
    cb->state = SQLUB_PAUSED;
}

// Lowers the count of running controllers now. mediaEnded tests `running` before it counts, so an
// end message that still arrives is not counted twice.
void dropController(SQLU_BAGT_CB* cb, uint32_t index) {
    sqlubEduRun& e = cb->run->edus[index];
    e.running = 0;
    e.continued = 0;
    --cb->run->mcRunning;
}

// A warning of a controller: a device that is full or at its end.
void mediaWarning(SQLU_BAGT_CB* cb, int32_t* action, uint32_t index, const SQLU_WARNING_MSG& w) {
    sqlubRunState& r = *cb->run;
    sqlubEduRun& e = r.edus[index];
    e.warningClass = w.warningClass;
    const int32_t code = w.ca.sqlcode;
    // Class 99 counts as the end of a device only together with the device-full code; the other
    // three classes do so with any code.
    const bool deviceEnd = w.warningClass == 95 || w.warningClass == 97 || w.warningClass == 98 ||
                           (w.warningClass == 99 && code == SQLUB_DEVICE_FULL);
    if (!deviceEnd) {
        sqlubTakeOver(cb, w.ca);
        // Other warnings either fail the backup, when the code is negative, or pause it for an
        // answer.
        if (code < 0) {
            *action = SQLUB_ACTION_TERMINATE;
            cb->state = SQLUB_FAILED;
        } else {
            pauseFor(cb, index, SQLUB_PHASE_MC_WARNED);
        }
        return;
    }
    deviceNameOf(cb, index);
    uint32_t waiting = 0;
    if (first(cb).phase == SQLUB_PHASE_END_DATA && sqlubBuffersInUse(cb, &waiting) <= 1) {
        // All user data has been read and at most one buffer is out, so a controller whose device
        // is full can simply be ended, provided another one without an end message remains to take
        // the end data.
        if (runningWithoutEnd(cb) >= 2) {
            if (sqlubSendTo(cb, index, sqluKind::SQLU_END_OF_BACKUP_MSG) != 0) {
                *action = SQLUB_ACTION_TERMINATE;
                return queueFailure(cb, 40, SQLU_QTOKEN_WRITE);
            }
            e.endSent = 1;
            ++r.endsSent;
            return;
        }
        if (r.endsSent && sqlubSendTo(cb, index, sqluKind::SQLU_CONTINUE_MSG) != 0) {
            *action = SQLUB_ACTION_TERMINATE;
            return queueFailure(cb, 41, SQLU_QTOKEN_WRITE);
        }
    }
    // Under this action the agent does not pause for an answer while another controller can carry
    // on; it gives up the full device instead.
    if (*action == SQLUB_ACTION_NO_INTERRUPT) {
        if (r.mcRunning > 1) {
            if (sqlubSendTo(cb, index, sqluKind::SQLU_TERMINATE_MSG) != 0) {
                *action = SQLUB_ACTION_ABORT;
                return queueFailure(cb, 42, SQLU_QTOKEN_WRITE);
            }
            if (r.dataPhase || cb->eduList[index].session != 1) return dropController(cb, index);
            // The initial data goes to session 1 alone: it cannot be dropped.
            (void)sqluSetErrName(kFn, 43, 43, &cb->errorRecord, SQLUB_SESSION1_LOST, r.edus[firstMedia(cb)].deviceName);
            *action = SQLUB_ACTION_TERMINATE;
            cb->state = SQLUB_FAILED;
            return;
        }
        // With no other controller left, the code is changed to the one for the last device. The
        // message is const, so the change is made in a copy.
        if (r.mcRunning == 1 && w.warningClass == 99 && code == SQLUB_DEVICE_FULL) {
            sqlca lost = w.ca;
            lost.sqlcode = SQLUB_LAST_DEVICE_FULL;
            sqlubTakeOver(cb, lost);
            *action = SQLUB_ACTION_TERMINATE;
            cb->state = SQLUB_FAILED;
            return;
        }
    }
    (void)sqluSetErrName(kFn, 44, 0, &cb->errorRecord, SQLUB_DEVICE_FULL, e.deviceName);
    pauseFor(cb, index, first(cb).phase == SQLUB_PHASE_END_WRITTEN ? SQLUB_PHASE_MC_END_WAIT : SQLUB_PHASE_MC_WARNED);
}

// Adds up what the controller wrote, takes it off the running count and decides by the first
// manipulator's phase whether its end was due. An end at any other time fails the backup.
void mediaEnded(SQLU_BAGT_CB* cb, int32_t* action, uint32_t index, const SQLU_END_MSG& m) {
    sqlubRunState& r = *cb->run;
    sqlubEduRun& e = r.edus[index];
    cb->bytesWritten += m.bytesWritten;
    cb->buffersWritten += m.buffersWritten;
    if (e.running) --r.mcRunning;
    e.running = 0;
    e.continued = 0;
    // The test for zero keeps the unsigned count from wrapping.
    if (e.endSent && r.endsSent) --r.endsSent;
    const int32_t phase = first(cb).phase;
    uint32_t waiting = 0;
    if (phase == SQLUB_PHASE_END_DATA && r.mcRunning > 0) {
        // When the surplus controllers are gone, the end data is requested. sqlubAdvance can make
        // the same request, and `endDataRequested` ensures that it is sent once.
        if (r.mcRunning == 1 && !r.endDataRequested && sqlubBuffersInUse(cb, &waiting) <= 1) {
            if (sqlubSendTo(cb, kFirstBufMan, sqluKind::SQLU_END_OF_BACKUP_MSG) != 0) {
                *action = SQLUB_ACTION_TERMINATE;
                return queueFailure(cb, 50, SQLU_QTOKEN_WRITE);
            }
            r.endDataRequested = 1;
        }
        return;
    }
    // The last controller ends after the end data, never before it: an
    // image without its end would be reported as a backup.
    if (phase == SQLUB_PHASE_END_WRITTEN && r.mcRunning == 0) {
        (void)sqlubCompletion(cb);
        return;
    }
    systemFailure(cb, 51);
}

void mediaMessage(SQLU_BAGT_CB* cb, int32_t* action, uint32_t index, const uint8_t* area) {
    const auto* head = reinterpret_cast<const SQLU_MSG_HEAD*>(area);
    sqlubRunState& r = *cb->run;
    sqlubEduRun& e = r.edus[index];
    e.lastKind = head->kind;
    switch (head->kind) {
    case sqluKind::SQLU_PARMSOK_MSG:
        e.waiting = 0;
        // Once every session has accepted its parameters, only the first controller may go on,
        // since the initial data goes to it alone. sqlubStartUserData releases the others later
        // and skips this one because of `continued`.
        if (++r.parmsOk == cb->sessions) {
            if (sqlubSendTo(cb, firstMedia(cb), sqluKind::SQLU_CONTINUE_MSG) != 0) {
                *action = SQLUB_ACTION_TERMINATE;
                return queueFailure(cb, 60, SQLU_QTOKEN_WRITE);
            }
            r.edus[firstMedia(cb)].continued = 1;
        }
        return;
    case sqluKind::SQLU_MEDIA_TYPE_MSG: {
        const auto* d = reinterpret_cast<const SQLU_DEVICE_MSG*>(area);
        e.deviceType = d->deviceType;
        deviceNameOf(cb, index);
        // Four sessions with three buffers are refused here for a pipe; four with four pass.
        if (e.deviceType == SQLUM_DEV_PIPE && r.buffers.size() < cb->sessions) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 61, kPipeText, nullptr, 0, SQLT_LEVEL_ERROR);
            (void)sqluSetErrName(kFn, 62, 62, &cb->errorRecord, SQLUB_BAD_PARAMETER, "buffer_num");
            *action = SQLUB_ACTION_TERMINATE;
            cb->state = SQLUB_FAILED;
            return;
        }
        // A tape pauses the backup so that the mount can be confirmed, unless the action rules out
        // interruptions.
        if (e.deviceType == SQLUM_DEV_TAPE && *action != SQLUB_ACTION_NO_INTERRUPT) {
            (void)sqluSetErrName(kFn, 63, 0, &cb->errorRecord, SQLUB_TAPE_MOUNT, e.deviceName);
            return pauseFor(cb, index, SQLUB_PHASE_MC_WARNED);
        }
        if (sqlubSendTo(cb, index, sqluKind::SQLU_CONTINUE_MSG) != 0) {
            *action = SQLUB_ACTION_TERMINATE;
            return queueFailure(cb, 64, SQLU_QTOKEN_WRITE);
        }
        return;
    }
    case sqluKind::SQLU_SEQUENCE_NO_MSG: {
        const auto* d = reinterpret_cast<const SQLU_DEVICE_MSG*>(area);
        e.deviceType = d->deviceType;
        std::snprintf(e.deviceName, sizeof e.deviceName, "%.255s", d->deviceName);
        const int32_t session = int32_t(cb->eduList[index].session);
        // Session 1 is the one that carries the initial data, so its report is a moment when the
        // user data may be able to start.
        if (session == 1) (void)sqlubAdvance(cb, action);
        // Each session's sequence number is linked into the list for the history file, whichever
        // session reports first.
        if (sqluLinkNextHistFileEntry(&r.sessions, nullptr, d->sequence, session) != 0) cb->state = SQLUB_FAILED;
        return;
    }
    case sqluKind::SQLU_END_OF_BACKUP_MSG:
        return mediaEnded(cb, action, index, *reinterpret_cast<const SQLU_END_MSG*>(area));
    case sqluKind::SQLU_ERROR_MSG: {
        const auto* m = reinterpret_cast<const SQLU_ERROR_MSG*>(area);
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 65, "A media controller failed", &m->condition, sizeof m->condition,
                              SQLT_LEVEL_ERROR);
        *action = SQLUB_ACTION_ABORT;
        e.running = 0;
        sqlubTakeOver(cb, m->ca);
        cb->state = SQLUB_FAILED;
        return;
    }
    case sqluKind::SQLU_WARNING_MSG:
        return mediaWarning(cb, action, index, *reinterpret_cast<const SQLU_WARNING_MSG*>(area));
    default:
        *action = SQLUB_ACTION_ABORT;
        return queueFailure(cb, 66, SQLU_QTOKEN_UNEXPECTED);
    }
}

// A wait that a buffer's return ends: the agent hears nothing of it.
bool waitsForBuffers(SQLU_BAGT_CB* cb) {
    const int32_t phase = first(cb).phase;
    return (phase == SQLUB_PHASE_INIT_DONE && !cb->run->dataPhase) ||
           (phase == SQLUB_PHASE_END_DATA && !cb->run->endDataRequested);
}

// For a parameter check or pause the loop's work is done when all sessions have answered, although
// the state is still running.
bool parametersAnswered(const SQLU_BAGT_CB* cb, int32_t action) {
    return (action == SQLUB_ACTION_PARM_PAUSE || action == SQLUB_ACTION_PARM_CHECK) && cb->run->parmsOk >= cb->sessions;
}

}  // namespace

// Opens, sends and closes for a single message. The calling thread's id goes along as the sender,
// which is what the agent's senderOf looks up.
int sqlubSendToQueue(const char* queue, uint32_t kind) {
    SQLO_QUE_DESC q{};
    SQLU_END_MSG m{};
    int rc = sqluOpenQueue(&q, queue, 1);
    if (rc == 0) rc = sqluSendCtlMsg(&q, &m.head, kind, 0, kvtEduCurrentId(), nullptr);
    (void)sqluCloseQueue(&q);
    return rc;
}

int sqlubSendTo(SQLU_BAGT_CB* cb, uint32_t entry, uint32_t kind) {
    return sqlubSendToQueue(cb->eduList[entry].queue.name, kind);
}

// The first error wins. A negative code replaces nothing or a warning, a warning replaces only an
// empty record, and a later error does not hide an earlier one.
void sqlubTakeOver(SQLU_BAGT_CB* cb, const sqlca& ca) {
    const int32_t current = cb->errorRecord.ca.sqlcode;
    const bool replace = ca.sqlcode != 0 && (current == 0 || (current > 0 && ca.sqlcode < 0));
    if (replace) cb->errorRecord.ca = ca;
}

int32_t sqlubCheckInterrupt(SQLU_BAGT_CB* cb) {
    sqle_agent_privatecb* agent = cb->engineAgent;
    if (!agent) return 0;
    // A forced agent is reported as such even if an interrupt is pending too.
    if (sqleqfrc(agent)) return SQLUB_FORCED;
    if (sqleqint2(agent)) return SQLUB_TERMINATED;
    return 0;
}

// A thread writes its last message before it posts its end, and may do
// both after the agent's queue was last found empty: it went without a
// word only when the queue is still empty after its end was seen.
bool sqlubEDUDied(SQLU_BAGT_CB* cb) {
    for (uint32_t i = kFirstBufMan; i < cb->eduCount; ++i) {
        SQLU_EDU_ENTRY& e = cb->eduList[i];
        const sqlubEduRun& r = cb->run->edus[i];
        // Threads that were told to end, and controllers no longer running, are expected to be
        // gone and are not taken for dead.
        if (!e.alive || r.terminated) continue;
        if (isMedia(cb, i) && !r.running) continue;
        if (!sqluEduIsRunning(&e.signals)) return !sqluQueueHasMsgs(&cb->eduList[0].queue.handle);
    }
    return false;
}

// Buffers not waiting in the empty-buffer queue count as in use: of eight with five queued, three
// are. If the queue cannot be opened the count stays 0, so all of them appear in use and no phase
// moves on by mistake.
uint32_t sqlubBuffersInUse(SQLU_BAGT_CB* cb, uint32_t* waiting) {
    SQLO_QUE_DESC q{};
    uint32_t count = 0;
    if (sqluOpenQueue(&q, cb->eduList[1].queue.name, 1) == 0) (void)sqloqque(&q, &count);
    (void)sqluCloseQueue(&q);
    *waiting = count;
    const uint32_t total = uint32_t(cb->run->buffers.size());
    return total > count ? total - count : 0;
}

int32_t sqlubStartUserData(SQLU_BAGT_CB* cb, int32_t* action) {
    sqlubRunState& r = *cb->run;
    r.dataPhase = 1;
    SQLO_QUE_DESC q{};
    int rc = sqluOpenQueue(&q, cb->eduList[1].queue.name, 1);
    // Starts at 1 because buffer 0 already circulates: it carried the initial data and has come
    // back to this queue.
    for (size_t i = 1; rc == 0 && i < r.buffers.size(); ++i) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, kvtEduCurrentId()};
        m.buffer = &r.buffers[i];
        rc = sqluWriteBufAddr(&q, &m, nullptr);
    }
    (void)sqluCloseQueue(&q);
    for (uint32_t i = firstMedia(cb); rc == 0 && i < cb->eduCount; ++i) {
        sqlubEduRun& e = r.edus[i];
        if (e.continued || !e.running) continue;
        rc = sqlubSendTo(cb, i, sqluKind::SQLU_CONTINUE_MSG);
        e.continued = 1;
        e.phase = SQLUB_PHASE_MC_CONTINUED;
    }
    // The manipulators are told last, when buffers and controllers are ready for them. Only those
    // actually reached are counted in `bmReading`.
    for (uint32_t i = 0; rc == 0 && i < cb->bufManCount; ++i) {
        rc = sqlubSendTo(cb, kFirstBufMan + i, sqluKind::SQLU_READUSERDATA_MSG);
        if (rc == 0) ++r.bmReading;
    }
    if (rc) {
        *action = SQLUB_ACTION_TERMINATE;
        queueFailure(cb, 70, SQLU_QTOKEN_WRITE);
        return SQLU_SQLCODE_QUEUE;
    }
    return 0;
}

// Moves the backup on when the buffers allow it: it starts the user data, ends surplus controllers
// or requests the end data. It may be called at any time and repeatedly, as the phases and flags
// keep a step from being taken twice.
int32_t sqlubAdvance(SQLU_BAGT_CB* cb, int32_t* action) {
    sqlubRunState& r = *cb->run;
    uint32_t waiting = 0;
    const uint32_t inUse = sqlubBuffersInUse(cb, &waiting);
    const int32_t phase = first(cb).phase;
    if (phase == SQLUB_PHASE_INIT_DONE && !r.dataPhase && waiting > 0) return sqlubStartUserData(cb, action);
    // The end data must wait until every buffer is back, which shows that the user data has left
    // the full-buffer queue.
    if (phase != SQLUB_PHASE_END_DATA || inUse != 0) return 0;
    if (r.mcRunning > 1) {
        // All but one controller end; each takes one end message.
        uint32_t toEnd = runningWithoutEnd(cb);
        // One controller is kept for the end data. With four running and one already told to end,
        // three are left and two more messages go out.
        toEnd = toEnd > 1 ? toEnd - 1 : 0;
        for (uint32_t i = firstMedia(cb); toEnd && i < cb->eduCount; ++i) {
            sqlubEduRun& e = r.edus[i];
            if (!e.running || e.endSent) continue;
            // The queue is shared, so whichever controller reads the message ends. The marks set
            // below therefore keep the number right, not necessarily the controller.
            if (sendThroughFullQueue(cb, sqluKind::SQLU_END_OF_BACKUP_MSG) != 0) {
                queueFailure(cb, 80, SQLU_QTOKEN_WRITE);
                return SQLU_SQLCODE_QUEUE;
            }
            e.endSent = 1;
            ++r.endsSent;
            --toEnd;
        }
        return 0;
    }
    if (r.mcRunning == 1 && !r.endDataRequested) {
        if (sqlubSendTo(cb, kFirstBufMan, sqluKind::SQLU_END_OF_BACKUP_MSG) != 0) {
            queueFailure(cb, 81, SQLU_QTOKEN_WRITE);
            return SQLU_SQLCODE_QUEUE;
        }
        r.endDataRequested = 1;
    }
    return 0;
}

// Runs until the state leaves running or the parameters are answered. It returns no code: the
// outcome is in `state`, `errorRecord` and `*action`.
void sqlubAgentLoop(SQLU_BAGT_CB* cb, int32_t* action) {
    if (cb->state != SQLUB_RUNNING) return;
    SQLO_QUE_DESC agentQ{};
    if (sqluOpenQueue(&agentQ, cb->eduList[0].queue.name, 0) != 0) return queueFailure(cb, 90, SQLU_QTOKEN_READ);
    alignas(8) uint8_t area[kArea];
    uint32_t idle = 0;
    auto lastRound = std::chrono::steady_clock::now();
    while (cb->state == SQLUB_RUNNING && !parametersAnswered(cb, *action)) {
        // Checked before every read, so a steady flow of messages cannot delay an interrupt.
        if (int32_t code = sqlubCheckInterrupt(cb)) {
            cb->run->interrupt = 1;
            (void)sqluSetErr(kFn, 91, 91, &cb->errorRecord, code);
            cb->state = SQLUB_FAILED;
            break;
        }
        // A return of a buffer sends no message: such a wait polls.
        const bool poll = waitsForBuffers(cb);
        auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
        // The area still holds the previous message, so its full size is put back into the length
        // field for each read.
        head->length = kArea;
        const int rc = sqluReadMsg(&agentQ, head, kReadOptions, poll ? 0 : kReadTimeout, nullptr);
        if (rc == 0) {
            idle = 0;
            lastRound = std::chrono::steady_clock::now();
            const int32_t index = senderOf(cb, head->sender);
            // A message from no known thread cannot be assigned to a phase, so it fails the
            // backup.
            if (index < 0) {
                systemFailure(cb, 92);
                break;
            }
            if (isMedia(cb, uint32_t(index))) mediaMessage(cb, action, uint32_t(index), area);
            else bufManMessage(cb, action, uint32_t(index), area);
            continue;
        }
        if (!quiet(rc)) {
            // An interrupt ends the wait for the next message: it is the cause.
            if (int32_t code = sqlubCheckInterrupt(cb)) {
                cb->run->interrupt = 1;
                (void)sqluSetErr(kFn, 95, 95, &cb->errorRecord, code);
                cb->state = SQLUB_FAILED;
                break;
            }
            queueFailure(cb, 93, SQLU_QTOKEN_READ);
            break;
        }
        if (poll) {
            // A short sleep keeps the polling from using a whole processor while it waits for a
            // buffer.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Polling counts one idle round per read time-out's worth.
            if (std::chrono::steady_clock::now() - lastRound < std::chrono::seconds(kReadTimeout)) {
                (void)sqlubAdvance(cb, action);
                continue;
            }
            lastRound = std::chrono::steady_clock::now();
        }
        if (++idle > kIdleLimit) {
            idle = 0;
            // The check runs only after a long silence, and the count restarts, so a slow device
            // with living threads is given another full span.
            if (sqlubEDUDied(cb)) {
                systemFailure(cb, 94);
                break;
            }
        }
        (void)sqlubAdvance(cb, action);
    }
    (void)sqluCloseQueue(&agentQ);
}
