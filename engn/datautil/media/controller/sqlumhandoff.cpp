// The buffer hand-off of every media controller: taking the next buffer
// address, handing a buffer on (for a load reader: which receiver gets it,
// the pre-parser, a first buffer holding only a partition header), and the
// full-buffer queue a controller reads or writes next.
#include <cstring>

#include "kvtnumbers.h"
#include "sqlolatch.h"
#include "sqluint.h"
#include "sqlulppState.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kProbe = 400;

bool sameQueue(const SQLO_QUE_DESC* a, const SQLO_QUE_DESC* b) {
    return a && b && a->index == b->index && a->generation == b->generation;
}

// A load copy writer's buffer: cleared of its pending word under its
// latch; false when it is still held and must not be sent.
bool releaseLoadCopyBuffer(SQLU_XFER_BUFFER* buffer) {
    if (!buffer->latch) return buffer->holdCount == 0;
    sqlo_track_wait_latch(buffer->latch);
    sqloxltcEx(buffer->latch);
    sqlo_track_get_latch(SQLO_LATCH_EXCLUSIVE);
    buffer->pending = 0;
    const bool free = buffer->holdCount == 0;
    sqloxultEx(buffer->latch);
    sqlo_track_drop_latch(buffer->latch);
    return free;
}

int32_t sendAddress(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, SQLO_QUE_DESC* queue, bool first = false) {
    buffer->taken = 0;
    buffer->mediaSequence = int32_t(b->restoreMediaSeq);
    SQLU_BUF_ADDR_MSG m{};
    m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, b->action, b->eduId};
    m.buffer = buffer;
    const int32_t rc = first ? sqluReturnBufAddr(queue, &m, &b->bufferStats) : sqluWriteBufAddr(queue, &m, &b->bufferStats);
    if (rc == 0) {
        ++b->buffersProcessed;
        return 0;
    }
    sqlumReportWarning(b, kProbe + 1, SQLUM_QUEUE_ERROR, "3", "Media controller -- error writing to queue. rc = 0x%08x",
                       rc);
    return rc;
}

// The load reader's steps before a buffer goes to a receiver: 1 when the
// hand-off is complete already, a negative code on failure, else 0.
int32_t loadReaderSteps(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, bool receiver) {
    if (b->preparseState && b->preparseState->endOfData) return 1;
    const bool first = b->headerOnly && b->isFirstBuf;
    if (first && receiver) {
        int32_t done = 0;
        if (int32_t rc = sqlumPutHeaderOnly(b, buffer, b->returnQueue, &done)) {
            sqlumReportError(b, kProbe + 2, rc, nullptr, "Media controller -- Error checking for header only condition");
            return rc;
        }
        if (done) return 1;
    }
    if (b->preparse == '1' && receiver && b->preparseState) {
        sqlumPreparseState* ps = b->preparseState;
        int32_t ended = 0;
        const int rc = sqlulppParse(1, b->preparseByte, b->preparseValue, first ? 1 : 0, buffer, nullptr, &ps->carry,
                                    &ps->boundary, &ended);
        ++ps->counter;
        // A partial record waits in the carry area: the next buffer of the
        // file goes to the same receiver.
        b->keepReceiver = ps->carry.present != 0;
        if (rc == SQLU_PREPARSE_DATA_ENDED || rc == SQLU_PREPARSE_DATA_ENDED_2) {
            ps->endOfData = 1;
        } else if (rc != 0) {
            sqlumReportError(b, kProbe + 3, rc, nullptr, "Media controller -- Preparser error");
            return rc;
        }
        if (ended) ps->endOfData = 1;  // this buffer still goes on; none after it
    }
    if (receiver && b->keepFlag) b->keepReceiver = (b->keepFlagWord & 0x4) || b->keepCount != 0;
    if (!receiver) {
        buffer->receiver = 0;
    } else {
        sqluRoundRobinReceiver(&b->rr, buffer, b->keepReceiver != 0);
        b->currentFull = &b->queues.full[b->rr.current];
    }
    return 0;
}

}  // namespace

int32_t sqlumGetBufferAddress(sqlumciblkh* b, SQLU_XFER_BUFFER** out, SQLO_QUE_DESC* queue) {
    SQLU_BUF_ADDR_MSG m{};
    const int32_t rc = sqluReadBufAddr(queue, &m, 25, 10, &b->notABuffer, &b->bufferStats);
    if (rc == 0) {
        *out = m.buffer;
        m.buffer->taken = 1;
        return 0;
    }
    if (rc == SQLU_NOT_A_BUFFER || rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) return 4;
    sqlumReportWarning(b, kProbe + 4, SQLUM_QUEUE_ERROR, "2", "Media controller -- bad buffer queue handle. rc = 0x%08x",
                       rc);
    return rc;
}

int32_t sqlumPutBuffer(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, SQLO_QUE_DESC* queue) {
    const bool first = b->returnFirst != 0;
    b->returnFirst = 0;
    const bool receiver = !sameQueue(queue, b->returnQueue);
    const bool loadReader = b->action == SQLU_ACTION_LOAD && !b->writer;
    if (b->action == SQLU_ACTION_LOAD && b->writer && !releaseLoadCopyBuffer(buffer)) return 0;
    if (loadReader) {
        const int32_t step = loadReaderSteps(b, buffer, receiver);
        if (step) return step < 0 ? step : 0;
    }
    if (int32_t rc = sendAddress(b, buffer, queue, first)) return rc;
    if (loadReader && b->rr.mode == SQLU_RR_WAITING && b->queues.fullCount > 1 && b->buffersProcessed >= 1 && receiver) {
        SQLU_END_MSG kept{};
        return sqluRoundRobinSignal(&b->rr, &b->queues.empty, &kept, &b->bufferStats);
    }
    return 0;
}

void sqlumNextFullQueue(sqlumciblkh* b) {
    if (b->queues.fullCount < 2) return;
    b->rr.current = (b->rr.current + 1) % b->queues.fullCount;
    b->currentFull = &b->queues.full[b->rr.current];
}

int32_t sqlumPutHeaderOnly(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, SQLO_QUE_DESC* returnQueue, int32_t* done) {
    *done = 0;
    uint32_t length = 0;
    if (int32_t rc = sqlu_header_skip(buffer, &length)) return rc;
    if (buffer->used != 0) return sqlu_header_alloc(buffer, length);
    if (int32_t rc = sendAddress(b, buffer, returnQueue)) return rc;
    *done = 1;
    return 0;
}

void sqlumSelectFullQueueNames(sqlumciblkh* b, const sqlumMCParms* parms, int32_t writer) {
    if (writer || parms->fullCount < 2 || !parms->fullQueues) {
        b->fullNames = &parms->fullQueue;
        b->fullNameCount = 1;
    } else {
        b->fullNames = parms->fullQueues;
        b->fullNameCount = parms->fullCount;
    }
}
