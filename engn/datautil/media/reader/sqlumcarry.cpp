// The chunk carry-over of a socket stream: every media buffer handed on
// holds the data of one chunk only. A chunk is an 8-byte header (tag word,
// length word) and that many bytes; what a read brings beyond the current
// chunk waits in the controller's carry area for the next call.
#include <cstring>

#include "sqlumciblkh.h"
#include "sqlumedia.h"
#include "sqluint.h"

namespace {

void takeHeader(sqlumChunkCarry& c, const uint8_t* header) {
    uint32_t words[2];
    std::memcpy(words, header, sizeof words);
    c.tag = words[0];
    c.remaining = words[1];
    c.inChunk = 1;
}

// Headers at the start of the buffer's data, as long as no chunk is current
// (an empty chunk is passed over).
void takeHeaders(sqlumChunkCarry& c, SQLU_XFER_BUFFER* buffer) {
    while (!c.inChunk && buffer->used >= SQLUM_CHUNK_HEADER) {
        takeHeader(c, buffer->data);
        buffer->data += SQLUM_CHUNK_HEADER;
        buffer->used -= SQLUM_CHUNK_HEADER;
        if (c.remaining == 0) c.inChunk = 0;
    }
}

// The bytes beyond the current chunk go to the carry area.
void carryExcess(sqlumChunkCarry& c, SQLU_XFER_BUFFER* buffer) {
    const uint32_t excess = buffer->used - c.remaining;
    c.area.assign(buffer->data + c.remaining, buffer->data + buffer->used);
    c.length = excess;
    c.pending = 1;
    buffer->used = c.remaining;
    c.remaining = 0;
    c.inChunk = 0;
}

// At the end of the data the carried chunks follow the last buffer's data
// at once, header by header, instead of being lost.
void appendCarried(sqlumChunkCarry& c, SQLU_XFER_BUFFER* buffer, uint32_t room) {
    uint32_t at = 0;
    while (c.length - at >= SQLUM_CHUNK_HEADER) {
        takeHeader(c, c.area.data() + at);
        at += SQLUM_CHUNK_HEADER;
        uint32_t n = std::min(c.remaining, c.length - at);
        n = std::min(n, room > buffer->used ? room - buffer->used : 0u);
        std::memcpy(buffer->data + buffer->used, c.area.data() + at, n);
        buffer->used += n;
        at += n;
        c.remaining -= n;
        if (n == 0 && c.remaining) break;
        if (c.remaining == 0) c.inChunk = 0;
    }
    c.area.clear();
    c.length = 0;
    c.pending = 0;
}

// One read of the device behind the buffer's data: the bytes it gave. A
// socket device may move the data back itself when nothing was in front.
int32_t readBehind(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, uint8_t* limit, uint32_t* got) {
    uint8_t* const at = buffer->data + buffer->used;
    uint8_t* const before = buffer->data;
    *got = limit > at ? uint32_t(limit - at) : 0;
    if (*got == 0) return 0;
    const int32_t rc = sqlumMediaController(b, at, got);
    buffer->used = buffer->data != before ? *got : uint32_t(at - buffer->data) + *got;
    return rc;
}

}  // namespace

extern "C" int sqlumCarryPartialRecord(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, uint32_t* length) {
    sqlumChunkCarry& c = b->carry;
    uint8_t* const limit = buffer->data + *length;
    *length = 0;
    buffer->used = 0;
    bool read = true;
    // 1. The carried bytes go in front of the data (the buffer has room
    // there); a chunk they cover whole is delivered without a read.
    if (c.pending) {
        const uint8_t* carried = c.area.data();
        uint32_t n = c.length;
        if (!c.inChunk && n >= SQLUM_CHUNK_HEADER) {
            takeHeader(c, carried);
            carried += SQLUM_CHUNK_HEADER;
            n -= SQLUM_CHUNK_HEADER;
        }
        buffer->data -= n;
        std::memmove(buffer->data, carried, n);
        buffer->used = n;
        c.area.clear();
        c.length = 0;
        c.pending = 0;
        takeHeaders(c, buffer);
        read = !c.inChunk || buffer->used < c.remaining;
    }
    // 2-3. Read on behind them, again while a header is still incomplete.
    int32_t rc = 0;
    while (read) {
        uint32_t n = 0;
        rc = readBehind(b, buffer, limit, &n);
        *length += n;
        takeHeaders(c, buffer);
        read = rc == 0 && n > 0 && !c.inChunk;
    }
    if (!c.inChunk) {
        // A header cut by the end of what came: kept for the next call, or,
        // at the end of the data, no chunk at all.
        if (rc == 0 && buffer->used > 0) {
            c.area.assign(buffer->data, buffer->data + buffer->used);
            c.length = buffer->used;
            c.pending = 1;
        }
        buffer->used = 0;
        return rc;
    }
    // 4. Beyond the chunk: carried, or at the end of the data appended.
    if (buffer->used > c.remaining) {
        carryExcess(c, buffer);
        if (rc != 0) appendCarried(c, buffer, uint32_t(limit - buffer->data));
        return rc;
    }
    // 5. The chunk goes on in the next buffer.
    c.remaining -= buffer->used;
    if (c.remaining == 0) c.inChunk = 0;
    return rc;
}
