// The restore half of the transfer buffers: taking and returning buffers,
// the walk to the next object header, the header and the decompression.
#include "restorebuffer.h"

#include <cstring>

#include "kvtnumbers.h"
#include "sqlubcompr.h"
#include "sqlubufman.h"
#include "sqluint.h"

namespace {

// Hands the restore one object at a time out of the buffers taken from the full queue.
// sqludGetNextObject finds a header through sqludFindNextHeader, copies it and leaves the object's
// bytes in r.data and r.dataLength, while a used-up buffer goes back to the empty queue. The
// shared state is the held buffer, the walk over it and r.positioned, which marks a header that is
// found but not yet consumed. A caller has to test r.notABuffer after a zero return, because then
// no object was delivered.
constexpr uint32_t kFnGetBuffer = 2331, kFnReturnBuffer = 2332, kFnFindHeader = 2333, kFnGetObject = 2334;
constexpr uint32_t kCompressedFlag = 0x10;

SQLUD_RESTORE_BUFMAN& rst(SQLU_BUFMAN_CB* bm) { return bm->rst; }

// Leaves r.kind and r.item alone, so a header already found by the walk survives the clearing.
void clearObject(SQLUD_RESTORE_BUFMAN& r) {
    r.header = sqluboh{};
    r.compressed = 0;
    r.data = nullptr;
    r.dataLength = 0;
}

// Needs bm->buffer to be set. With a size of 16384, an image transfer size of 4096 is kept as the
// step, while 6000 leaves a remainder and the step becomes 16384.
void startWalk(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = rst(bm);
    const uint32_t size = bm->buffer->size;
    // An image transfer size that does not divide the restore's buffers is
    // taken as the buffer size: the walk then never steps past a buffer.
    const uint32_t image = r.imageTransferSize && size % r.imageTransferSize == 0 ? r.imageTransferSize : size;
    sqluWalkStart(r.walk, bm->buffer->data, bm->buffer->used, size, image, r.level);
}

}  // namespace

int32_t sqludGetFullBuffer(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = rst(bm);
    r.notABuffer = 0;
    for (;;) {
        SQLU_BUF_ADDR_MSG record{};
        record.head.length = sizeof record;
        int32_t notABuffer = 0;
        const int rc = sqluReadBufAddr(&bm->fullQ, &record, 1, 20, &notABuffer, &bm->queueStats);
        if (rc == 0 && record.buffer) {
            bm->buffer = record.buffer;
            bm->buffer->taken = 1;
            startWalk(bm);
            return 0;
        }
        // A timeout, a wake-up without a buffer or an empty record are no errors as long as a
        // message waits on the listen queue. Without one, only the timeout tries again and the
        // others are reported as a failed read.
        const bool quiet = rc == SQLU_NOT_A_BUFFER || rc == int(SQLO_TIMED_OUT) || rc == 0;
        if (quiet && sqluQueueHasMsgs(&bm->listenQ)) {
            r.notABuffer = 1;
            return 0;
        }
        if (rc == int(SQLO_TIMED_OUT)) continue;
        return sqluSetErrName(kFnGetBuffer, 10, 20, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_READ);
    }
}

int32_t sqludReturnBuffer(SQLU_BUFMAN_CB* bm) {
    SQLU_XFER_BUFFER* buffer = bm->buffer;
    if (!buffer) return 0;
    // Reset before the write, since another thread may own the buffer as soon as it is queued.
    buffer->taken = 0;
    buffer->used = 0;
    SQLU_BUF_ADDR_MSG record{};
    record.head.length = sizeof record;
    record.head.kind = sqluKind::SQLU_BUFADDR_MSG;
    record.buffer = buffer;
    if (sqluWriteBufAddr(&bm->emptyQ, &record, &bm->queueStats) != 0) {
        // The buffer was not handed over, so it stays marked as taken and bm->buffer keeps
        // pointing to it.
        buffer->taken = 1;
        return sqluSetErrName(kFnReturnBuffer, 10, 20, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE);
    }
    bm->buffer = nullptr;
    return 0;
}

int32_t sqludFindNextHeader(SQLU_BUFMAN_CB* bm, uint8_t* kind) {
    SQLUD_RESTORE_BUFMAN& r = rst(bm);
    if (r.positioned) {  // the header found last is still the next one
        *kind = r.item.kind == SQLU_WALK_TAIL ? SQLUD_KIND_TAIL : r.item.object.type;
        return 0;
    }
    for (;;) {
        if (!bm->buffer) {
            if (const int32_t code = sqludGetFullBuffer(bm)) return code;
            // *kind is not written on this path.
            if (r.notABuffer) return 0;
        }
        if (sqluWalkNext(r.walk, r.item) != 0)
            return sqluSetErr(kFnFindHeader, 10, 20, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        if (r.item.kind == SQLU_WALK_NEXT_BUFFER) {
            // A successful return clears bm->buffer, which makes the next round fetch a new one
            // and restart the walk.
            if (const int32_t code = sqludReturnBuffer(bm)) return code;
            continue;
        }
        r.positioned = 1;
        *kind = r.item.kind == SQLU_WALK_TAIL ? SQLUD_KIND_TAIL : r.item.object.type;
        return 0;
    }
}

int32_t sqludSkipObject(SQLU_BUFMAN_CB* bm, uint8_t* kind) {
    clearObject(rst(bm));
    return sqludFindNextHeader(bm, kind);
}

int32_t sqludReadObjHeader(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = rst(bm);
    r.header = r.item.object;  // read by the image's level (older levels: no flags, extra or checksum)
    // The compression bit moves out of the flags into its own field: flags of 0x13 give compressed
    // 1 and flags 0x03.
    r.compressed = (r.header.flags & kCompressedFlag) != 0;
    r.header.flags = uint16_t(r.header.flags & ~kCompressedFlag);
    r.kind = r.header.type;
    return 0;
}

int32_t sqludGetNextObject(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = rst(bm);
    uint8_t kind = 0;
    if (const int32_t code = sqludFindNextHeader(bm, &kind)) return code;
    if (r.notABuffer) return 0;
    // Consumes the header, so the next search advances the walk instead of reporting this one
    // again.
    r.positioned = 0;
    if (kind == SQLUD_KIND_TAIL) {
        clearObject(r);
        r.kind = SQLUD_KIND_TAIL;
        return 0;
    }
    (void)sqludReadObjHeader(bm);
    if (!r.compressed) {
        // Nothing is copied here; use the data before the next call, which may give the buffer
        // back.
        r.data = r.item.pieceData;
        r.dataLength = r.header.pieceLength;
        return 0;
    }
    // The library's work buffer of one transfer size; a test may put a
    // decompressor of its own in the library's place.
    SQLU_COMPR_BM& c = bm->compr;
    uint32_t produced = 0, checksum = 0;
    // Stays -1 when there is neither a test decompressor nor an open library context, so a
    // compressed object then fails instead of exposing old work-buffer content.
    int rc = -1;
    if (r.decompress)
        rc = r.decompress(r.decompressContext, r.item.pieceData, r.header.pieceLength, c.work, c.workSize, &produced,
                          &checksum);
    else if (c.contextOpen)
        rc = sqlubDecompress(c.entry[SQLUB_COMPR_DECOMPRESS], c.handle,
                             reinterpret_cast<const char*>(r.item.pieceData), r.header.pieceLength,
                             reinterpret_cast<char*>(c.work), c.workSize, &produced, &checksum);
    if (rc != 0)
        return sqluSetErrTextULong(kFnGetObject, 10, 20, &bm->errorRecord, SQLUD_SQLCODE_DECOMPRESS, c.module.name,
                                   (unsigned long)(uint32_t)rc);
    // The length must match the header exactly, so 4096 bytes produced against an extraLength of
    // 4000 is damage. The checksum counts only when checksumFlag is set.
    if (produced != r.header.extraLength || produced > c.workSize || (c.checksumFlag && checksum != r.header.checkValue))
        return sqluSetErr(kFnGetObject, 30, 40, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
    // The work buffer is reused, so the next compressed object overwrites this data.
    r.data = c.work;
    r.dataLength = produced;
    return 0;
}
