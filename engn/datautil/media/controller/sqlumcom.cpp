// The writing media controller, the EDU "kvtmed": its start, and the state
// machine the agent's messages drive: initiate, media type, the start of
// each medium with its header, taking full buffers and writing them, the
// drain, the end, the tail of a load copy, a new device after a warning.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imageformat.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqlumedia.h"

// Carries out the steps of a writing controller on its block b. sqlumMCStartMedia opens the
// device, writes the header and moves to SQLUM_ST_TRANSFER; sqlumMCBufferStep then handles one
// message or buffer per call and writes data through sqlumMCWriteAndHandOn. sqlumMCDrain,
// sqlumMCTail and sqlumMCEnd finish the image by way of sqlumMCClose, which leaves SQLUM_ST_DONE.
// Most steps return nothing: their outcome is b->state, which the reporting functions set too, so
// the order of reports and state assignments matters.
void sqlumHoldSigpipe();

namespace {

// Base of the probe numbers of this file: they run from 501 to 571, each used at one place, so a
// logged probe leads to one report. A new report needs a number of its own.
constexpr uint32_t kProbe = 500;

// These kinds end the operation at once through sqlumMCEnd, while the drain kinds below first
// write the buffers still queued. SQLU_END_LOAD_W_READ_MSG belongs to neither group, because it
// leads to sqlumMCTail.
bool isEndKind(uint32_t k) {
    return k == sqluKind::SQLU_END_OF_BACKUP_MSG || k == sqluKind::SQLU_END_OF_UNLOAD_MSG ||
           k == sqluKind::SQLU_END_OF_LOAD_MSG;
}
bool isDrainKind(uint32_t k) {
    return k == sqluKind::SQLU_END_BKUP_W_READ_MSG || k == sqluKind::SQLU_END_OF_UNLOAD_W_READ_MSG;
}
bool validAction(int32_t a) { return a == SQLU_ACTION_BACKUP || a == SQLU_ACTION_LOAD || a == SQLU_ACTION_UNLOAD; }

// The message starts zeroed, so a null name goes out as an empty string, and a name too long for
// the field is cut. A failed write is only returned: the caller must trace it and set the state.
int32_t sendDevice(sqlumciblkh* b, uint32_t kind, char type, int16_t sequence, const char* name) {
    SQLU_DEVICE_MSG m{};
    m.head = {sizeof m, kind, b->action, b->eduId};
    m.deviceType = type;
    m.sequence = sequence;
    if (name) std::snprintf(m.deviceName, sizeof m.deviceName, "%s", name);
    return sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats);
}

// Goes straight to SQLUM_ST_DONE and only traces, since a warning or error report would have to
// travel over the same agent queue that has just failed.
void agentWriteFailed(sqlumciblkh* b, uint32_t probe) {
    sqlumTraceCondition(b, probe, "Media controller -- Failed to write msg to agent queue. Queue name is %.17s",
                        b->agentQueueName);
    b->state = SQLUM_ST_DONE;
}

// The report of a failed open by class and code.
void reportOpenFailure(sqlumciblkh* b, int32_t rc) {
    // Zeroed because codes that match no branch below leave it untouched; the report then carries
    // an empty token.
    char tokens[SQLUM_TOKENS_SIZE] = {};
    const char* device = b->initiate()->deviceName;
    if (sqlumIsVendorClass(b->deviceClass())) {
        // The module name is used once it is filled in; while it is still empty, the library named
        // in the INITIATE stands in for it.
        if (rc == SQLUM_VENDOR_FAILED || rc == SQLUM_LIB_NOT_LOADED || rc == SQLUM_DEVICE_ERROR ||
            rc == SQLUM_LIB_NO_ENTRY)
            sqlumTokenTextReason(tokens, b->module.name[0] ? b->module.name : b->initiate()->vendorLibrary, b->reason);
        else if (rc == SQLUM_BAD_DEVICE)
            sqlumTokenText(tokens, b->initiate()->vendorLibrary);
        else if (rc == -2033)
            std::snprintf(tokens, sizeof tokens, "%d", b->reason);
        sqlumReportWarning(b, kProbe + 10, rc, tokens,
                           "Media controller -- vendor device initialization error (zrc = 0x%08x)", b->reason);
        return;
    }
    // These two codes are errors: sqlumReportError leaves SQLUM_ST_ERROR and the state machine
    // closes and ends. The other codes of a local device become warnings, which leave
    // SQLUM_ST_WARNED, where the agent can still continue, terminate or name a new device.
    if (rc == 3 || rc == SQLUM_UNKNOWN_END) {
        sqlumTokenReasonText(tokens, rc == SQLUM_UNKNOWN_END ? 0 : b->reason, b->targetPath);
        sqlumReportError(b, kProbe + 11, rc, tokens, "Media controller -- device initialization error (zrc = 0x%08x)",
                         rc);
        return;
    }
    if (rc == 2031) sqlumTokenText(tokens, b->targetPath);
    else if (rc == SQLUM_DEVICE_ERROR) sqlumTokenTextReason(tokens, b->targetPath, b->reason);
    else if (rc == SQLUM_ACCESS_DENIED || rc == SQLUM_BAD_DEVICE) sqlumTokenText(tokens, device);
    else if (rc == SQLUM_IO_ERROR) sqlumTokenReasonText(tokens, b->reason, b->targetPath);
    sqlumReportWarning(b, kProbe + 12, rc, tokens, "Media controller -- device initialization warning (zrc = 0x%08x)",
                       rc);
}

// The media header block of this medium: the INITIATE's template with the
// sequence number and the written length.
int32_t writeHeader(sqlumciblkh* b) {
    void* block = std::aligned_alloc(KVT_IMG_MEDIA_BLOCK, KVT_IMG_MEDIA_BLOCK);
    if (!block) {
        sqlumReportWarning(b, kProbe + 20, SQLUM_NO_MEMORY, nullptr,
                           "Media controller -- problem allocating private memory. zrc = %08x", SQLUM_NO_MEMORY);
        return SQLUM_NO_MEMORY;
    }
    // The whole block is written but only the header bytes are copied in, so without the zeroes
    // stray heap contents would reach the medium.
    std::memset(block, 0, KVT_IMG_MEDIA_BLOCK);
    SQLU_MEDIA_HEADER header{};
    // The number and length are set in a local copy, so the template in the INITIATE stays as the
    // agent sent it and serves again for the next medium.
    std::memcpy(header.bytes, b->initiate()->mediaHeader, KVT_IMG_MEDIA_HEADER_WRITTEN);
    sqluMediaSetU16(header, KVT_IMG_media_sequence, uint16_t(b->seq.seqNum));
    sqluMediaSetU32(header, KVT_IMG_media_header_length, KVT_IMG_MEDIA_HEADER_WRITTEN);
    std::memcpy(block, header.bytes, KVT_IMG_MEDIA_HEADER_WRITTEN);
    uint32_t length = KVT_IMG_MEDIA_BLOCK;
    const int32_t rc = sqlumWriteDevice(b, block, &length, 1);
    std::free(block);
    if (rc != 0 && sqlumIsLocalClass(b->deviceClass())) {
        (void)sqlumCloseLocalDevice(b);
        // A disk file whose header failed is removed after its close, so a failed start leaves no
        // file without a usable header behind.
        if (b->deviceType == SQLUM_DEV_DISK) (void)sqlodelete(b->targetPath, 0);
    }
    return rc;
}

}  // namespace

void sqlumMCClose(sqlumciblkh* b);
void sqlumMCEnd(sqlumciblkh* b);
void sqlumMCDrain(sqlumciblkh* b);
void sqlumMCTail(sqlumciblkh* b);

void sqlumMCInitiate(sqlumciblkh* b) {
    const int32_t action = b->initiate()->head.action;
    if (!validAction(action)) {
        sqlumReportError(b, kProbe + 1, -93, nullptr,
                         "Media controller -- invalid action type from agent. action type = %d", action);
        return;
    }
    b->action = action;
    // Forces an end on the name before anything reads it as a string, because it arrives in a
    // message and may fill the whole field.
    b->initiate()->deviceName[sizeof b->initiate()->deviceName - 1] = 0;
    const int32_t rc = sqlumGetDeviceType(b);
    if (rc == SQLUM_UNKNOWN_END) {
        // A device that is no known type fails the operation, so that the
        // agent does not wait for an answer that would never come.
        char token[SQLUM_TOKENS_SIZE];
        sqlumTokenText(token, b->initiate()->deviceName);
        sqlumReportError(b, kProbe + 2, SQLUM_BAD_DEVICE, token, "Media controller -- invalid media type: 0x%08x",
                         b->reason);
        return;
    }
    if (rc) return;
    // The '?' and -1 mark what is not told yet: the type follows in SQLU_MEDIA_TYPE_MSG after the
    // agent's continue, the sequence number in SQLU_SEQUENCE_NO_MSG once the header is written.
    if (sendDevice(b, sqluKind::SQLU_PARMSOK_MSG, '?', -1, nullptr) != 0) {
        sqlumTraceCondition(b, kProbe + 3, "Media controller -- failed to write to queue: %.17s", b->agentQueueName);
        b->state = SQLUM_ST_DONE;
        return;
    }
    b->state = SQLUM_ST_PARMS_OK;
}

// Opens one medium and writes its header. The sequence is begun before the commit in every case,
// and each failure after that point releases the latch, so that a number is committed only for a
// medium whose header was written. Reached for the first medium and again from SQLUM_ST_WARNED or
// sqlumMCNewDevice.
void sqlumMCStartMedia(sqlumciblkh* b) {
    const int32_t action = b->initiate()->head.action;
    if (!validAction(action)) {
        sqlumReportError(b, kProbe + 30, -93, nullptr,
                         "Media controller -- invalid action type from agent. action type = %d", action);
        return;
    }
    const char cls = b->deviceClass();
    // Vendor, disk and diskette devices begin the sequence before the open, so b->seq is set up
    // while the device is opened. The others begin it only after a successful open. Both orders
    // have it ready for writeHeader, which puts b->seq.seqNum into the header.
    const bool numberedFirst = sqlumIsVendorClass(cls) || b->deviceType == SQLUM_DEV_DISK ||
                               b->deviceType == SQLUM_DEV_DISKETTE;
    if (numberedFirst) (void)sqluBeginSequence(&b->seq);
    int32_t rc;
    if (sqlumIsVendorClass(cls)) {
        rc = sqlumInitVendorDevice(b);
    } else if (sqlumIsLocalClass(cls)) {
        rc = sqlumOpenDevice(b, SQLO_OPEN_WRITE, SQLO_OPEN_WRITE);
    } else {
        sqluReleaseSeqLatch(&b->seq);
        sqlumReportError(b, kProbe + 31, SQLUM_UNKNOWN_END, nullptr,
                         "Media controller -- unknown media type. media type = %d", cls);
        return;
    }
    if (rc != 0) {
        sqluReleaseSeqLatch(&b->seq);
        reportOpenFailure(b, rc);
        return;
    }
    if (!numberedFirst) (void)sqluBeginSequence(&b->seq);
    if (writeHeader(b) != 0) {
        sqluReleaseSeqLatch(&b->seq);
        return;
    }
    // Kept before the commit, so that the message to the agent names the number that went into the
    // header, whatever the commit does to the sequence.
    const int16_t written = b->seq.seqNum;
    sqluCommitSequence(&b->seq);
    ++b->mediaSession;
    if (sendDevice(b, sqluKind::SQLU_SEQUENCE_NO_MSG, b->deviceType, written, b->initiate()->deviceName) != 0) {
        agentWriteFailed(b, kProbe + 32);
        return;
    }
    // After a later warning this flag tells a disk file that is already started, which goes on
    // with its next buffer, from one that still needs sqlumMCStartMedia.
    b->mediaHeaderInited = 1;
    b->state = SQLUM_ST_TRANSFER;
}

int32_t sqlumWriteBuffer(sqlumciblkh* b) {
    SQLU_XFER_BUFFER* buffer = b->buffer;
    uint32_t length = buffer->size;
    // Without the flag the buffer goes out at its full size. With it, and pages of 4096 bytes,
    // 5000 used bytes are masked down to 4096 and raised to 8192; if the buffer held only 6000
    // bytes, the length would be 6000.
    if (buffer->flags & KVT_IMG_BUFFER_TAIL_FLAG) {
        // Up to the used bytes' next page; never past the buffer.
        const uint64_t upTo = (uint64_t(buffer->used) & ~uint64_t(0xFFF)) + KVT_IMG_PAGE;
        // The sum is formed in 64 bits, so a used count near the 32-bit limit cannot wrap to a
        // small length before this comparison.
        length = uint32_t(upTo < buffer->size ? upTo : buffer->size);
    }
    return sqlumWriteDevice(b, buffer->data, &length, 0);
}

// Writes the held buffer, then hands it back empty, or on failure back to
// the full-buffer queue: a buffer is never lost. 0 when it was written.
int32_t sqlumMCWriteAndHandOn(sqlumciblkh* b) {
    SQLU_XFER_BUFFER* buffer = b->buffer;
    const int32_t rc = sqlumWriteBuffer(b);
    // The block lets go of the buffer before it is queued, since from then on another thread may
    // own it. For the same reason used is cleared before the put and not after it.
    b->buffer = nullptr;
    if (rc == 0) {
        KVT_KILLPOINT("media.buffer.written");
        buffer->used = 0;
        (void)sqlumPutBuffer(b, buffer, &b->queues.empty);
        return 0;
    }
    b->returnFirst = 1;  // ahead of the buffers behind it: the image keeps its order
    (void)sqlumPutBuffer(b, buffer, b->currentFull);
    return rc;
}

// One step of the transfer. A backup or load reads its full-buffer queue as messages, so control
// messages keep their place among the buffers; an unload fetches buffer addresses through
// sqlumGetBufferAddress.
void sqlumMCBufferStep(sqlumciblkh* b) {
    b->notABuffer = 0;
    // Set before any work, because a report further down replaces it with SQLUM_ST_WARNED or
    // SQLUM_ST_ERROR. It also brings a controller that continues after a warning back into the
    // transfer.
    b->state = SQLUM_ST_TRANSFER;
    if (b->action == SQLU_ACTION_BACKUP || b->action == SQLU_ACTION_LOAD) {
        SQLU_MSG_HEAD* m = b->msgB();
        m->length = SQLUM_AREA_B;
        const int32_t rc = sqluReadMsg(b->currentFull, m, 41, 1, &b->bufferStats);
        // An empty queue is no fault: the state stays SQLUM_ST_TRANSFER and the state machine
        // calls this step again.
        if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) {
            b->notABuffer = 1;
            return;
        }
        if (rc != 0) {
            sqlumReportWarning(b, kProbe + 40, SQLUM_QUEUE_ERROR, "2", "Media controller -- bad buffer queue handle");
            return;
        }
        const uint32_t kind = m->kind;
        if (kind == sqluKind::SQLU_CONTINUE_MSG) return;
        if (isEndKind(kind)) return sqlumMCEnd(b);
        if (kind == sqluKind::SQLU_TERMINATE_MSG) return sqlumMCClose(b);
        if (kind == sqluKind::SQLU_BUFADDR_MSG) {
            b->buffer = sqlumBufferView(b, reinterpret_cast<SQLU_BUF_ADDR_MSG*>(m)->buffer);
            if (!b->buffer) return;
            b->buffer->taken = 1;
            (void)sqlumMCWriteAndHandOn(b);
            return;
        }
        if (isDrainKind(kind)) return sqlumMCDrain(b);
        if (kind == sqluKind::SQLU_END_LOAD_W_READ_MSG) return sqlumMCTail(b);
        sqlumReportError(b, kProbe + 41, -94, nullptr, "Media controller -- unexpected message or buffer. msg type = %d",
                         kind);
        return;
    }
    SQLU_XFER_BUFFER* buffer = nullptr;
    if (sqlumGetBufferAddress(b, &buffer, b->currentFull) == 0) {
        b->buffer = buffer;
        (void)sqlumMCWriteAndHandOn(b);
    }
}

// Writes what is queued and then ends. The end message must come last, because for a backup it
// carries the totals of bytes and writes, which have to include the drained buffers.
void sqlumMCDrain(sqlumciblkh* b) {
    uint32_t count = 0;
    if (sqloqque(b->currentFull, &count) == 0) {
        // The count is taken once, so the loop is bounded by what was queued on entry.
        for (uint32_t i = 0; i < count; ++i) {
            SQLU_XFER_BUFFER* buffer = nullptr;
            if (sqlumGetBufferAddress(b, &buffer, b->currentFull) != 0) break;
            b->buffer = buffer;
            if (sqlumMCWriteAndHandOn(b) != 0) return;  // the buffer is back; no end message
        }
    }
    sqlumMCEnd(b);
}

void sqlumMCClose(sqlumciblkh* b) {
    // In these two states no medium has been started, so there is no device to close.
    if (b->state != SQLUM_ST_WAITING && b->state != SQLUM_ST_MEDIA_TYPE) {
        char tokens[SQLUM_TOKENS_SIZE];
        if (sqlumIsVendorClass(b->deviceClass())) {
            const int32_t rc = sqlumVendorEnd(b, b->vendorHandle, &b->vendorOut, SQLU_VENDOR_END_KEEP);
            // The token names the module when the library itself failed and the vendor kind when
            // its device did, each followed by the reason code.
            if (rc == SQLUM_VENDOR_FAILED || rc == SQLUM_DEVICE_ERROR) {
                sqlumTokenTextReason(tokens, rc == SQLUM_DEVICE_ERROR ? sqlumVendorKindName(b->deviceClass())
                                                                      : b->module.name,
                                     b->reason);
                sqlumReportWarning(b, kProbe + 50, rc, tokens, "Media controller -- Problem closing vendor device");
            } else if (rc != 0) {
                sqlumTokenReasonText(tokens, b->reason, sqlumVendorKindName(b->deviceClass()));
                sqlumReportWarning(b, kProbe + 51, SQLUM_IO_ERROR, tokens,
                                   "Media controller -- Problem closing vendor device. rc = %d", rc);
            }
        } else if (sqlumCloseLocalDevice(b) != 0) {
            sqlumTokenReasonText(tokens, b->reason, b->initiate()->deviceName);
            sqlumReportWarning(b, kProbe + 52, SQLUM_IO_ERROR, tokens,
                               "Media controller -- Problem closing local device %.200s", b->initiate()->deviceName);
        }
    }
    // Overrides the SQLUM_ST_WARNED that a report above may have set: the agent hears of the close
    // problem, but the controller does not wait for an answer.
    b->state = SQLUM_ST_DONE;
}

void sqlumMCEnd(sqlumciblkh* b) {
    // The device is closed first, so a problem in closing reaches the agent ahead of the end
    // message.
    sqlumMCClose(b);
    uint32_t kind;
    switch (b->action) {
    case SQLU_ACTION_BACKUP: kind = sqluKind::SQLU_END_OF_BACKUP_MSG; break;
    case SQLU_ACTION_LOAD: kind = sqluKind::SQLU_END_OF_LOAD_MSG; break;
    case SQLU_ACTION_UNLOAD: kind = sqluKind::SQLU_END_OF_UNLOAD_MSG; break;
    default:
        sqlumReportError(b, kProbe + 60, -93, nullptr, "Media controller -- invalid action type. action type = %d",
                         b->action);
        // sqlumReportError has left SQLUM_ST_ERROR, and with that state the machine would run
        // sqlumMCClose a second time.
        b->state = SQLUM_ST_DONE;
        return;
    }
    SQLU_END_MSG m{};
    m.head = {sizeof m, kind, b->action, b->eduId};
    // Only a backup reports totals; for a load or unload both fields stay zero.
    if (b->action == SQLU_ACTION_BACKUP) {
        m.bytesWritten = b->bytesWritten;
        m.buffersWritten = b->writesDone;
    }
    if (sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats) != 0) agentWriteFailed(b, kProbe + 61);
    b->state = SQLUM_ST_DONE;
}

void sqlumMCTail(sqlumciblkh* b) {
    const bool block = b->deviceType == SQLUM_DEV_TAPE || b->deviceType == SQLUM_DEV_DISK;
    // Tape and disk get a full page, zero behind the tail; other devices get just the KVT_IMG_TAIL
    // bytes. The length field inside the tail is KVT_IMG_TAIL in both cases.
    const size_t size = block ? KVT_IMG_PAGE : KVT_IMG_TAIL;
    void* tail = std::aligned_alloc(KVT_IMG_PAGE, KVT_IMG_PAGE);
    if (!tail) {
        sqlumReportWarning(b, kProbe + 70, SQLUM_NO_MEMORY, nullptr,
                           "Media controller -- problem allocating memory. rc = %d", SQLUM_NO_MEMORY);
        return;
    }
    std::memset(tail, 0, KVT_IMG_PAGE);
    sqluTakeSeqLatch(&b->seq);
    // The shared counter holds the next number, so the last one given out is one less: with 4
    // next, the tail names medium 3. The latch keeps other controllers from moving the counter
    // during the read.
    const uint32_t media = uint32_t(*b->seq.nextSeqNum - 1);
    sqluReleaseSeqLatch(&b->seq);
    auto* bytes = static_cast<uint8_t*>(tail);
    std::memcpy(bytes, KVT_IMG_TAIL_EYECATCHER, KVT_IMG_EYECATCHER_COMPARE);
    const uint32_t length = KVT_IMG_TAIL;
    std::memcpy(bytes + 16, &length, 4);
    std::memcpy(bytes + 20, &media, 4);
    uint32_t written = uint32_t(size);
    const int32_t rc = sqlumWriteDevice(b, tail, &written, 0);
    std::free(tail);
    // On a failed write neither the close nor the end message follows, so the agent is not told
    // that the tail is complete.
    if (rc != 0) return;
    sqlumMCClose(b);
    SQLU_END_MSG m{};
    m.head = {sizeof m, sqluKind::SQLU_END_LOAD_W_READ_MSG, b->action, b->eduId};
    if (sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats) != 0) agentWriteFailed(b, kProbe + 71);
}

void sqlumMCNewDevice(sqlumciblkh* b, bool withTail) {
    // The close comes before the name is replaced, because its warning still has to name the old
    // device.
    sqlumMCClose(b);
    const auto* m = reinterpret_cast<const SQLU_NEW_DEVICE_MSG*>(b->areaB);
    char* name = b->initiate()->deviceName;
    std::memcpy(name, m->deviceName, 216);
    // Clears what a longer earlier name may have left behind the copied bytes.
    std::memset(name + 216, 0, sizeof b->initiate()->deviceName - 216);
    // Replaces the SQLUM_ST_DONE left by sqlumMCClose, which would end the state machine;
    // sqlumMCStartMedia then decides the state.
    b->state = SQLUM_ST_WAITING;
    sqlumMCStartMedia(b);
    // Drains only onto a medium that really started; after a failed start the buffers stay queued
    // for the agent's next decision.
    if (withTail && b->state == SQLUM_ST_TRANSFER) sqlumMCDrain(b);
}
