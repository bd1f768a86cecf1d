// What the LOB writer sends on the data channel: records of an 8-byte
// header {u32 kind, u32 length} and their bytes — kind 2 whole transfer
// rows, kind 4 a buffer's bytes as they stand.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "sqluint.h"
#include "sqlulxldrow.h"
#include "sqlulxmpp.h"

using namespace sqlulxrow;

namespace {

// Cuts a stream of buffers, whose ends may fall inside a row, into records of whole transfer rows.
// A row's length is checked first, then its LOB values are converted in place, the LOB file is
// synced, and only then does the row go out. What must last between calls sits in the writer: the
// carried part of a cut row and the mark for unsynced LOB bytes. Other entry points convert
// without sending, pass a buffer on raw, or frame a finished record.
const char* const kModule = "sqlulxldmppSend";

int report(const char* text, int32_t code, int32_t line, intptr_t value = 0) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

int writeAll(sqluCMediaListIO* medium, const void* data, uint32_t n) {
    uint32_t written = 0;
    int rc = medium->iSendBuffer(data, n, &written);
    // A send that returns 0 may still have taken fewer bytes, so the count is compared and a
    // difference becomes an error of its own.
    if (rc == 0 && written != n) {
        char text[80];
        snprintf(text, sizeof text, "Short write: %u of %u bytes", written, n);
        rc = report(text, SQLU_XMPP_RC_SHORT_WRITE, __LINE__);
    }
    return rc ? report("Failed to send on the data channel", rc, __LINE__, intptr_t(n)) : 0;
}

int sendRecord(sqluCMediaListIO* medium, uint32_t kind, const uint8_t* data, uint32_t n) {
    uint8_t header[SQLU_XMPP_RECORD_HEADER];
    put32(header, kind);
    put32(header + 4, n);
    if (int rc = writeAll(medium, header, sizeof header)) return rc;
    return n ? writeAll(medium, data, n) : 0;
}

// The length of the transfer row at `p` from its header, checked.
int rowLength(const sqlulxldmppLobWriter* w, const uint8_t* p, uint32_t* length) {
    const uint16_t status = get16(p);
    // A rejected row is a bare header whose length field is not read. The lower bound also keeps
    // the callers' loops moving: a length of 0 would never advance them.
    const uint32_t n = (status & SQLU_XROW_REJECTED) ? SQLU_XROW_HEADER : get32(p + 2);
    if (!(status & (SQLU_XROW_FORMATTED | SQLU_XROW_REJECTED)) || n < SQLU_XROW_HEADER || n > w->shape.maxRowLength)
        return report("Transfer row of another form", SQLU_XMPP_RC_BAD_ROW, __LINE__, intptr_t(n));
    *length = n;
    return 0;
}

// The row is changed in place and must keep its length, because callers step over it and send it
// by the length read beforehand.
int convert(sqlulxldmppLobWriter* w, uint8_t* row, uint32_t length) {
    bool last = false;
    return sqlulxldmppWriteLobs(w, row, length, &last);
}

// LOB bytes reach the disk before any row that names them leaves.
int syncLobFile(sqlulxldmppLobWriter* w) {
    if (w->file < 0 || !w->unsynced) return 0;
    if (int rc = sqlofsync(w->file)) return report("Failed to sync the LOB file", rc, __LINE__);
    // Cleared only after a successful sync, so a failed one is tried again by the next call.
    w->unsynced = false;
    return 0;
}

// Completes the carried row from the buffer's front: *p moves past what it took.
int completeCarry(sqlulxldmppLobWriter* w, uint8_t** p, uint8_t* end, sqluCMediaListIO* medium) {
    auto takeUpTo = [&](uint32_t want) {
        const uint32_t n = std::min<uint32_t>(want - w->carried, uint32_t(end - *p));
        memcpy(w->carry + w->carried, *p, n);
        w->carried += n;
        *p += n;
    };
    if (w->carried < SQLU_XROW_HEADER) takeUpTo(SQLU_XROW_HEADER);
    // Returning 0 with carried still above 0 means the buffer is used up and the row is still
    // incomplete; the caller tells the cases apart by carried.
    if (w->carried < SQLU_XROW_HEADER) return 0;
    uint32_t length = 0;
    if (int rc = rowLength(w, w->carry, &length)) return rc;
    takeUpTo(length);
    if (w->carried < length) return 0;
    w->carried = 0;
    if (int rc = convert(w, w->carry, length)) return rc;
    if (int rc = syncLobFile(w)) return rc;
    return sendRecord(medium, SQLU_XMPP_RECORD_ROWS, w->carry, length);
}

void clearTag(sqlusDataBuffer* buffer) {
    for (int word = 1; word < SQLUS_TAG_WORDS; ++word) buffer->tag[word] = 0;
}

}  // namespace

int sqlulxldmppSendLobBuffer(sqlulxldmppLobWriter* w, sqlusDataBuffer* buffer, sqluCMediaListIO* medium) {
    uint8_t* p = buffer->memory + buffer->start;
    uint8_t* end = buffer->memory + buffer->end;
    if (w->carried)
        if (int rc = completeCarry(w, &p, end, medium)) return rc;
    uint8_t* rows = p;
    while (!w->carried && end - p >= SQLU_XROW_HEADER) {
        uint32_t length = 0;
        if (int rc = rowLength(w, p, &length)) return rc;
        if (uint32_t(end - p) < length) break;
        if (int rc = convert(w, p, length)) return rc;
        p += length;
    }
    // One sync covers the whole run of rows converted above, and it must come before their record
    // is sent.
    if (int rc = syncLobFile(w)) return rc;
    if (p > rows)
        if (int rc = sendRecord(medium, SQLU_XMPP_RECORD_ROWS, rows, uint32_t(p - rows))) return rc;
    // The partial row at the end leads the next buffer, in the room before
    // its data, or in the carry buffer when it is longer than that room.
    const uint32_t partial = uint32_t(end - p);
    const uint32_t front = buffer->size + SQLUS_TAG_SIZE;
    buffer->reset();
    clearTag(buffer);
    // With a size of 64 and a row of 150 bytes, a first part of 40 moves to the front. If the next
    // fill adds 64, the part is 104, too long for the front, and goes to the carry buffer; the
    // following call takes the missing 46 from its buffer. The move may overlap, hence memmove.
    if (partial > 0 && partial <= buffer->size) {
        memmove(buffer->memory + front - partial, p, partial);
        buffer->start = front - partial;
    } else if (partial > 0) {
        memcpy(w->carry, p, partial);
        w->carried = partial;
    }
    return w->list ? sqlulxldLobSendList(w->list) : 0;
}

// Takes whole rows only: with no carry here, a row cut by the end is an error. Rows before it have
// already been converted by then.
int sqlulxldmppConvertBuffer(sqlulxldmppLobWriter* w, uint8_t* rows, uint32_t n) {
    for (uint8_t *p = rows, *end = rows + n; p < end;) {
        uint32_t length = 0;
        if (end - p < SQLU_XROW_HEADER) return report("Row header cut by the buffer", SQLU_XMPP_RC_BAD_ROW, __LINE__);
        if (int rc = rowLength(w, p, &length)) return rc;
        if (uint32_t(end - p) < length) return report("Row cut by the buffer", SQLU_XMPP_RC_BAD_ROW, __LINE__);
        if (int rc = convert(w, p, length)) return rc;
        p += length;
    }
    return syncLobFile(w);
}

int sqlulxldmppSendBuffer(sqlulxldmppLobWriter* w, sqlusDataBuffer* buffer, sqluCMediaListIO* medium) {
    const uint32_t n = buffer->length();
    int rc = 0;
    if (w->memory) {
        // Comparing with the room left avoids a sum that could wrap. With room 100 and 90 used, 20
        // bytes exceed the 10 left and nothing is copied.
        if (n > w->memoryRoom - w->memoryUsed) {
            rc = report("Memory area full", SQLU_XMPP_RC_NO_MEMORY, __LINE__, intptr_t(n));
        } else {
            memcpy(w->memory + w->memoryUsed, buffer->data(), n);
            w->memoryUsed += n;
        }
    } else {
        rc = sendRecord(medium, SQLU_XMPP_RECORD_RAW, buffer->data(), n);
    }
    buffer->reset();
    return rc;
}

int sqlulxldmppSendRecord(sqlulxldmppLobWriter*, const uint8_t* record, uint32_t length, sqluCMediaListIO* medium) {
    return sendRecord(medium, SQLU_XMPP_RECORD_ROWS, record, length);
}
