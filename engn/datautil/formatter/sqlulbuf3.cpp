// Record-list buffers: the 64 KB transfer buffers in which a formatter
// builds its rows, one record behind the other, and which the placing
// thread gives back to the formatter's return queue once the rows are on
// their pages. A formatter takes room for each record here, gets buffers
// from its return queue or allocates at most five of its own, labels each
// list with the sequence id that keeps the input order, and splits a list
// that reaches the load's watermark.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqluDelState.h"
#include "sqlulxrd.h"
#include "sqlulfrm.h"

namespace {

constexpr const char* kModule = "sqlulbuf3.C";
constexpr const char* kProbe = "SQLULBUF3";
constexpr uint32_t kTraceRecList = (uint32_t(SQLU_COMPONENT) << 16) | 1301;

// The trace switch is tested before any formatting, so a call costs almost nothing while tracing
// is off. The two numbers mean whatever the caller's text says, such as the watermark and the
// buffers in the list.
void trace(const char* text, int64_t a, int64_t b) {
    if (!SQLT_WANTS_DATA(SQLU_COMPONENT)) return;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%s %" PRId64 " %" PRId64, text, a, b);
    sqltData(kTraceRecList, __LINE__, size_t(n), line);
}

void queueError(sqlucacb* c, sqlulFRMCB* frm, const char* token) {
    const char* t[1] = {token};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, kProbe, &frm->ca, 1);
}

// A fresh block entered in the registry; null when either fails.
SQLU_TBUF* allocateOwn(sqlucacb* c) {
    void* block = nullptr;
    // Both a failed call and a null block count as no memory. The caller does not treat this as an
    // error yet, because a buffer may still come back on the return queue.
    if (sqlogmblk(c->tbufPool, sqlulTbufBlockSize(SQLU_TBUF_RECLIST_SIZE), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return nullptr;
    SQLU_TBUF* buf = static_cast<SQLU_TBUF*>(block);
    buf->eyeCatcher = SQLU_TBUF_EYECATCHER;
    // An unregistered buffer must not come into use, so a block whose registration fails is freed
    // here, before anyone else holds its address.
    if (sqlulRegisterTbuf(c, buf, SQLU_TBUF_REG_OTHER) != 0) {
        (void)sqlofmblkEx(block);
        return nullptr;
    }
    return buf;
}

// The header of a record-list buffer as the formatter starts filling it.
void initBuffer(SQLU_TBUF* buf, int32_t formatter) {
    // The clearing is done in two pieces so that the bytes from writeFlagLatch up to sequence stay
    // as they are. A buffer from the return queue keeps its latch across reuse; one memset over
    // the whole header would wipe it. A new member that must be zero at each reuse has to lie
    // outside that gap.
    std::memset(buf, 0, offsetof(SQLU_TBUF, writeFlagLatch));
    std::memset(reinterpret_cast<uint8_t*>(buf) + offsetof(SQLU_TBUF, sequence), 0,
                sizeof(SQLU_TBUF) - offsetof(SQLU_TBUF, sequence));
    buf->eyeCatcher = SQLU_TBUF_EYECATCHER;
    buf->bufferSize = SQLU_TBUF_RECLIST_SIZE;
    buf->state = SQLU_TBUF_HELD;
    // One viewer means that a single sqlulRecListReleaseOne gives the buffer back.
    buf->numViewers = 1;
    buf->sequence = SQLU_TBUF_SEQ_PLAIN;
    buf->eduId = int16_t(formatter);
    // -1 means no sequence id. It stays that way with a single formatter, where sqlulRecListSeqId
    // supplies none.
    buf->recordSeqId = -1;
    buf->bufClass = SQLU_TBUF_CLASS_LIST_END;
    buf->bmIndex = -1;
    buf->ptrBuffer = sqlulTbufPlainData(buf);
}

// The answer of a message on the return queue: 0 with a buffer, or the end.
int takeMessage(sqlucacb* c, sqlulFRMCB* frm, const SQLU_MSG_AREA& a, SQLU_TBUF** out) {
    // A buffer message counts only with a non-null address and a matching eye catcher. Otherwise
    // it falls through both tests and ends as an unexpected message.
    if (a.head.kind == sqluKind::SQLU_BUFADDR_MSG && a.bufaddr.buffer &&
        a.bufaddr.buffer->eyeCatcher == SQLU_TBUF_EYECATCHER) {
        *out = a.bufaddr.buffer;
        return 0;
    }
    if (a.head.kind == sqluKind::SQLU_TERMINATE_MSG) {
        if (int32_t(a.ctl.reserved) != SQLU_TERM_REASON_STOP) return SQLU_RC_ABORTED;
        // Only the step from 1 to 2 is made; any other state is left alone. The outcome is
        // ignored, so it does not matter which of several formatters gets here first.
        int32_t one = 1;
        (void)__atomic_compare_exchange_n(&c->pLoadACB->cpState, &one, 2, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
        return SQLU_RC_STOPPED;
    }
    // The formatter is left without a buffer: it ends.
    sqluReportErrToDiag("Unexpected msg on rec list q", SQLU_SQLCODE_QUEUE, intptr_t(a.head.kind), __LINE__, kModule);
    queueError(c, frm, SQLU_QTOKEN_UNEXPECTED);
    return SQLU_SQLCODE_QUEUE;
}

// The sum is done in signed 64 bits, so an overfull buffer gives a negative remainder and fails
// the test instead of wrapping to a huge one. A remainder exactly equal to the entry still fits.
bool fits(const SQLU_TBUF* buf, uint32_t length) {
    return int64_t(buf->bufferSize) - buf->usedSize >= int64_t(SQLU_RECLIST_ENTRY(length));
}

}  // namespace

extern "C" uint8_t* sqlulRecRow(SQLU_RECLIST_REC* rec) { return reinterpret_cast<uint8_t*>(rec) + SQLU_RECLIST_ROW_AT; }

// This is the upper bound that sqlulRecListGetSlot reserves, since a slot is handed out before the
// row in it is built.
extern "C" uint32_t sqlulMaxRecordLength(const sqlucacb* c) {
    return c->tableTCB->maxRecordLength + SQLD_ROW_HEADER_SIZE + 4;
}

extern "C" int sqlulRecListHasRoom(const SQLU_TBUF* buf, uint32_t rowLength) { return fits(buf, rowLength) ? 1 : 0; }

// Appends to the formatter's single list, unless it has a cell directory, in which case the MDC
// code does the linking.
extern "C" void sqlulRecListLink(sqlulFRMCB* frm, SQLU_RECLIST_REC* rec) {
    if (frm->cellDir) return sqluMDCLinkRecord(frm, rec);
    rec->next = nullptr;
    if (frm->listTail) frm->listTail->next = rec;
    else frm->listHead = rec;
    frm->listTail = rec;
    // The first record also carries the tail, so whoever receives only the head can find the end
    // without walking the list.
    frm->listHead->listTail = rec;
}

// Forgets the list without releasing anything, so its buffers must already belong to someone else
// or they are lost to the formatter. The zeroed count restarts the watermark.
extern "C" void sqlulRecListClear(sqlulFRMCB* frm) {
    sqluMDCClearCells(frm);
    frm->listHead = frm->listTail = nullptr;
    frm->listLastBuffer = nullptr;
    frm->listBufferCount = 0;
}

// Lets a caller check for a buffer before readerBuffer, which dereferences the reader without a
// test. A null reader and an unknown file type both answer 0.
extern "C" int sqlulReaderHasBuffer(const void* reader, char fileType) {
    if (reader == nullptr) return 0;
    switch (fileType) {
    case SQLU_FILETYPE_DEL: return static_cast<const sqluDelState*>(reader)->buffer != nullptr;
    case SQLU_FILETYPE_IXF: return static_cast<const Uiiwa*>(reader)->buffer != nullptr;
    case SQLU_FILETYPE_CURSOR:
    case SQLU_FILETYPE_CURSOR2: return static_cast<const sqluXrdState*>(reader)->buffer != nullptr;
    default:
        sqluReportErrToDiag("BAD file type.", SQLU_SQLCODE_INTERNAL, fileType, __LINE__, kModule);
        return 0;
    }
}

// The data buffer a DEL, IXF or transfer-row reader is reading.
static SQLU_TBUF* readerBuffer(const void* reader, char fileType) {
    if (fileType == SQLU_FILETYPE_DEL) return static_cast<const sqluDelState*>(reader)->buffer;
    if (fileType == SQLU_FILETYPE_CURSOR || fileType == SQLU_FILETYPE_CURSOR2)
        return static_cast<const sqluXrdState*>(reader)->buffer;
    return static_cast<const Uiiwa*>(reader)->buffer;
}

extern "C" int sqlulRecListSeqId(int16_t* out, sqlulFRMCB* frm, sqlucacb* c) {
    // A lone formatter needs no ordering. The output is left untouched, so the caller must preset
    // it, as sqlulRecListGetSlot does with -1.
    if (c->queueTable->numFormatters < 2) return 0;
    // -2 marks an id not yet looked up. The first call takes it from the reader's current buffer,
    // say 7, and keeps it in rowSequence; later calls answer 7 even if the reader has moved on to
    // another buffer.
    if (frm->rowSequence != -2) {
        *out = int16_t(frm->rowSequence);
        return 0;
    }
    if (frm->fileType != SQLU_FILETYPE_DEL && frm->fileType != SQLU_FILETYPE_IXF &&
        frm->fileType != SQLU_FILETYPE_CURSOR && frm->fileType != SQLU_FILETYPE_CURSOR2) {
        sqluReportErrToDiag("BAD file type.", SQLU_SQLCODE_INTERNAL, frm->fileType, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    if (!sqlulReaderHasBuffer(frm->readerBlock, frm->fileType)) {
        sqluReportErrToDiag("Seq ID", SQLU_SQLCODE_INTERNAL, frm->number, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    *out = readerBuffer(frm->readerBlock, frm->fileType)->recordSeqId;
    frm->rowSequence = *out;
    return 0;
}

// Chains target behind source and labels it. The fill state and data pointer of target are not
// touched, so they must be set separately.
extern "C" void sqlulRecListInitHeader(SQLU_TBUF* source, SQLU_TBUF* target, int16_t sequence) {
    target->eyeCatcher = SQLU_TBUF_EYECATCHER;
    target->bufferSize = source->bufferSize;
    target->ptrNext = nullptr;
    target->recordSeqId = sequence;
    target->bufClass = SQLU_TBUF_CLASS_LIST_END;
    source->ptrNext = target;
}

extern "C" int sqlulRecListNewBuffer(sqlucacb* c, sqlulFRMCB* frm, SQLU_TBUF** out) {
    *out = nullptr;
    SQLU_QUEUE_REC* q = &frm->queues[SQLU_FRMQ_RETURN];
    SQLU_MSG_AREA a;
    // A failed allocation is only remembered, because the wait below may still yield a buffer. If
    // that wait fails too, the flag makes the report name the memory shortage rather than the
    // queue.
    bool allocationFailed = false;
    // Below the limit a returned buffer is preferred, and a new one is allocated only when this
    // first read brings nothing. At the limit the formatter depends on the return queue alone,
    // which bounds its memory and holds it back when the placing thread is slow.
    if (frm->ownBuffers < SQLU_FRM_OWN_BUFFERS) {
        a.capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlorque2(&q->desc, &a, SQLU_MSG_READ_OPTION, 0);
        if (rc == 0) {
            const int t = takeMessage(c, frm, a, out);
            if (t != 0) return t;
        } else if (SQLU_TBUF* own = allocateOwn(c)) {
            ++frm->ownBuffers;
            *out = own;
        } else {
            allocationFailed = true;
        }
    }
    if (*out == nullptr) {
        a.capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlorque2(&q->desc, &a, SQLU_MSG_READ_OPTION, -1);
        if (rc != 0) {
            trace("Watermark info", c->pLoadACB->recListWatermark, frm->listBufferCount);
            if (allocationFailed) {
                sqluReportErrToDiag("Insuf memory for this degree of parallelism. Increase util heap.",
                                    SQLU_SQLCODE_NO_MEMORY, rc, __LINE__, kModule);
                (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, kProbe, &frm->ca, 1);
                return SQLU_SQLCODE_NO_MEMORY;
            }
            sqluReportErrToDiag("sqlorque2() failed.", SQLU_SQLCODE_QUEUE, rc, __LINE__, kModule);
            queueError(c, frm, "6");
            return SQLU_SQLCODE_QUEUE;
        }
        const int t = takeMessage(c, frm, a, out);
        if (t != 0) return t;
    }
    // Returned buffers still carry the state of their last use, so recycled and new ones alike are
    // reset here.
    initBuffer(*out, frm->number);
    ++frm->listBufferCount;
    return 0;
}

// Hands out a zeroed record header, either right behind tail or at the start of a new buffer.
// Linking the record into the list is a separate step, sqlulRecListLink.
extern "C" int sqlulRecListGetSlot(SQLU_RECLIST_REC* tail, SQLU_RECLIST_REC** out, sqlucacb* c, sqlulFRMCB* frm) {
    *out = nullptr;
    const uint32_t longest = sqlulMaxRecordLength(c);
    SQLU_RECLIST_REC* rec = nullptr;
    SQLU_TBUF* buf = nullptr;
    if (tail) {
        // A rejected row gives its bytes back: with length 0 the next record starts directly
        // behind the rejected header, over the old row. The header itself stays in the buffer.
        if (tail->rejected) tail->length = 0;
        // The test uses the longest possible row because the real length is not known yet. A
        // buffer may therefore be left with space that a short row could have used.
        if (fits(tail->buffer, longest)) {
            buf = tail->buffer;
            rec = reinterpret_cast<SQLU_RECLIST_REC*>(reinterpret_cast<uint8_t*>(tail) +
                                                      SQLU_RECLIST_ENTRY(tail->length));
        }
    }
    if (rec == nullptr) {
        // The count is tested before another buffer is taken. With a watermark of 3, a list
        // holding three buffers is sent off when a fourth is needed. An empty list is never split.
        if (frm->listHead && frm->listBufferCount >= c->pLoadACB->recListWatermark) {
            // Split: the placing thread takes the list so far; more of this turn follows.
            frm->listHead->buffer->bufClass = SQLU_TBUF_CLASS_LIST_PART;
            trace("Splitting DM rec list...", frm->number, frm->listBufferCount);
            const int rc = sqluSendRecListToRidder(c, frm, 1);
            if (rc != 0) return rc;
        }
        const int rc = sqlulRecListNewBuffer(c, frm, &buf);
        if (rc != 0) {
            sqluReportErrToDiag("squFetchNewRecListBuf", rc, frm->number, __LINE__, kModule);
            return rc;
        }
        buf->recordCount = 0;
        buf->eduId = int16_t(frm->number);
        // Release follows ptrNext from the first record's buffer, so each further buffer of a list
        // must be chained here. Without a list under way there is nothing to chain to.
        if (frm->listLastBuffer && frm->listHead) frm->listLastBuffer->ptrNext = buf;
        frm->listLastBuffer = buf;
        rec = reinterpret_cast<SQLU_RECLIST_REC*>(buf->ptrBuffer);
        int16_t seq = -1;
        const int s = sqlulRecListSeqId(&seq, frm, c);
        if (s != 0) return s;
        buf->recordSeqId = seq;
    }
    std::memset(rec, 0, sizeof *rec);
    rec->buffer = buf;
    ++buf->recordCount;
    // Only the empty entry is counted here. The row's own bytes must be added to usedSize before
    // the next call, or the room test would be too generous.
    buf->usedSize += int32_t(SQLU_RECLIST_ENTRY(0));
    *out = rec;
    return 0;
}

// Puts the saved start of a record directly in front of the data that continues it, so the record
// can be read in one piece.
extern "C" int sqlulRecListFlushPartial(SQLU_PARTIAL_REC* partial, SQLU_TBUF* buffer) {
    if (!partial->present) return 0;
    const uint8_t* dataStart = buffer->ptrBuffer;
    const uint8_t* bufferStart = reinterpret_cast<const uint8_t*>(buffer) + sizeof(SQLU_TBUF);
    // The room is the gap between the buffer header and the data. With the data 100 bytes behind
    // the header, a partial record of 30 moves ptrBuffer back to 70 and adds 30 to usedSize, while
    // one of 120 is refused.
    const int64_t room = dataStart - bufferStart;
    // The bytes go in front of the data: never more than the room there.
    if (partial->length < 0 || partial->length > SQLU_PARTIAL_LIMIT || partial->length > room) {
        sqluReportErrToDiag("partial record does not fit before the data", SQLU_SQLCODE_INTERNAL, partial->length,
                            __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    buffer->ptrBuffer -= partial->length;
    std::memmove(buffer->ptrBuffer, partial->bytes, size_t(partial->length));
    buffer->usedSize += partial->length;
    // Clearing the mark makes a second call do nothing, so the bytes cannot be prepended twice.
    partial->present = 0;
    return 0;
}

extern "C" int sqlulRecPutOnPage(sqlucacb* c, uint8_t* page, int32_t pageOffset, int32_t length, int32_t slot,
                                 const uint8_t* row) {
    uint16_t dataOffset = 0;
    // Copied rather than read through a cast pointer, which avoids any alignment demand on the
    // page address; the length below is stored the same way.
    std::memcpy(&dataOffset, page, sizeof dataOffset);
    uint8_t* at = page + dataOffset + pageOffset + 20;
    const uint16_t len = uint16_t(length);
    at[0] = at[1] = 0;
    std::memcpy(at + 2, &len, 2);
    // length includes the four bytes just written. For a length of 104 the page gets two zero
    // bytes, the value 104 and then 100 bytes of row.
    std::memcpy(at + 4, row, size_t(length - 4));
    (void)c;
    (void)slot;  // the DATALINK record ids of a slot are the DATALINK support's
    return 0;
}

extern "C" int sqlulRecListReleaseOne(sqlucacb* c, SQLU_TBUF* buf, SQLU_QUEUE_REC* q) {
    (void)sqloxltcEx(&buf->writeFlagLatch);
    // The old value is taken under the latch, so of several viewers exactly one sees 1. With two
    // viewers the first reads 2 and leaves the buffer alone, and the second reads 1 and returns
    // it. For an MDC table the count does not hold the buffer back.
    const int32_t viewers = buf->numViewers--;
    (void)sqloxultEx(&buf->writeFlagLatch);
    if (viewers != 1 && !c->mdcTable) return 0;
    const int rc = sqlulPutBuff(c, buf, q, nullptr);
    if (rc != 0) sqluReportErrToDiag("sqlulPutBuff", rc, 0, __LINE__, kModule);
    return rc;
}

extern "C" int sqlulRecListReleaseChain(sqlucacb* c, SQLU_TBUF* first, SQLU_QUEUE_REC* q) {
    int result = 0;
    for (SQLU_TBUF* b = first; b;) {
        SQLU_TBUF* next = b->ptrNext;  // read before the buffer goes back
        b->ptrNext = nullptr;
        const int rc = sqlulRecListReleaseOne(c, b, q);
        // The walk goes on after a failure so that the remaining buffers still go back; the first
        // error is the one reported.
        if (rc != 0 && result == 0) result = rc;
        b = next;
    }
    return result;
}

// The records lie inside the buffers being released, so every row is placed before the first
// buffer goes back.
extern "C" int sqlulRecListRelease(sqlucacb* c, SQLU_RECLIST_REC* list, SQLU_QUEUE_REC* q) {
    SQLU_TBUF* first = list ? list->buffer : nullptr;
    for (SQLU_RECLIST_REC* r = list; r; r = r->next) {
        if (r->rejected) continue;
        if (r->length == 0) sqluReportErrToDiag("Record has 0 length!", 0, 0, __LINE__, kModule);
        const int rc = sqlulRecPutOnPage(c, r->page, r->pageOffset, r->length, r->slot, sqlulRecRow(r));
        if (rc != 0) {
            sqluReportErrToDiag("Error: ", rc, 0, __LINE__, kModule);
            // A failure ends the placing only. The buffers are still returned below, since a
            // formatter at its limit may be waiting for them.
            break;
        }
    }
    return first ? sqlulRecListReleaseChain(c, first, q) : 0;
}
