// One buffer through the device class: writing (with the end-of-media and
// failure warnings, and the byte and write totals), reading (with the end
// of an object or file and the move to the next one), the image tail in
// what was read, and the sequence check of a media header.
#include <cstdio>
#include <cstring>

#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqlumedia.h"

namespace {

// Moves one buffer at a time to the device the block's class selects and turns the lower layer's
// codes into the controller's own codes and warnings. A write goes to the vendor or the local
// layer, and the totals are kept here for both. Data already read is searched for the image tail,
// which is passed to the agent queue, and a media header's number is checked against the sequence
// slots. Those slots are read and changed only under the latch in b->seq, and a number moves
// through them from '0' (free) or '1' (claimed) to '2' (header seen) and '3' (done).
constexpr uint32_t kProbeWrite = 300, kProbeRead = 330, kProbeTail = 360, kProbeSeq = 380;

const char* deviceName(const sqlumciblkh* b) { return b->initiate()->deviceName; }

void tokenDevice(char* out, const sqlumciblkh* b) { sqlumTokenText(out, deviceName(b), 69); }

// The vendor's failure tokens: the library name (-2079) or kind name
// (-2062) fitted with the reason.
void vendorTokens(char* out, const sqlumciblkh* b, int32_t code) {
    // The first two branches pass the name ahead of the reason; any other code passes the reason
    // first, so the token order depends on the code.
    if (code == SQLUM_VENDOR_FAILED || code == SQLUM_LIB_NOT_LOADED)
        sqlumTokenTextReason(out, b->module.name, b->reason);
    else if (code == SQLUM_DEVICE_ERROR)
        sqlumTokenTextReason(out, sqlumVendorKindName(b->deviceClass()), b->reason);
    else
        sqlumTokenReasonText(out, b->reason, sqlumVendorKindName(b->deviceClass()));
}

int32_t writeVendor(sqlumciblkh* b, const void* buffer, uint32_t* length) {
    const int32_t rc = sqlumVendorWrite(b, b->vendorHandle, const_cast<void*>(buffer), length);
    char tokens[SQLUM_TOKENS_SIZE];
    if (rc == 0) return 0;
    // End of tape is handled before any tokens are built, since its warning carries none.
    if (rc == SQLUM_END_OF_TAPE)
        return sqlumReportWarning(b, kProbeWrite + 1, SQLUM_END_OF_TAPE, nullptr,
                                  "Media controller -- vendor device end of tape");
    vendorTokens(tokens, b, rc);
    if (rc == SQLUM_VENDOR_FAILED || rc == SQLUM_DEVICE_ERROR)
        return sqlumReportWarning(b, kProbeWrite + 2, rc, tokens,
                                  "Media controller -- problem during writing to vendor device");
    // Any remaining vendor code is folded into SQLUM_IO_ERROR; the raw code survives in the
    // message text.
    return sqlumReportWarning(b, kProbeWrite + 3, SQLUM_IO_ERROR, tokens,
                              "Media controller -- problem writing to vendor device. rc = %d", rc);
}

int32_t writeLocal(sqlumciblkh* b, const void* buffer, uint32_t* length, int header) {
    const int32_t rc = sqlumWriteLocal(b, buffer, length);
    if (rc == 0) return 0;
    char tokens[SQLUM_TOKENS_SIZE];
    // The medium can take no more, so the device is closed before the warning. The close also
    // syncs a written disk file; its result is dropped so that the end-of-media code is the one
    // reported.
    if (rc == SQLUM_END_OF_DISKETTE || rc == SQLUM_END_OF_TAPE || rc == SQLUM_DISK_FULL) {
        (void)sqlumCloseLocalDevice(b);
        tokenDevice(tokens, b);
        const char* text = rc == SQLUM_END_OF_DISKETTE ? "Media controller -- Diskette full encountered on %.200s"
                           : rc == SQLUM_END_OF_TAPE   ? "Media controller -- End of tape encountered on %.200s"
                                                       : "Media controller -- Disk full encountered on %.200s";
        return sqlumReportWarning(b, kProbeWrite + 4, rc, tokens, text, deviceName(b));
    }
    // The local layer gives this code when a device other than tape, diskette or disk reports
    // full, for example a pipe.
    if (rc == SQLUM_UNKNOWN_END) {
        (void)sqlumCloseLocalDevice(b);
        tokenDevice(tokens, b);
        return sqlumReportWarning(b, kProbeWrite + 5, -2056, tokens,
                                  "Media controller -- Invalid media type encountered on %.200s", deviceName(b));
    }
    // Detail and tokens are built before the close below: a failing sync or close overwrites
    // b->reason, and the message would then show that code instead of the write's.
    char detail[SQLUM_TEXT_SIZE];
    std::snprintf(detail, sizeof detail, "Problem writing %s to local device %.150s (zrc = 0x%08x)",
                  header ? "header" : "", deviceName(b), b->reason);
    sqlumTokenReasonText(tokens, b->reason, b->targetPath);
    // A failed header closes the device and returns 2045 whatever the report returns; a failed
    // data buffer leaves the device open.
    if (header) {
        (void)sqlumCloseLocalDevice(b);
        sqlumReportWarning(b, kProbeWrite + 6, 2045, tokens, "Media controller -- %s", detail);
        return 2045;
    }
    return sqlumReportWarning(b, kProbeWrite + 7, SQLUM_IO_ERROR, tokens, "Media controller -- %s", detail);
}

}  // namespace

int32_t sqlumWriteDevice(sqlumciblkh* b, const void* buffer, uint32_t* length, int header) {
    int32_t rc;
    const char cls = b->deviceClass();
    if (sqlumIsVendorClass(cls)) rc = writeVendor(b, buffer, length);
    else if (sqlumIsLocalClass(cls)) rc = writeLocal(b, buffer, length, header);
    else
        return sqlumReportError(b, kProbeWrite + 9, SQLUM_UNKNOWN_END, nullptr,
                                "Media controller -- wrong media device type. dev type = 0x%08x", cls);
    // A negative code leaves both totals alone. The local layer has set *length to the bytes
    // really written, so a short write is counted at its true size.
    if (rc >= 0) {
        b->bytesWritten += *length;
        ++b->writesDone;
    }
    return rc;
}

int32_t sqlumCheckReadTail(sqlumciblkh* b, const void* buffer, uint32_t* length) {
    const uint64_t unit = b->originalBufferSize;
    // Besides switching the search off, this keeps a zero unit away from the divisions below.
    if (*length == 0 || b->initiate()->tailDetection == 2 || unit == 0) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    const uint64_t len = *length;
    // The search starts at the last unit, full or partial. With a unit of 4096, 10000 bytes start
    // at 8192, and 8192 bytes start at 4096 because of the len - 1.
    uint64_t at = len > unit ? unit * ((len - 1) / unit) : 0;
    constexpr size_t kCompare = KVT_IMG_EYECATCHER_COMPARE;
    // Object slots are skipped by the length they carry, computed in 64
    // bits; a skip past the data read ends the search.
    bool inside = true;
    while (at + kCompare <= len && std::memcmp(p + at, KVT_IMG_OBJECT_EYECATCHER, kCompare) == 0) {
        // The object's length sits in bytes 20 to 23 of the slot, so 24 bytes must be there before
        // it is read.
        if (at + 24 > len) {
            inside = false;
            break;
        }
        uint32_t objectLength;
        std::memcpy(&objectLength, p + at + 20, sizeof objectLength);
        // In 32 bits a length near 4 GiB would wrap and could land back inside the buffer, so a
        // wrong place would be taken for the next slot.
        at += KVT_IMG_SLOT + uint64_t(objectLength);
        if (at > len) {
            inside = false;
            break;
        }
    }
    if (inside && at + KVT_IMG_TAIL <= len && std::memcmp(p + at, KVT_IMG_TAIL_EYECATCHER, kCompare) == 0) {
        SQLU_TAIL_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_TAIL_MSG, b->action, b->eduId};
        std::memcpy(m.tail, p + at, sizeof m.tail);
        // With a tail found, *length stays as read. If the agent cannot be told, the controller's
        // state goes to done, while the return code is still 0.
        if (sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats) != 0) {
            sqlumTraceCondition(b, kProbeTail, "Media controller -- Failed to write msg to agent queue. Queue name is %.17s",
                                b->agentQueueName);
            b->state = SQLUM_ST_DONE;
        }
        return 0;
    }
    // Without a tail only whole units count: 10000 bytes with a unit of 4096 become 8192, and less
    // than one unit becomes 0. For the 4 MiB unit the mask gives the same result as the division.
    if (len % unit) *length = uint32_t(unit == 4194304 ? len & ~uint64_t(0x3FFFFF) : (len / unit) * unit);
    return 0;
}

int32_t sqlumCheckMediaSeq(sqlumciblkh* b) {
    const int16_t seq = int16_t(sqluMediaU16(b->headerMsg.mediaHeader, KVT_IMG_media_sequence));
    // The number indexes the slots below, so it is bounded first. Read as signed, a header value
    // such as 40000 turns negative and fails the lower bound.
    if (seq < 1 || seq > int16_t(KVT_IMG_MAX_MEDIA))
        return sqlumReportError(b, kProbeSeq, SQLUM_SEQ_MISMATCH, nullptr,
                                "Media controller -- Sequence number does not match image: %s", "out of range");
    sqluTakeSeqLatch(&b->seq);
    // A disk restore opened its file by a claimed number, so the header must carry that same
    // number. Other devices have no such check and take the number the medium brings.
    if (b->action == SQLU_ACTION_RESTORE && b->deviceType == SQLUM_DEV_DISK && seq != b->claimedSeq) {
        sqluReleaseSeqLatch(&b->seq);
        char detail[64];
        std::snprintf(detail, sizeof detail, "File was %d, media header was %d", b->claimedSeq, seq);
        return sqlumReportError(b, kProbeSeq + 1, SQLUM_SEQ_MISMATCH, nullptr,
                                "Media controller -- Sequence number does not match image: %s", detail);
    }
    // sendAddress stamps this number into each buffer it hands on, and sqlumMarkSeqDone uses it to
    // find the slot to finish.
    b->restoreMediaSeq = seq;
    char& slot = b->seq.slots[seq];
    if (slot == '0' || slot == '1') {
        slot = '2';
        sqluReleaseSeqLatch(&b->seq);
        return 0;
    }
    // The lowest number still free goes into the warning's tokens, 0 if none is left. With slots 1
    // to 3 at '3', '2' and '0' it is 3. The scan runs before the latch is released so that the
    // slots cannot change under it.
    int32_t lowest = 0;
    for (int32_t i = 1; i <= int32_t(KVT_IMG_MAX_MEDIA) && !lowest; ++i)
        if (b->seq.slots[i] == '0') lowest = i;
    sqluReleaseSeqLatch(&b->seq);
    char tokens[SQLUM_TOKENS_SIZE];
    std::snprintf(tokens, sizeof tokens, "%.65s%c%d", b->targetPath, SQLCA_TOKEN_SEPARATOR, lowest);
    return sqlumReportWarning(b, kProbeSeq + 2, SQLUM_SEQ_DONE_ALREADY, tokens,
                              "Media controller -- Sequence %d has already been processed", seq);
}

void sqlumMarkSeqDone(sqlumciblkh* b) {
    // Without a valid number there is no slot to finish, and an index outside the range must not
    // reach the array.
    if (b->restoreMediaSeq < 1 || b->restoreMediaSeq > int16_t(KVT_IMG_MAX_MEDIA)) return;
    sqluTakeSeqLatch(&b->seq);
    b->seq.slots[b->restoreMediaSeq] = '3';
    sqluReleaseSeqLatch(&b->seq);
}
