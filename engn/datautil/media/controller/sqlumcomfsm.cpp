// The writing media controller's thread and its state table: which message
// in which state leads to which step.
#include <cstring>

#include "sqlt.h"
#include "sqlumedia.h"

// Drives a writing controller from its first message to its end: a loop looks at b->state, reads
// the agent's next message where the state calls for one, and hands over to the matching step.
// Before the transfer the agent and controller take turns, from INITIATE through two continues to
// the first medium. While transferring, the loop works on buffers and returns to the listen queue
// only for an unload or after a warning. Steps answer by changing b->state, and SQLUM_ST_DONE
// alone ends the loop, after which runWriter frees the block.
void sqlumHoldSigpipe();
void sqlumMCStartMedia(sqlumciblkh* b);
void sqlumMCBufferStep(sqlumciblkh* b);
void sqlumMCClose(sqlumciblkh* b);
void sqlumMCEnd(sqlumciblkh* b);
void sqlumMCDrain(sqlumciblkh* b);
void sqlumMCTail(sqlumciblkh* b);
void sqlumMCNewDevice(sqlumciblkh* b, bool withTail);
int32_t sqlumMCWriteAndHandOn(sqlumciblkh* b);
void sqlumMCInitiate(sqlumciblkh* b);

namespace {

constexpr uint32_t kProbe = 600;

bool isEndKind(uint32_t k) {
    return k == sqluKind::SQLU_END_OF_BACKUP_MSG || k == sqluKind::SQLU_END_OF_UNLOAD_MSG ||
           k == sqluKind::SQLU_END_OF_LOAD_MSG;
}
bool isDrainKind(uint32_t k) {
    return k == sqluKind::SQLU_END_BKUP_W_READ_MSG || k == sqluKind::SQLU_END_OF_UNLOAD_W_READ_MSG;
}

// The text is picked before the report, since sqlumReportError changes the state it depends on.
void unexpected(sqlumciblkh* b, uint32_t kind) {
    const char* text = b->state == SQLUM_ST_WAITING  ? "Media controller -- unexpected message from agent, type = %d"
                       : b->state == SQLUM_ST_WARNED ? "Media controller -- unexpected message from agent. msg type = %d"
                                                     : "Media controller -- unexpected message from agent. type = %d";
    sqlumReportError(b, kProbe + 1, -94, nullptr, text, kind);
}

// After a warning: the agent's decision.
void warned(sqlumciblkh* b, uint32_t kind) {
    switch (kind) {
    case sqluKind::SQLU_CONTINUE_MSG:
        // A vendor library whose medium ended goes on in a new object, as a
        // tape goes on in its next volume: the warning asked the caller, and
        // continuing is the caller's way on.
        if (b->deviceType == SQLUM_DEV_TAPE || b->deviceType == SQLUM_DEV_DISKETTE ||
            sqlumIsVendorClass(b->deviceClass()) || (b->deviceType == SQLUM_DEV_DISK && !b->mediaHeaderInited)) {
            sqlumMCStartMedia(b);
            // Checked because the start may have reported a failure: sqlumMCBufferStep sets
            // SQLUM_ST_TRANSFER first thing and would wipe out that SQLUM_ST_WARNED or
            // SQLUM_ST_ERROR.
            if (b->state == SQLUM_ST_TRANSFER) sqlumMCBufferStep(b);
        } else if (b->deviceType == SQLUM_DEV_DISK) {
            // A disk file with its header written goes on in the same file; a new start would
            // write a second header.
            sqlumMCBufferStep(b);
        } else {
            sqlumReportError(b, kProbe + 2, SQLUM_UNKNOWN_END, nullptr,
                             "Media controller -- unknown device type. type = %d", b->deviceType);
        }
        return;
    case sqluKind::SQLU_TERMINATE_MSG: return sqlumMCClose(b);
    case sqluKind::SQLU_NEW_DEVICE_MSG: return sqlumMCNewDevice(b, false);
    case sqluKind::SQLU_NEW_DEVICE_W_TAIL_MSG: return sqlumMCNewDevice(b, true);
    case sqluKind::SQLU_END_BKUP_W_READ_MSG:
    case sqluKind::SQLU_END_OF_UNLOAD_W_READ_MSG:
        sqlumMCStartMedia(b);
        return sqlumMCDrain(b);
    case sqluKind::SQLU_END_LOAD_W_READ_MSG: return sqlumMCTail(b);
    default:
        if (isEndKind(kind)) return sqlumMCEnd(b);
        return unexpected(b, kind);
    }
}

// One message of the listen queue in states 0, 1, 3 and 8.
void dispatch(sqlumciblkh* b, const SQLU_MSG_HEAD* m) {
    const uint32_t kind = m->kind;
    switch (b->state) {
    case SQLUM_ST_WAITING:
        // The sender is compared only in this first state; later messages are taken on their kind
        // alone.
        if (m->sender != b->agentEduId) {
            b->state = SQLUM_ST_DONE;  // not our agent: end without a word
            return;
        }
        if (kind == sqluKind::SQLU_INITIATE_MSG) return sqlumMCInitiate(b);
        break;
    case SQLUM_ST_PARMS_OK:
        // The media type is told only after the agent has accepted the PARMSOK, and a second
        // continue, in SQLUM_ST_MEDIA_TYPE, starts the medium. The sequence of -1 says that no
        // number is assigned yet.
        if (kind == sqluKind::SQLU_CONTINUE_MSG) {
            SQLU_DEVICE_MSG t{};
            t.head = {sizeof t, sqluKind::SQLU_MEDIA_TYPE_MSG, b->action, b->eduId};
            t.deviceType = b->deviceType;
            t.sequence = -1;
            if (sqluWriteMsg(&b->queues.agent, &t.head, &b->agentStats) != 0) {
                sqlumTraceCondition(b, kProbe + 3,
                                    "Media controller -- failed to write msg to agent queue. Queue name is %.17s",
                                    b->agentQueueName);
                b->state = SQLUM_ST_DONE;
                return;
            }
            b->state = SQLUM_ST_MEDIA_TYPE;
            return;
        }
        break;
    case SQLUM_ST_MEDIA_TYPE:
        if (kind == sqluKind::SQLU_CONTINUE_MSG) return sqlumMCStartMedia(b);
        break;
    case SQLUM_ST_WARNED: return warned(b, kind);
    default: break;
    }
    // Reached from the states before the first medium when the message was not the expected one;
    // the warned state has returned above.
    if (isEndKind(kind)) return sqlumMCEnd(b);
    if (kind == sqluKind::SQLU_TERMINATE_MSG) {
        // No medium has been started in these states, so the controller ends without sqlumMCClose.
        b->state = SQLUM_ST_DONE;
        return;
    }
    unexpected(b, kind);
}

// Transferring: the next buffer, or for an unload that met a control
// message on its buffer queue, the agent's message first.
void transferring(sqlumciblkh* b) {
    // Backup and load get their control messages in the full-buffer queue, in order with the
    // buffers, so they need no look at the listen queue here. An unload looks only when notABuffer
    // is set.
    if (b->action == SQLU_ACTION_BACKUP || b->action == SQLU_ACTION_LOAD || !b->notABuffer)
        return sqlumMCBufferStep(b);
    SQLU_MSG_HEAD* m = b->msgB();
    m->length = SQLUM_AREA_B;
    const int32_t rc = sqluReadMsg(&b->queues.listen, m, 2, 0, &b->agentStats);
    // With no message to act on, the step tries the buffer queue again and resets notABuffer.
    // Kinds not named below end in the same step and are otherwise ignored.
    if (rc != 0) return sqlumMCBufferStep(b);
    if (isDrainKind(m->kind)) return sqlumMCDrain(b);
    if (m->kind == sqluKind::SQLU_END_LOAD_W_READ_MSG) return sqlumMCTail(b);
    if (isEndKind(m->kind)) return sqlumMCEnd(b);
    if (m->kind == sqluKind::SQLU_TERMINATE_MSG) return sqlumMCClose(b);
    sqlumMCBufferStep(b);
}

}  // namespace

void sqlumMCStateMachine(sqlumciblkh* b) {
    bool first = true;
    while (b->state != SQLUM_ST_DONE) {
        // sqlumMCClose sets SQLUM_ST_DONE, so an error gets one close and the next test ends the
        // loop.
        if (b->state == SQLUM_ST_ERROR) {
            sqlumMCClose(b);
            continue;
        }
        if (b->state == SQLUM_ST_TRANSFER) {
            transferring(b);
            continue;
        }
        if (b->state != SQLUM_ST_WAITING && b->state != SQLUM_ST_PARMS_OK && b->state != SQLUM_ST_MEDIA_TYPE &&
            b->state != SQLUM_ST_WARNED) {
            // The report leaves SQLUM_ST_ERROR, so the next turn closes the device and the loop
            // still ends.
            sqlumReportError(b, kProbe + 10, -97,
                             nullptr, "Media controller -- invalid internal state transition. internal state = %d",
                             b->state);
            continue;
        }
        // Only the first message goes into areaA. Later ones go into areaB, so the INITIATE stays
        // intact: its device name and header template are needed again for each new medium.
        auto* m = reinterpret_cast<SQLU_MSG_HEAD*>(first ? b->areaA : b->areaB);
        m->length = uint32_t(first ? SQLUM_AREA_A : SQLUM_AREA_B);
        const int32_t rc = sqluReadMsg(&b->queues.listen, m, 1, -1, &b->agentStats);
        first = false;
        if (rc != 0) {
            // A listen queue that cannot be read cannot bring the agent's
            // answer either: the warning goes out and the controller ends.
            sqlumReportWarning(b, kProbe + 11, SQLUM_QUEUE_ERROR, "2",
                               "Media controller -- fail to read from listen queue");
            sqlumMCClose(b);
            continue;
        }
        dispatch(b, m);
    }
}

namespace {

// Takes over the block and frees it on both paths, so a caller must not touch b afterwards.
void runWriter(sqlumciblkh* b) {
    sqlumHoldSigpipe();
    if (sqlumOpenQueues(b) != 0) {
        sqlumTraceCondition(b, kProbe + 21, "Media controller -- Failed to open msg queues");
    } else {
        sqlumMCStateMachine(b);
    }
    sqlumFreeMCib(b);
}

}  // namespace

void sqlumMCMain(void* start, uint32_t size) {
    sqlumciblkh* b = sqlumStartEdu(start, size, 1, SQLUM_FN_COMMON, kProbe + 20);
    if (b) runWriter(b);
}

void sqlumMCRunWriter(const sqlumMCStart* start, const sqlumBufferViews* views) {
    sqlumciblkh* b = sqlumNewMCib(start, 1);
    if (!b) {
        // Logged directly, because the reporting functions need the block that could not be made.
        sqlt_logerr_str(SQLUM_COMPONENT, SQLUM_FN_COMMON, kProbe + 22, "Media controller -- Failed to get mem for pMCib",
                        nullptr, 0, SQLT_LEVEL_ERROR);
        return;
    }
    // Copied into the block before the writer runs; with null the block keeps what sqlumNewMCib
    // gave it.
    if (views) b->views = *views;
    runWriter(b);
}
