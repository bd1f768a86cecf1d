// The buffer manipulators' main loop: the messages of the shared input
// queue (and of an MDC load's own queue of each), the write of what they bring, and the stop on an end, a terminate
// or a failure.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "sqlosync.h"
#include "sqlulbm.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulbuf.C";
constexpr uint32_t kReadOption = 25;
constexpr int32_t kRecordListFailed = -999;

int message(sqlulBMCB* bm, int32_t sqlcode, const char* token) {
    const char* tokens[] = {token};
    const uint16_t lengths[] = {uint16_t(std::strlen(token))};
    (void)sqlulumw(bm->cacb, sqlcode, 1, lengths, tokens, "SQLULBUF", &bm->ca, 1);
    return sqlcode;
}

int stopWith(sqlulBMCB* bm, const char* what, int32_t value, const char* token, int32_t line) {
    sqluReportErrToDiag(what, value, 0, line, kModule);
    bm->state = SQLU_BM_STATE_STOPPING;
    return message(bm, SQLU_SQLCODE_QUEUE, token);
}

SQLO_SYNC_OBJ* set(sqlulBMCB* bm, int32_t index) {
    SQLO_SYNC_OBJ** s = bm->cacb ? sqlulSyncSet(bm->cacb->pLoadACB, index) : nullptr;
    return s ? *s : nullptr;
}

// FLUSH_BMS: every buffer queued before it is written; meet the others at
// the consistency point.
int consistencyPoint(sqlulBMCB* bm) {
    SQLO_SYNC_OBJ* cp = set(bm, SQLU_SYNC_CP);
    const int rc = cp ? sqloSyncUp(cp) : 0;
    if (rc == 0) return SQLU_BM_NOTHING_TO_WRITE;
    bm->state = SQLU_BM_STATE_STOPPING;
    if (rc == SQLU_SYNC_INTERRUPT_CODE) return SQLU_RC_ABORTED;
    sqluReportErrToDiag("BM: EDUs waiter in CP set: ", rc, 0, __LINE__, kModule);
    return message(bm, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE);
}

int takeBuffer(sqlulBMCB* bm, SQLU_TBUF* buf) {
    if (buf->eyeCatcher != SQLU_TBUF_EYECATCHER) {
        sqluReportErrToDiag("Yikes! Bad t-buf meta-data", int32_t(buf->eyeCatcher), 0, __LINE__, kModule);
        bm->state = SQLU_BM_STATE_STOPPING;
        char token[16];
        std::snprintf(token, sizeof token, "%u", buf->eyeCatcher);
        return message(bm, SQLU_SQLCODE_INTERNAL, token);
    }
    bm->currentBuf = buf;
    bm->header = buf->ptrBuffer;
    buf->state = SQLU_TBUF_HELD;
    return 0;
}

int checkEyeCatcher(sqlulBMCB* bm) {
    if (sqlulObjHeaderValid(bm->header)) return 0;
    const int cmp = bm->header ? std::memcmp(bm->header, SQLU_OBJHDR_EYECATCHER, SQLU_OBJHDR_COMPARE) : -1;
    sqluReportErrToDiag("Failed to validate eyecatcher", cmp, 0, __LINE__, kModule);
    char token[16];
    std::snprintf(token, sizeof token, "%d", cmp);
    return message(bm, SQLU_SQLCODE_INTERNAL, token);
}

// A buffer held from before (its write or hand-over is repeated) or the next one.
int getMoreData(sqlulBMCB* bm) {
    if (bm->currentBuf && sqlulObjHeaderValid(bm->header)) return 0;
    return sqlulBMGetNextBuffer(bm);
}

// A page buffer of the data object is joined by the buffers queued right
// behind it whose pages follow its own (pool pages in extent mode, object
// pages otherwise), up to one gathered write, so that the object is not
// written one small buffer at a time: an extent in extent mode or in an MDC
// load, 128 KB in a plain SMS one. Only what is queued already is taken (no
// wait); the first message that does not follow is kept for the next read,
// so every message is handled in the order it came.
void gatherFollowing(sqlulBMCB* bm, SQLU_TBUF* chain) {
    if (bm->returnAll || bm->hasAhead || !bm->dataObj || bm->dataObj->pageSize == 0)
        return;
    // From the queue the chain came from: the own queue's buffers are of its
    // blocks, and what follows in the other one may not overtake them.
    SQLU_QUEUE_REC* from = bm->fromOwn ? bm->ownQ : bm->bmQ;
    const uint32_t pageSize = bm->dataObj->pageSize;
    SQLU_TBUF* tail = chain;
    uint32_t bytes = 0;
    for (SQLU_TBUF* b = chain; b; b = b->ptrNext) {
        SQLU_OBJ_HEADER_FIELDS h;
        sqlulReadObjHeader(b->ptrBuffer, &h);
        bytes += h.dataLength;
        tail = b;
    }
    for (;;) {
        SQLU_MSG_AREA area;
        area.capacity = SQLU_MSG_AREA_SIZE;
        if (sqlorque2(&from->desc, &area, kReadOption, 0) != 0) return;  // nothing queued (or the next read's to meet)
        SQLU_TBUF* next = area.head.kind == sqluKind::SQLU_BUFADDR_MSG ? area.bufaddr.buffer : nullptr;
        if (!next || !sqluBufFollows(bm, tail, next, pageSize, bytes)) {
            bm->ahead = area;
            bm->hasAhead = 1;
            bm->aheadShared = from == bm->bmQ && bm->ownQ;
            return;
        }
        SQLU_OBJ_HEADER_FIELDS h;
        sqlulReadObjHeader(next->ptrBuffer, &h);
        next->state = SQLU_TBUF_HELD;
        next->ptrNext = nullptr;
        tail->ptrNext = next;
        tail = next;
        bytes += h.dataLength;
    }
}

int processBuffer(sqlulBMCB* bm) {
    SQLU_TBUF* buf = bm->currentBuf;
    switch (buf->bufClass) {
    case SQLU_TBUF_CLASS_LIST_END:
    case SQLU_TBUF_CLASS_LIST_PART:
    case 4:
        sqluReportErrToDiag("sqluProcessDMRecList failed.", buf->bufClass, 0, __LINE__, kModule);
        bm->state = SQLU_BM_STATE_STOPPING;
        return kRecordListFailed;
    case SQLU_TBUF_CLASS_PAGES: {
        bm->currentBuf = nullptr;
        bm->header = nullptr;
        gatherFollowing(bm, buf);
        const int rc = sqluSetCBitsAndWriteBuf(bm, buf);
        if (rc) sqluReportErrToDiag("sqluSetCBitsAndWriteBuf() failed.", rc, 0, __LINE__, kModule);
        return rc;
    }
    default: {
        // Long-field, LOB and index pages: the header must be there before
        // anything is read from it.
        if (int rc = checkEyeCatcher(bm)) return rc;
        int rc = sqluWriteBufToDB(bm);
        if (rc) {
            sqluReportErrToDiag("sqluWriteBufToDB() failed.", rc, 0, __LINE__, kModule);
            return rc;
        }
        rc = sqlulBMFlushBuffer(bm);
        if (rc) sqluReportErrToDiag("sqlulBMFlushBuffer", rc, 0, __LINE__, kModule);
        return rc;
    }
    }
}

// A failed manipulator wakes every EDU that waits for it at a barrier.
void fail(sqlulBMCB* bm, int32_t rc) {
    bm->state = SQLU_BM_STATE_STOPPING;
    if (bm->ca.sqlcode == 0) bm->ca.sqlcode = rc;
    for (int32_t index : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE})
        if (SQLO_SYNC_OBJ* s = set(bm, index)) (void)sqloInterruptSyncSet(s, SQLU_SYNC_INTERRUPT_CODE);
}

// The next message of an MDC load's manipulator: its own queue first, read
// without waiting, then the shared one, waiting for a write into either (a
// wait on the own queue alone would never see the shared queue's work).
// A message of the shared queue is held back until the own queue is empty:
// the placing thread queues a block's buffers before the consistency point
// or end it sends, and this read may have found the own queue empty just
// before they came.
int readOwnThenShared(sqlulBMCB* bm, SQLU_MSG_AREA* area) {
    for (;;) {
        if (bm->hasAhead) {
            area->capacity = SQLU_MSG_AREA_SIZE;
            const int own = bm->aheadShared ? sqlorque2(&bm->ownQ->desc, area, kReadOption, 0) : SQLO_QUEUE_EMPTY;
            if (own == 0) {
                bm->fromOwn = 1;
                return 0;
            }
            if (own != SQLO_QUEUE_EMPTY && own != SQLO_TIMED_OUT) return own;
            *area = bm->ahead;
            bm->hasAhead = 0;
            bm->fromOwn = !bm->aheadShared;
            return 0;
        }
        area->capacity = SQLU_MSG_AREA_SIZE;
        SQLO_QUE_DESC* const queues[] = {&bm->ownQ->desc, &bm->bmQ->desc};
        uint32_t which = 0;
        int rc = sqlorqueAny(queues, 2, area, kReadOption, -1, &which);
        if (rc == SQLO_CALL_FAILED) {
            // Queues that cannot be watched together: the own one without
            // waiting, then the shared one for a moment.
            rc = sqlorque2(&bm->ownQ->desc, area, kReadOption, 0);
            which = 0;
            if (rc == SQLO_QUEUE_EMPTY) {
                area->capacity = SQLU_MSG_AREA_SIZE;
                rc = sqlorque2(&bm->bmQ->desc, area, kReadOption, 1);
                which = 1;
            }
        }
        if (rc == SQLO_TIMED_OUT || rc == SQLO_QUEUE_EMPTY) continue;
        if (rc != 0) return rc;
        if (which == 0) {
            bm->fromOwn = 1;
            return 0;
        }
        bm->ahead = *area;
        bm->hasAhead = 1;
        bm->aheadShared = 1;
    }
}

}  // namespace

extern "C" int sqlulBMGetNextBuffer(sqlulBMCB* bm) {
    SQLU_MSG_AREA area;
    for (;;) {
        if (bm->ownQ) {
            const int rc = readOwnThenShared(bm, &area);
            if (rc != 0) return stopWith(bm, "queue op", rc, SQLU_QTOKEN_READ, __LINE__);
        } else if (bm->hasAhead) {
            // The message read past the buffers of the last gathered write.
            area = bm->ahead;
            bm->hasAhead = 0;
        } else {
            area.capacity = SQLU_MSG_AREA_SIZE;
            const int rc = sqlorque2(&bm->bmQ->desc, &area, kReadOption, -1);
            if (rc == SQLO_TIMED_OUT || rc == SQLO_QUEUE_EMPTY) continue;
            if (rc != 0) return stopWith(bm, "queue op", rc, SQLU_QTOKEN_READ, __LINE__);
        }
        switch (area.head.kind) {
        case sqluKind::SQLU_BUFADDR_MSG:
            // A null address only evens out the manipulators' counts of
            // chains: there is nothing to write.
            if (!area.bufaddr.buffer) return SQLU_BM_NOTHING_TO_WRITE;
            return takeBuffer(bm, area.bufaddr.buffer);
        case sqluKind::SQLU_FLUSH_BMS_MSG: return consistencyPoint(bm);
        case sqluKind::SQLU_END_OF_LOAD_MSG: bm->state = SQLU_BM_STATE_STOPPING; return SQLU_BM_NOTHING_TO_WRITE;
        case sqluKind::SQLU_TERMINATE_MSG:
            if (int32_t(area.ctl.reserved) == SQLU_TERM_REASON_STOP) bm->returnAll = 1;
            if (int32_t(area.ctl.reserved) == SQLU_TERM_REASON_ABORT) bm->state = SQLU_BM_STATE_STOPPING;
            return SQLU_BM_NOTHING_TO_WRITE;
        default:
            return stopWith(bm, "BM -- got unexpected message!", int32_t(area.head.kind), SQLU_QTOKEN_READ,
                            __LINE__);
        }
    }
}

extern "C" int sqlulBMMainLoop(sqlulBMCB* bm) {
    bm->state = SQLU_BM_STATE_RUNNING;
    int rc = 0;
    while (bm->state != SQLU_BM_STATE_STOPPING) {
        rc = getMoreData(bm);
        if (rc == SQLU_BM_NOTHING_TO_WRITE) {
            rc = 0;
            continue;
        }
        if (rc == 0) rc = processBuffer(bm);
        if (rc != 0) break;
    }
    // A stop by interrupt or terminate with no error of its own is no failure.
    const bool stopped = (rc == SQLU_RC_ABORTED || rc == SQLU_RC_STOPPED) && bm->ca.sqlcode == 0;
    if (rc != 0 && !stopped) fail(bm, rc);
    bm->state = SQLU_BM_STATE_STOPPING;
    return rc;
}
