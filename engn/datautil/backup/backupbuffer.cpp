// The backup half of sqlubbuf: a buffer manipulator's current transfer
// buffer, the slots of its object records and their headers. A buffer
// belongs to this thread between taking it from the empty-buffer queue and
// handing it on; only its address travels. A buffer handed on holds zeros
// wherever no record was written: a slot's header is written whole, a
// plain slot's data area is zeroed when it is placed (its reader may leave
// part of it), a compressed slot holds what the library produced, and the
// bytes behind the last record are zeroed when the buffer is handed on.
// Zeroing each buffer whole when it is taken would cost a pass over it
// that a compressed backup's records overwrite anyway.
#include <cstring>
#include <string>

#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqlubackup.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_BUFFERS;
constexpr uint32_t kSlot = KVT_IMG_SLOT;
constexpr uint32_t kEmptyOptions = 1;
constexpr const char* kReadToken = "2";
constexpr const char* kWriteToken = "3";
constexpr const char* kTooLargeReason = "5";

int32_t reported(SQLU_BUFMAN_CB* bm, int32_t code) {
    sqlubBufManReportError(bm, code);
    return code;
}

int32_t tooLarge(SQLU_BUFMAN_CB* bm, uint32_t probe) {
    return reported(bm, sqluSetErr2Text(kFn, probe, probe, &bm->errorRecord, SQLUB_OBJECT_TOO_LARGE, bm->object.name,
                                        kTooLargeReason));
}

void takeBuffer(SQLU_BUFMAN_CB* bm, SQLU_XFER_BUFFER* buffer) {
    bm->buffer = buffer;
    buffer->taken = 1;
    buffer->used = 0;
    buffer->flags = 0;
}

// The slot at data + used, of n data bytes.
void placeSlot(SQLU_BUFMAN_CB* bm, uint32_t n) {
    SQLU_XFER_BUFFER* b = bm->buffer;
    bm->slotHeader = b->data + b->used;
    bm->slotData = bm->slotHeader + kSlot;
    b->used += n + kSlot;
    if (!bm->compr.work) std::memset(bm->slotData, 0, n);
}

}  // namespace

int32_t sqlubPassBuffer(SQLU_BUFMAN_CB* bm) {
    SQLU_XFER_BUFFER* b = bm->buffer;
    if (!b || !b->taken) return 0;
    if (b->used) std::memset(b->data + b->used, 0, b->size - b->used);
    b->taken = 0;
    SQLU_BUF_ADDR_MSG msg{};
    msg.head = {sizeof msg, sqluKind::SQLU_BUFADDR_MSG, 0, bm->eduId};
    msg.buffer = b;
    // A buffer that holds nothing goes back for another record, never to the media.
    SQLO_QUE_DESC* queue = b->used ? &bm->fullQ : &bm->emptyQ;
    if (sqluWriteBufAddr(queue, &msg, &bm->queueStats) != 0) {
        b->taken = 1;
        return reported(bm, sqluSetErrName(kFn, 10, 10, &bm->errorRecord, SQLU_SQLCODE_QUEUE, kWriteToken));
    }
    bm->buffer = nullptr;
    bm->slotHeader = bm->slotData = nullptr;
    return 0;
}

int32_t sqlubNextBuffer(SQLU_BUFMAN_CB* bm) {
    if (int32_t rc = sqlubPassBuffer(bm)) return rc;
    for (;;) {
        SQLU_BUF_ADDR_MSG msg{};
        msg.head.length = sizeof msg;
        int32_t notABuffer = 0;
        const int rc = sqluReadBufAddr(&bm->emptyQ, &msg, kEmptyOptions, int32_t(SQLUB_EMPTY_QUEUE_TIMEOUT),
                                       &notABuffer, &bm->queueStats);
        if (rc == 0 && msg.buffer) {
            takeBuffer(bm, msg.buffer);
            return 0;
        }
        const bool waiting = rc == SQLU_NOT_A_BUFFER || rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT;
        if (waiting && sqluQueueHasMsgs(&bm->listenQ)) {
            // The agent has something to say: the main loop reads it.
            bm->state = SQLU_BM_STATE_LISTEN;
            return rc;
        }
        if (rc == SQLO_TIMED_OUT || rc == SQLO_QUEUE_EMPTY) continue;
        return reported(bm, sqluSetErrName(kFn, 20, 20, &bm->errorRecord, SQLU_SQLCODE_QUEUE, kReadToken));
    }
}

uint32_t sqlubRoomLeft(const SQLU_BUFMAN_CB* bm) {
    const SQLU_XFER_BUFFER* b = bm->buffer;
    if (!b || b->size - b->used <= kSlot) return 0;
    return b->size - b->used - kSlot;
}

bool sqlubBufferEmpty(const SQLU_BUFMAN_CB* bm) { return !bm->buffer || bm->buffer->used == 0; }

int32_t sqlubReserveBytes(SQLU_BUFMAN_CB* bm, uint32_t n) {
    if (!bm->buffer)
        if (int32_t rc = sqlubNextBuffer(bm)) return rc;
    if (uint64_t(n) + kSlot > bm->buffer->size) return tooLarge(bm, 30);
    if (uint64_t(bm->buffer->used) + n + kSlot > bm->buffer->size)
        if (int32_t rc = sqlubNextBuffer(bm)) return rc;
    placeSlot(bm, n);
    return 0;
}

int32_t sqlubReserveSlot(SQLU_BUFMAN_CB* bm, int64_t* size, uint8_t** data, uint32_t minimum) {
    if (bm->compr.work) {
        // Compressed: the reader fills the work area; buffer room comes later.
        *size = bm->compr.workSize;
        *data = bm->compr.work;
        return 0;
    }
    if (*size < 0) {
        if (!bm->buffer || sqlubRoomLeft(bm) < minimum)
            if (int32_t rc = sqlubNextBuffer(bm)) return rc;
        *size = sqlubRoomLeft(bm);
    }
    if (int32_t rc = sqlubReserveBytes(bm, uint32_t(*size))) return rc;
    *data = bm->slotData;
    return 0;
}

int32_t sqlubReserveRest(SQLU_BUFMAN_CB* bm) {
    if (!bm->buffer || bm->buffer->size - bm->buffer->used < kSlot) return sqlubReserveBytes(bm, 0);
    const uint32_t room = sqlubRoomLeft(bm);
    SQLU_XFER_BUFFER* b = bm->buffer;
    bm->slotHeader = b->data + b->used;
    bm->slotData = bm->slotHeader + kSlot;
    b->used += room + kSlot;
    return 0;
}

int32_t sqlubResizeSlot(SQLU_BUFMAN_CB* bm, uint32_t n) {
    if (!bm->buffer || !bm->slotHeader) return sqlubReserveBytes(bm, n);
    const uint64_t start = uint64_t(bm->slotHeader - bm->buffer->data);
    if (uint64_t(n) + kSlot > bm->buffer->size || start + n + kSlot > bm->buffer->size) return tooLarge(bm, 40);
    bm->buffer->used = uint32_t(start + n + kSlot);
    return 0;
}

void sqlubDropSlot(SQLU_BUFMAN_CB* bm) {
    if (!bm->slotHeader || !bm->buffer) return;
    bm->buffer->used = uint32_t(bm->slotHeader - bm->buffer->data);
    bm->slotHeader = bm->slotData = nullptr;
}

void sqlubWriteObjectHeader(SQLU_BUFMAN_CB* bm, uint32_t length, uint32_t start) {
    sqluboh& o = bm->object;
    o.headerLength = KVT_IMG_OBJECT_HEADER;
    o.pieceLength = length;
    o.position = start;
    const bool compressed = (o.flags & SQLUB_COMPRESSED_FLAG) != 0;
    o.checkValue = compressed && bm->compr.checksumSlot ? *bm->compr.checksumSlot : 0;
    sqluPutObjectHeader(o, bm->slotHeader);
    o.flags &= uint16_t(~SQLUB_COMPRESSED_FLAG);
    o.extraLength = 0;
    o.checkValue = 0;
}

int32_t sqlubFinishPiece(SQLU_BUFMAN_CB* bm, const uint8_t* data, uint32_t length, uint32_t start, uint32_t unit,
                         uint32_t pageSize) {
    if (bm->compr.work) return sqlubCompressPiece(bm, data, length, start, unit, pageSize);
    if (int32_t rc = sqlubResizeSlot(bm, length)) return rc;
    sqlubWriteObjectHeader(bm, length, start);
    bm->slotData = nullptr;
    return 0;
}

int32_t sqlubNewBufferFor(SQLU_BUFMAN_CB* bm, uint32_t size) {
    if (sqlubBufferEmpty(bm) && bm->buffer)
        return reported(bm, sqluSetErr2ULong(kFn, 50, 50, &bm->errorRecord, SQLUB_BUFFER_TOO_SMALL,
                                             bm->buffer->size / 4096u, size));
    return sqlubNextBuffer(bm);
}

uint32_t sqlubPageExponent(uint32_t pageSize) {
    if (pageSize == 0 || (pageSize & (pageSize - 1)) != 0) return 0;
    return uint32_t(__builtin_ctz(pageSize));
}
