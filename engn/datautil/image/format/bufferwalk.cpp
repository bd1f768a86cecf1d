// The buffer walk and the tail finder.
#include "bufferwalk.h"

#include <algorithm>
#include <cstring>

#include "sqlt.h"

namespace {

// The diagnostic-log place of the walk's dump.
constexpr uint32_t kComponent = 21, kFunction = 1110, kProbe = 10;

bool atUnitStart(const sqluBufferWalk& w) { return w.position % w.transferSize == 0; }

// After the last piece of an image's buffer come zeros up to its end (or
// to the used bytes): any other byte there is a damaged record, never the
// end of the buffer's data.
bool zerosToUnitEnd(const sqluBufferWalk& w) {
    const uint64_t end = std::min<uint64_t>(w.used, (uint64_t(w.position) / w.transferSize + 1) * w.transferSize);
    for (uint64_t i = w.position; i < end; ++i)
        if (w.data[i] != 0) return false;
    return true;
}

}  // namespace

void sqluWalkStart(sqluBufferWalk& walk, const uint8_t* data, uint32_t used, uint32_t bufferSize,
                   uint32_t transferSize, uint16_t levelWord) {
    walk.data = data;
    walk.used = used <= bufferSize ? used : bufferSize;
    walk.bufferSize = bufferSize;
    walk.transferSize = transferSize ? transferSize : bufferSize;
    walk.level = levelWord;
    walk.position = 0;
}

int sqluWalkNext(sqluBufferWalk& w, sqluWalkItem& item) {
    for (;;) {
        item = sqluWalkItem{};
        if (w.position > w.used || w.used - w.position < KVT_IMG_SLOT) return 0;  // the next buffer
        const uint8_t* at = w.data + w.position;
        const uint32_t room = w.used - w.position;
        item.offset = w.position;
        if (kvtImageEyecatcher(at, room, KVT_IMG_OBJECT_EYECATCHER)) {
            if (sqluGetObjectHeader(at, room, w.level, item.object) != 0) return KVT_IMG_DAMAGED;
            // The piece must lie within the used bytes before a byte of it is read.
            if (item.object.pieceLength > room - KVT_IMG_SLOT) return KVT_IMG_DAMAGED;
            item.kind = SQLU_WALK_PIECE;
            item.pieceData = at + KVT_IMG_SLOT;
            w.position += KVT_IMG_SLOT + item.object.pieceLength;
            return 0;
        }
        if (kvtImageEyecatcher(at, room, KVT_IMG_TAIL_EYECATCHER)) {
            if (sqluGetTail(at, room, item.mediaCount) != 0) return KVT_IMG_DAMAGED;
            item.kind = SQLU_WALK_TAIL;
            w.position += KVT_IMG_SLOT;
            return 0;
        }
        // Neither: every buffer of the image starts with a piece or the tail,
        // so at a buffer's start the image is damaged; after a piece the
        // rest of the image's buffer is zero and the walk goes on with the
        // next of the image's buffers within the reader's buffer.
        if (atUnitStart(w) || !zerosToUnitEnd(w)) {
            sqlt_logerr_dump(kComponent, kFunction, kProbe, "pBuffer", w.data, w.used, 1);
            return KVT_IMG_DAMAGED;
        }
        if (w.transferSize == w.bufferSize) return 0;
        w.position = (w.position / w.transferSize + 1) * w.transferSize;
    }
}

int sqluFindTail(const uint8_t* block, uint32_t length, uint32_t transferSize, uint8_t tail[KVT_IMG_TAIL],
                 uint32_t& cutLength) {
    cutLength = transferSize ? length / transferSize * transferSize : length;
    if (length == 0 || transferSize == 0) return 0;
    uint32_t at = (length - 1) / transferSize * transferSize;
    while (length - at >= KVT_IMG_SLOT && kvtImageEyecatcher(block + at, length - at, KVT_IMG_OBJECT_EYECATCHER)) {
        uint32_t piece = 0;
        kvtGet32(block + at, length - at, KVT_IMG_object_piece_length, &piece);
        if (piece > length - at - KVT_IMG_SLOT) return 0;
        at += KVT_IMG_SLOT + piece;
    }
    uint32_t count = 0;
    if (at >= length || sqluGetTail(block + at, length - at, count) != 0) return 0;
    std::memcpy(tail, block + at, KVT_IMG_TAIL);
    cutLength = length;
    return 1;
}
