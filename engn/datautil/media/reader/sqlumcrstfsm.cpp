// The media reader's thread and its state table.
#include <cstring>
#include <new>

#include "sqlt.h"
#include "sqluint.h"
#include "sqlulppState.h"
#include "sqlumedia.h"

// Runs the reader's thread from its start to the release of its control block. sqlumMRMain
// prepares the block and, for a client's file, the remote queue; sqlumMRStateMachine then loops
// until the state is SQLUM_ST_DONE. In most states it waits for a message from the agent and
// dispatch picks the step by state and message kind, while in SQLUM_ST_READING the buffers drive
// the loop. The results of the steps are dropped, so a step must leave its outcome in b->state.
void sqlumHoldSigpipe();

namespace {

constexpr uint32_t kProbe = 1000;

bool isEndKind(uint32_t k) {
    return k == sqluKind::SQLU_END_OF_RESTORE_MSG || k == sqluKind::SQLU_END_OF_LOAD_MSG ||
           k == sqluKind::SQLU_END_OF_COPY_MSG;
}

void unexpected(sqlumciblkh* b, uint32_t kind) {
    sqlumReportError(b, kProbe + 1, -94, nullptr, "Media controller -- unexpected message received from agent. msg type = %d",
                     kind);
}

// After a warning the agent decides: go on, take another device, stop or end.
void warned(sqlumciblkh* b, uint32_t kind) {
    if (kind == sqluKind::SQLU_CONTINUE_MSG) {
        const char t = b->deviceType;
        if (t != SQLUM_DEV_DISK && t != SQLUM_DEV_DISKETTE && t != SQLUM_DEV_TAPE) {
            sqlumReportError(b, kProbe + 2, SQLUM_UNKNOWN_END, nullptr,
                             "Media controller -- invalid device type. dev type = %d", t);
            return;
        }
        // No header has gone out yet, so the medium is started again from the beginning, and its
        // first buffer must carry the mark anew.
        if (!b->mediaHeaderInited) {
            b->isFirstBuf = 1;
            (void)sqlumMRStartMedia(b);
        }
        // Tested again, not as an else: a load's start may just have sent the header, and its
        // first buffer then follows in the same call.
        if (b->mediaHeaderInited && b->action != SQLU_ACTION_RESTORE) (void)sqlumMRBufferStep(b);
        return;
    }
    if (kind == sqluKind::SQLU_NEW_DEVICE_MSG) {
        (void)sqlumMRNewDevice(b);
        return;
    }
    if (kind == sqluKind::SQLU_TERMINATE_MSG) {
        (void)sqlumMRClose(b, SQLU_VENDOR_END_ABANDON);
        return;
    }
    if (isEndKind(kind)) {
        (void)sqlumMREnd(b);
        return;
    }
    unexpected(b, kind);
}

// A state handles the kinds it knows and returns; what breaks out of the switch may still be an
// end message, and is otherwise reported as unexpected.
void dispatch(sqlumciblkh* b, const SQLU_MSG_HEAD* m) {
    const uint32_t kind = m->kind;
    switch (b->state) {
    case SQLUM_ST_WAITING:
        // The sender is checked in this state only: a message from another EDU ends the reader
        // without a report.
        if (m->sender != b->agentEduId) {
            b->state = SQLUM_ST_DONE;
            return;
        }
        if (kind == sqluKind::SQLU_INITIATE_MSG) {
            (void)sqlumMRInitiate(b);
            return;
        }
        if (kind == sqluKind::SQLU_TERMINATE_MSG) {
            b->state = SQLUM_ST_DONE;
            return;
        }
        break;
    case SQLUM_ST_PARMS_OK:
        if (kind == sqluKind::SQLU_CONTINUE_MSG) {
            (void)sqlumMRStartMedia(b);
            return;
        }
        if (kind == sqluKind::SQLU_TERMINATE_MSG) {
            // No medium has been started yet, so there is nothing to close and the state alone is
            // enough.
            b->state = SQLUM_ST_DONE;
            return;
        }
        break;
    case SQLUM_ST_TYPE_SENT:
        if (kind == sqluKind::SQLU_CONTINUE_MSG) {
            (void)sqlumMRSendMediaHeader(b);
            return;
        }
        if (kind == sqluKind::SQLU_END_OF_RESTORE_MSG) {
            (void)sqlumMREnd(b);
            return;
        }
        if (kind == sqluKind::SQLU_TERMINATE_MSG) {
            (void)sqlumMRClose(b, SQLU_VENDOR_END_ABANDON);
            return;
        }
        // Returns before the common end check, so here only the end of a restore is accepted as an
        // end message.
        unexpected(b, kind);
        return;
    case SQLUM_ST_MEDIA_TYPE:
        if (kind == sqluKind::SQLU_CONTINUE_MSG) {
            (void)sqlumMRBufferStep(b);
            return;
        }
        if (kind == sqluKind::SQLU_TERMINATE_MSG) {
            (void)sqlumMRClose(b, SQLU_VENDOR_END_ABANDON);
            return;
        }
        break;
    case SQLUM_ST_READING:
        if (kind == sqluKind::SQLU_CONTINUE_MSG) {
            (void)sqlumMRBufferStep(b);
            return;
        }
        if (kind == sqluKind::SQLU_TERMINATE_MSG) {
            (void)sqlumMRClose(b, SQLU_VENDOR_END_ABANDON);
            return;
        }
        break;
    case SQLUM_ST_WARNED: return warned(b, kind);
    default: break;
    }
    if (isEndKind(kind)) {
        (void)sqlumMREnd(b);
        return;
    }
    unexpected(b, kind);
}

// Transferring: the next buffer; after a read of the buffer queue that
// found nothing, the agent's message first (without waiting).
void reading(sqlumciblkh* b) {
    // A load does not poll the agent's queue here: its end and terminate messages are handled in
    // sqlumMRBufferStep, from the buffer queue.
    if (b->action == SQLU_ACTION_LOAD || !b->pollFirst) {
        (void)sqlumMRBufferStep(b);
        return;
    }
    // One look at the agent's queue for each time the buffer queue came up empty; the next empty
    // read sets it again.
    b->pollFirst = 0;
    SQLU_MSG_HEAD* m = b->msgB();
    m->length = SQLUM_AREA_B;
    const int32_t rc = sqluReadMsg(&b->queues.listen, m, 2, 0, &b->agentStats);
    if (rc != 0 || m->kind == sqluKind::SQLU_CONTINUE_MSG) {
        (void)sqlumMRBufferStep(b);
        return;
    }
    dispatch(b, m);
}

}  // namespace

void sqlumMRStateMachine(sqlumciblkh* b) {
    if (sqlumOpenQueues(b) != 0) {
        sqlumTraceCondition(b, kProbe + 10, "Media controller -- Failed to open msg queues");
        return;
    }
    bool first = true;
    while (b->state != SQLUM_ST_DONE) {
        // The close sets SQLUM_ST_DONE, so the loop ends after this round.
        if (b->state == SQLUM_ST_ERROR) {
            (void)sqlumMRClose(b, SQLU_VENDOR_END_ABANDON);
            continue;
        }
        if (b->state == SQLUM_ST_READING) {
            reading(b);
            continue;
        }
        if (b->state != SQLUM_ST_WAITING && b->state != SQLUM_ST_PARMS_OK && b->state != SQLUM_ST_TYPE_SENT &&
            b->state != SQLUM_ST_MEDIA_TYPE && b->state != SQLUM_ST_WARNED) {
            sqlumReportError(b, kProbe + 11, -97, nullptr,
                             "Media controller -- invalid internal state transition. internal state = %d", b->state);
            continue;
        }
        // The first message stays in areaA, because later reads go to areaB and overwrite only
        // that.
        auto* m = reinterpret_cast<SQLU_MSG_HEAD*>(first ? b->areaA : b->areaB);
        m->length = uint32_t(first ? SQLUM_AREA_A : SQLUM_AREA_B);
        const int32_t rc = sqluReadMsg(&b->queues.listen, m, 1, -1, &b->agentStats);
        first = false;
        if (rc != 0) {
            sqlumReportWarning(b, kProbe + 12, SQLUM_QUEUE_ERROR, "2",
                               "Media controller -- fail to read from listen queue. rc = %d", rc);
            (void)sqlumMRClose(b, SQLU_VENDOR_END_ABANDON);
            continue;
        }
        dispatch(b, m);
    }
}

// Every way out after the block exists frees it, and the state loop runs only when the whole setup
// has succeeded.
void sqlumMRMain(void* start, uint32_t size) {
    sqlumciblkh* b = sqlumStartEdu(start, size, 0, SQLUM_FN_READER, kProbe + 20);
    if (!b) return;
    b->preparseState = new (std::nothrow) sqlumPreparseState{};
    if (!b->preparseState) {
        sqlt_logerr_str(SQLUM_COMPONENT, SQLUM_FN_READER, kProbe + 21,
                        "Media controller -- Failed to get mem for pstPreparserCB", nullptr, 0, SQLT_LEVEL_ERROR);
        sqlumFreeMCib(b);
        return;
    }
    sqlumHoldSigpipe();
    b->isFirstBuf = 1;
    // Round robin needs at least two names and no wish for a single receiver: one name gives
    // waiting mode, three give round robin unless parms->oneReceiver is set.
    b->rr.mode = (b->fullNameCount < 2 || (b->parms && b->parms->oneReceiver)) ? SQLU_RR_WAITING : SQLU_RR_ROUND_ROBIN;
    // From here on the field is either the character '1' or zero, so it can be tested as a plain
    // flag.
    if (b->preparse != '1') b->preparse = 0;
    if (b->remote) {
        // Opened before the loop, since starting and reading a client's file both go through
        // b->remote.
        const int32_t rc = sqlulRemOpenQueue(b->remote);
        if (rc != 0) {
            (void)sqlulRemCloseQueue(b->remote);
            sqluReportErrToDiag("", rc, 0, __LINE__, "sqlumcrst");
            const int32_t ended = SQLUM_IO_ERROR;  // the reader ends before its first message
            sqltData(SQLUM_FN_READER, kProbe + 22, sizeof ended, &ended);
            sqlumFreeMCib(b);
            return;
        }
        b->remoteOpen = 1;
    }
    sqlumMRStateMachine(b);
    sqlumFreeMCib(b);
}
