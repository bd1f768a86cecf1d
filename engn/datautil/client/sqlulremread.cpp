// The media reader's side of a client's stream: the two queues through
// which the one data buffer goes back and forth, the wait for a full
// buffer, exact reads across buffers, and the files of the stream (file
// flags, segments of a length, segment flags). Nothing is read as data
// that the stream does not define: undefined flags end the read with -3012.
#include <cstring>

#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlulremcb.h"

using namespace sqlulrem;

namespace {

constexpr int32_t kInterrupted = -3005;
// Bounds each wait, so that sqlulRemReadQueue gets back to its interrupt check even when no
// message comes.
constexpr int32_t kWaitSeconds = 3;

int broken(const char* what, intptr_t value, int line) {
    sqluReportErrToDiag(what, SQLU_SQLCODE_REMOTE_BROKEN, value, line, kModule);
    return SQLU_SQLCODE_REMOTE_BROKEN;
}

// The 2-byte flags behind a segment: 0 another segment, 8 the end of the
// file, 4 the client failed.
int segmentFlags(SQLU_REMLD_CB* cb) {
    uint8_t raw[2];
    if (int rc = sqlulRemReadBytes(cb, sizeof raw, raw); rc != 0) return rc;
    const uint16_t flags = sqlulRemGetShort(cb, raw);
    if (flags == 0) return 0;
    // A non-zero code like the failures, so it stops the loop in sqlulRemGetData; the bytes
    // already copied stay valid.
    if (flags == kSegmentEnd) return SQLO_END_OF_FILE;
    if (flags == kSegmentFailed) return SQLO_REMOTE_FAILED;
    return broken("undefined segment flags", flags, __LINE__);
}

// Reads the flags as soon as the segment is used up, so a file's end comes with its last bytes.
// With 10 bytes left, a want of 4 leaves 6 and returns 0; a want of 10 then copies 6 and returns
// what the flags say.
int copySegment(SQLU_REMLD_CB* cb, uint32_t want, uint8_t* to, uint32_t* copied) {
    const uint32_t n = cb->segmentLeft < want ? cb->segmentLeft : want;
    if (int rc = sqlulRemReadBytes(cb, n, to); rc != 0) return rc;
    cb->segmentLeft -= n;
    *copied += n;
    return cb->segmentLeft == 0 ? segmentFlags(cb) : 0;
}

}  // namespace

// Each opened flag is set right after its own open, so sqlulRemCloseQueue closes just what was
// opened if a later step fails. The buffers go out last because that needs the writer.
extern "C" int sqlulRemOpenQueue(SQLU_REMLD_CB* cb) {
    if (cb->partitioned) cb->agent = kvtAgentOfThread();
    int rc = sqloOpenQue(0, &cb->fullQueueReader, cb->fullQueueName, SQLO_QUE_OPEN_READ);
    if (rc != 0 && rc != SQLO_QUEUE_OPEN) {
        sqluReportErrToDiag("open full-buffer queue", rc, 0, __LINE__, kModule);
        return rc;
    }
    cb->readerOpened = 1;
    rc = sqloOpenQue(0, &cb->emptyQueueWriter, cb->emptyQueueName, SQLO_QUE_OPEN_WRITE);
    if (rc != 0 && rc != SQLO_QUEUE_OPEN) {
        sqluReportErrToDiag("open empty-buffer queue", rc, 0, __LINE__, kModule);
        return rc;
    }
    cb->writerOpened = 1;
    // With a cliState, one sqlulRemGetData call starts at most one new segment and may return 0
    // with fewer bytes than asked.
    cb->readAcrossSegments = cb->cliState == nullptr;
    for (uint32_t i = 0; cb->buffers && i < cb->bufferCount; ++i)
        if ((rc = sqlulRemReturnBuffer(cb, cb->buffers[i])) != 0) return rc;
    return 0;
}

extern "C" int sqlulRemCloseQueue(SQLU_REMLD_CB* cb) {
    if (!cb) return 0;
    if (cb->readerOpened) (void)sqlocque(&cb->fullQueueReader);
    if (cb->writerOpened) (void)sqlocque(&cb->emptyQueueWriter);
    cb->readerOpened = cb->writerOpened = 0;
    return 0;
}

// Builds on the last kept message, so fields not set here keep their received values. The buffer
// must not be read afterwards: the other side may refill it.
extern "C" int sqlulRemReturnBuffer(SQLU_REMLD_CB* cb, void* buffer) {
    BufAddrMsg m = msgOf(cb->receiveMessage);
    m.length = sizeof(BufAddrMsg) - sizeof(uint32_t);
    m.kind = kBufAddrKind;
    m.buffer = buffer;
    keepMsg(cb->receiveMessage, m);
    const int rc = sqlowque(&cb->emptyQueueWriter, &m, kPriority);
    if (rc != 0) sqluReportErrToDiag("return buffer", rc, 0, __LINE__, kModule);
    return rc;
}

// The caller must first give back currentBuffer, as sqlulRemReadBytes does; this only overwrites
// the pointer.
extern "C" int sqlulRemReadQueue(SQLU_REMLD_CB* cb) {
    BufAddrMsg m = msgOf(cb->receiveMessage);
    for (;;) {
        if (sqlulRemInterrupted(cb)) {
            sqluReportErrToDiag("interrupted while waiting for full buffer", kInterrupted, 0, __LINE__, kModule);
            return kInterrupted;
        }
        m.length = sizeof(BufAddrMsg);  // the area's capacity
        const int rc = sqlorque2(&cb->fullQueueReader, &m, 0, kWaitSeconds);
        if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) continue;
        if (rc != 0) {
            sqluReportErrToDiag("read full-buffer queue", rc, 0, __LINE__, kModule);
            return rc;
        }
        keepMsg(cb->receiveMessage, m);
        if (m.kind != kBufAddrKind) return broken("unexpected message!", m.kind, __LINE__);
        if (m.buffer == nullptr) return broken("received NULL for buffer", 0, __LINE__);
        void* b = m.buffer;
        // A count above the capacity would let reads run past the buffer. A count of 0 passes;
        // sqlulRemReadBytes then returns the buffer and waits for the next.
        if (word(b, 0) != kEyeCatcher || countOf(b) > capacityOf(b))
            return broken("not a filled data buffer", int32_t(countOf(b)), __LINE__);
        cb->currentBuffer = b;
        cb->readCursor = dataOf(b);
        cb->bufferLeft = int32_t(countOf(b));
        return 0;
    }
}

// An item may straddle buffers: 4 bytes with 1 left take that 1, return the buffer, wait for the
// next and take 3. After a failure the destination may be partly written.
extern "C" int sqlulRemReadBytes(SQLU_REMLD_CB* cb, uint32_t n, void* destination) {
    auto* to = static_cast<uint8_t*>(destination);
    while (n > 0) {
        if (cb->bufferLeft <= 0) {
            if (cb->currentBuffer) {
                void* b = cb->currentBuffer;
                // Cleared before the send, so a later call does not return the same buffer twice.
                cb->currentBuffer = nullptr;
                if (int rc = sqlulRemReturnBuffer(cb, b); rc != 0) return rc;
            }
            if (int rc = sqlulRemReadQueue(cb); rc != 0) return rc;
            continue;
        }
        const uint32_t take = uint32_t(cb->bufferLeft) < n ? uint32_t(cb->bufferLeft) : n;
        std::memcpy(to, cb->readCursor, take);
        to += take;
        cb->readCursor += take;
        cb->bufferLeft -= int32_t(take);
        n -= take;
    }
    return 0;
}

extern "C" int sqlulRemNextFile(SQLU_REMLD_CB* cb) {
    // The agent names the current file in its reply: the index is shared.
    __atomic_add_fetch(&cb->fileIndex, 1, __ATOMIC_RELAXED);
    // The previous file must have been read up to its end flags: this resets the count but skips
    // no bytes, so unread data would be taken for file flags.
    cb->segmentLeft = 0;
    uint8_t raw[2];
    if (int rc = sqlulRemReadBytes(cb, sizeof raw, raw); rc != 0) return rc;
    const uint16_t flags = sqlulRemGetShort(cb, raw);
    if (flags == kFileOpened) return 0;
    if (flags == kFileMissing) return SQLO_NOT_FOUND;
    if (flags == 0) return SQLO_REMOTE_FAILED;
    return broken("undefined file flags", flags, __LINE__);
}

// Serves the rest of the current segment first, then new ones. With n = 100 and segments of 60 and
// 80 bytes, reading across segments copies 60 and 40 and leaves 40 for the next call; otherwise
// the call returns after the first 60. *copied also counts when the return is non-zero, as at the
// end of the file.
extern "C" int sqlulRemGetData(SQLU_REMLD_CB* cb, uint32_t n, void* destination, uint32_t* copied) {
    auto* to = static_cast<uint8_t*>(destination);
    *copied = 0;
    int rc = 0;
    if (cb->segmentLeft > 0) {
        rc = copySegment(cb, n, to, copied);
        if (rc != 0) return rc;
    }
    bool oneRead = false;
    while (rc == 0 && *copied < n && cb->segmentLeft == 0 && (cb->readAcrossSegments || !oneRead)) {
        uint8_t raw[4];
        if ((rc = sqlulRemReadBytes(cb, sizeof raw, raw)) != 0) break;
        cb->segmentLeft = sqlulRemGetLong(cb, raw);
        oneRead = true;
        // An empty segment still has flags behind it. If another segment follows and reading
        // across is off, the call returns 0 with nothing new copied, which is not the end of the
        // file.
        if (cb->segmentLeft == 0) {
            rc = segmentFlags(cb);
            continue;
        }
        rc = copySegment(cb, n - *copied, to + *copied, copied);
    }
    return rc;
}
