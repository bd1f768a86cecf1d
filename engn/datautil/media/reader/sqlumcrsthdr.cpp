// The media reader's media header: one aligned 4096-byte read, the checks
// of its eye-catcher, level and transfer size, the transfer-size rule, the
// sequence check, and the header message to the agent.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqlumedia.h"

namespace {

// Reads and checks a medium's header block and tells the agent the result before data is read.
// sqlumMRSendMediaHeader leads: with a tail detection word of 1 or 3 it calls
// sqlumMRReadMediaHeader, whose block goes to checkHeader or, if the read failed, to readFailure;
// with another word it only counts the medium. The findings gather in b->headerMsg, and its
// bufferSize later sets the read length in sqlumMRFillBuffer. After a failed read or check no
// header message is sent.
constexpr uint32_t kProbe = 700;

const char* deviceName(const sqlumciblkh* b) { return b->initiate()->deviceName; }

bool localReader(const sqlumciblkh* b) { return b->deviceClass() == 'L' || b->deviceClass() == 'S'; }

// The header's transfer size is trusted only when a reader can use it.
bool usableTransferSize(uint32_t size) {
    // Zero must be refused, since sqlumChooseTransferSize divides by this value. With a page of
    // 4096, for example, 6000 fails and 8192 passes if the maximum allows it.
    return size != 0 && size % KVT_IMG_PAGE == 0 && size <= KVT_IMG_MAX_TRANSFER;
}

// Chooses the code and tokens for a read that gave no usable block. Local devices and vendor
// devices have separate rules, as a vendor failure names the library or the kind of device instead
// of a path.
int32_t readFailure(sqlumciblkh* b, int32_t rc, uint32_t got) {
    char tokens[SQLUM_TOKENS_SIZE];
    if (localReader(b)) {
        if ((rc != 0 && got == 0) || rc == SQLUM_END_OF_DISKETTE || rc == SQLUM_END_OF_TAPE || rc == SQLUM_END_OF_FILE) {
            const int32_t code = sqlumMRHeaderTokens(b, 2060, deviceName(b), nullptr, 0, tokens);
            return sqlumReportWarning(b, kProbe + 1, code, tokens, "Media controller -- Device %.200s is empty",
                                      deviceName(b));
        }
        if (rc == SQLUM_ACCESS_DENIED) {
            sqlumTokenText(tokens, deviceName(b));
            return sqlumReportWarning(b, kProbe + 2, SQLUM_ACCESS_DENIED, tokens,
                                      "Media controller -- Access denied: 0x%08x", b->reason);
        }
        std::snprintf(tokens, sizeof tokens, "%d", b->reason);
        return sqlumReportWarning(b, kProbe + 3, rc, tokens,
                                  "Media controller -- Problem reading header from device: 0x%08x", b->reason);
    }
    if (rc == SQLUM_OBJECT_LAST || rc == SQLUM_OBJECT_ENDED) {
        const int32_t code = sqlumMRHeaderTokens(b, SQLUM_NO_MEDIA_HEADER, deviceName(b), nullptr, 0, tokens);
        return sqlumReportWarning(b, kProbe + 4, code, tokens,
                                  "Media controller -- Problem reading header from device %.200s", deviceName(b));
    }
    if (rc == SQLUM_VENDOR_FAILED || rc == SQLUM_DEVICE_ERROR)
        sqlumTokenTextReason(tokens, rc == SQLUM_VENDOR_FAILED ? b->module.name : sqlumVendorKindName(b->deviceClass()),
                             b->reason);
    else
        sqlumTokenReasonText(tokens, b->reason, sqlumVendorKindName(b->deviceClass()));
    return sqlumReportWarning(b, kProbe + 5, rc, tokens, "Media controller -- problem reading from vendor device");
}

// Checks the block read and fills the header message: 0 or the code reported.
int32_t checkHeader(sqlumciblkh* b, const uint8_t* block, uint32_t got) {
    char tokens[SQLUM_TOKENS_SIZE];
    // The length is tested first, so a short read counts as a missing header and the comparison
    // stays within the bytes that were read.
    if (got < KVT_IMG_EYECATCHER_COMPARE || std::memcmp(block, KVT_IMG_MEDIA_EYECATCHER, KVT_IMG_EYECATCHER_COMPARE) != 0) {
        int32_t code = SQLUM_NO_MEDIA_HEADER;
        if (localReader(b)) code = sqlumMRHeaderTokens(b, code, deviceName(b), nullptr, 0, tokens);
        else sqlumTokenText(tokens, sqlumVendorKindName(b->deviceClass()));
        return sqlumReportWarning(b, kProbe + 10, code, tokens, "Media controller -- No media header found on device %.200s",
                                  deviceName(b));
    }
    SQLU_MEDIA_HEADER header{};
    const int rc = sqluReadMediaHeader(block, got, header);
    // A header that could not be decoded gives size 0, and its fields are not looked at.
    const uint32_t image = rc == 0 ? sqluMediaU32(header, KVT_IMG_media_transfer_size) : 0;
    if (rc != 0 || !usableTransferSize(image))
        return sqlumReportWarning(b, kProbe + 11, SQLUM_BAD_HEADER, nullptr,
                                  "Media controller -- Unsupported cross-platform or invalid media header found");
    b->headerMsg.mediaHeader = header;
    b->backupBufferSize = image;
    const uint32_t given = b->initiate()->bufferSize;
    // A given size of 0 means no preference, and the image's own size is taken.
    const uint32_t chosen = given ? sqlumChooseTransferSize(given, image) : image;
    if (chosen != given && given) {
        char text[96];
        std::snprintf(text, sizeof text, "Transfer buffer size was changed from %d to %d\n", int(given), int(chosen));
        sqlt_logerr_str(SQLUM_COMPONENT, SQLUM_FN_READER, kProbe + 12, text, nullptr, 0, SQLT_LEVEL_WARNING);
    }
    // The size to read with, which may be several image buffers; the image's own size is kept
    // apart in originalBufferSize.
    b->headerMsg.bufferSize = chosen;
    b->originalBufferSize = image;
    // Last, because the header message must be filled by then; the result of this check becomes
    // the result of the whole.
    return sqlumCheckMediaSeq(b);
}

}  // namespace

// The reader takes a power-of-two count of the image's buffers that fits the
// default (so a default of 3 image buffers reads 2 at a time), at least one.
uint32_t sqlumChooseTransferSize(uint32_t given, uint32_t image) {
    if (given < image) return image;
    // Doubles only while the doubled count still fits, so the product stays within the given size
    // and cannot overflow. With room for 7 image buffers the limit is 3: the count goes from 1 to
    // 2 to 4 and stops there.
    uint32_t count = 1;
    while (count <= (given / image) / 2) count *= 2;
    return image * count;
}

// Fills the tokens and returns the code to report, which may differ from the one passed in. On
// diskette or tape a restore gets 2042 with the real code as first token: 2060 on a tape is
// reported as 2042 with the tokens 2060 and the device. Callers must report the returned code, not
// their own.
int32_t sqlumMRHeaderTokens(sqlumciblkh* b, int32_t code, const char* device, const char*, size_t, char* tokens) {
    tokens[0] = 0;
    if (b->deviceType == SQLUM_DEV_DISKETTE || b->deviceType == SQLUM_DEV_TAPE) {
        // The code goes back with empty tokens.
        if (b->action == SQLU_ACTION_LOAD_COPY_RESTORE && code == SQLUM_NO_MEDIA_HEADER) return code;
        std::snprintf(tokens, SQLUM_TOKENS_SIZE, "%d%c%.*s", code, SQLCA_TOKEN_SEPARATOR, 60, device);
        return b->action == SQLU_ACTION_RESTORE ? 2042 : code;
    }
    std::snprintf(tokens, SQLUM_TOKENS_SIZE, "%.68s", device);
    return code;
}

int32_t sqlumMRReadMediaHeader(sqlumciblkh* b) {
    // The size is the alignment itself, which meets aligned_alloc's demand for a multiple of it.
    void* block = std::aligned_alloc(KVT_IMG_MEDIA_BLOCK, KVT_IMG_MEDIA_BLOCK);
    if (!block)
        return sqlumReportWarning(b, kProbe + 20, SQLUM_NO_MEMORY, nullptr,
                                  "Media controller -- problem allocating private memory. zrc = %08x", SQLUM_NO_MEMORY);
    // After a short read the rest of the block is zero and not leftover memory.
    std::memset(block, 0, KVT_IMG_MEDIA_BLOCK);
    uint32_t got = KVT_IMG_MEDIA_BLOCK;
    int32_t rc;
    if (localReader(b)) {
        rc = sqlumReadLocal(b, block, &got);
        rc = rc == 0 ? checkHeader(b, static_cast<uint8_t*>(block), got) : readFailure(b, rc, got);
    } else {
        rc = sqlumVendorRead(b, b->vendorHandle, block, &got);
        // A vendor may report the last object together with the data, so a full block with that
        // code is still a header; a shorter one is a failure.
        if (rc == 0 || (rc == SQLUM_OBJECT_LAST && got == KVT_IMG_MEDIA_BLOCK)) rc = checkHeader(b, static_cast<uint8_t*>(block), got);
        else rc = readFailure(b, rc, got);
    }
    std::free(block);
    if (rc != 0) {
        // The medium is of no use without its header, so it is closed here, whether the read or a
        // check failed.
        if (sqlumIsVendorClass(b->deviceClass())) (void)sqlumVendorEnd(b, b->vendorHandle, &b->vendorOut, 0);
        else (void)sqlumCloseLocalDevice(b);
    } else {
        b->isFirstBuf = 1;
    }
    return rc;
}

int32_t sqlumMRSendMediaHeader(sqlumciblkh* b) {
    const uint32_t word = b->initiate()->tailDetection;
    // Clears what the previous medium left, above all its buffer size.
    b->headerMsg = SQLU_MEDIA_HEADER_MSG{};
    if (word == 1 || word == 3) {
        if (int32_t rc = sqlumMRReadMediaHeader(b)) return rc;
    } else {
        const int32_t seq = int32_t(++b->newDeviceCount);
        // Only numbers from 1 to KVT_IMG_MAX_MEDIA have a slot to move; a number beyond that is
        // still counted and stored.
        if (seq >= 1 && seq <= int32_t(KVT_IMG_MAX_MEDIA)) (void)sqluMoveSlot(&b->seq, seq, '0', '2');
        b->restoreMediaSeq = int16_t(seq);
        // Zero makes sqlumMRFillBuffer fall back to the buffer's own size.
        b->headerMsg.bufferSize = 0;
    }
    b->headerMsg.head = {sizeof b->headerMsg, sqluKind::SQLU_MEDIA_HEADER_MSG, b->action, b->eduId};
    if (sqluWriteMsg(&b->queues.agent, &b->headerMsg.head, &b->agentStats) != 0)
        return sqlumReportError(b, kProbe + 30, SQLUM_QUEUE_ERROR, nullptr,
                                "Media controller -- Failed to write to the agent queue. Queue name %.17s",
                                b->agentQueueName);
    // Set only once the message is out: after a warning the state table uses it to choose between
    // starting the medium again and reading on.
    b->mediaHeaderInited = 1;
    b->state = SQLUM_ST_MEDIA_TYPE;
    return 0;
}
