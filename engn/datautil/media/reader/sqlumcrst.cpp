// The media reader, the reading EDU "kvtmed": its start, its state table,
// the start of each medium, and the buffers it fills and hands on to the
// restore's buffer manipulators or the load's formatters.
#include <cstdio>
#include <cstring>
#include <new>

#include "imageformat.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlulppState.h"
#include "sqlumedia.h"

// Holds the steps behind the reader's state table: accept the parameters, start a medium according
// to its device class, fill buffers and hand them on, change to another device, end and close. The
// steps share one control block and leave the next state in b->state, which often tells more than
// the return value, since some failures return 0 with the state set to SQLUM_ST_DONE. A buffer is
// the reader's own while b->buffer points to it; sqlumMRHandOn gives it away, and sqlumMRClose
// does so for one still held. A medium must be started before sqlumMRBufferStep can fill from it.
void sqlumHoldSigpipe();

namespace {

// Each report below adds its own offset to this base, so the number alone tells the place; a new
// report needs an offset not used yet.
constexpr uint32_t kProbe = 900;

bool validAction(int32_t a) {
    return a == SQLU_ACTION_RESTORE || a == SQLU_ACTION_LOAD || a == SQLU_ACTION_LOAD_COPY_RESTORE;
}
const char* deviceName(const sqlumciblkh* b) { return b->initiate()->deviceName; }

// Tells the agent what kind of medium was found. If the queue refuses the message the state
// becomes SQLUM_ST_DONE, which ends the state loop; the caller then returns 0 and leaves it to the
// state to show the failure.
int32_t sendMediaType(sqlumciblkh* b, char type, int16_t sequence) {
    SQLU_DEVICE_MSG m{};
    m.head = {sizeof m, sqluKind::SQLU_MEDIA_TYPE_MSG, b->action, b->eduId};
    m.deviceType = type;
    m.sequence = sequence;
    if (sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats) == 0) return 0;
    sqlumTraceCondition(b, kProbe + 1, "Media controller -- Failed to write to the agent queue. Queue name %.17s",
                        b->agentQueueName);
    b->state = SQLUM_ST_DONE;
    return -1;
}

// Turns a failed local start into a report. Code 3 and SQLUM_UNKNOWN_END go out as errors, the
// rest as warnings, and the tokens are laid out to suit the code; a code without a branch of its
// own is reported with empty tokens.
void reportLocalStart(sqlumciblkh* b, int32_t rc) {
    char tokens[SQLUM_TOKENS_SIZE] = {};
    if (rc == 3 || rc == SQLUM_UNKNOWN_END) {
        // SQLUM_UNKNOWN_END puts 0 in place of the reason; code 3 shows b->reason.
        std::snprintf(tokens, sizeof tokens, "%d%c%.60s", rc == SQLUM_UNKNOWN_END ? 0 : b->reason, SQLCA_TOKEN_SEPARATOR,
                      deviceName(b));
        sqlumReportError(b, kProbe + 2, rc, tokens, "Media controller -- device initialization error (zrc = 0x%08x)", rc);
        return;
    }
    char detail[306];
    if (rc == SQLUM_NO_FILE_LEFT) std::snprintf(detail, sizeof detail, "Finished reading images on %s", deviceName(b));
    else std::snprintf(detail, sizeof detail, "Unable to initialize device %s (zrc = 0x%08x)", deviceName(b), rc);
    if (rc == 2031 || rc == SQLUM_BAD_DEVICE) sqlumTokenText(tokens, deviceName(b));
    else if (rc == SQLUM_DEVICE_ERROR) sqlumTokenTextReason(tokens, deviceName(b), b->reason);
    else if (rc == SQLUM_ACCESS_DENIED) sqlumTokenText(tokens, b->targetPath);
    else if (rc == SQLUM_IO_ERROR) sqlumTokenReasonText(tokens, b->reason, deviceName(b));
    sqlumReportWarning(b, kProbe + 3, rc, tokens, "Media controller -- %s", detail);
}

// Reports first and ends the vendor session after: the tokens and the text use b->reason, which
// has to be read before another vendor call is made.
void reportVendorStart(sqlumciblkh* b, int32_t rc) {
    char tokens[SQLUM_TOKENS_SIZE] = {};
    if (rc == SQLUM_VENDOR_FAILED || rc == SQLUM_LIB_NOT_LOADED || rc == SQLUM_DEVICE_ERROR || rc == SQLUM_LIB_NO_ENTRY)
        sqlumTokenTextReason(tokens, b->initiate()->vendorLibrary, b->reason);
    else if (rc == SQLUM_BAD_DEVICE) sqlumTokenText(tokens, b->initiate()->vendorLibrary);
    else if (rc == -2033) std::snprintf(tokens, sizeof tokens, "%d", b->reason);
    sqlumReportWarning(b, kProbe + 4, rc, tokens, "Media controller -- vendor device initialization error (zrc = 0x%08x)",
                       b->reason);
    (void)sqlumVendorEnd(b, b->vendorHandle, &b->vendorOut, SQLU_VENDOR_END_ABORT_OPEN);
}

// A load's input from the client: a disk file by the name the client gave,
// begun with the file's flags.
int32_t startClientFile(sqlumciblkh* b) {
    b->deviceType = SQLUM_DEV_DISK;
    std::snprintf(b->targetPath, sizeof b->targetPath, "%s", deviceName(b));
    const int32_t rc = sqlulRemNextFile(b->remote);
    if (rc == 0) return 0;
    // The remote code is kept as the reason, while the caller gets a code of the reader's own. For
    // a load the difference matters: SQLUM_BAD_DEVICE stops sqlumMRStartMedia from sending a media
    // type, SQLUM_IO_ERROR does not.
    b->reason = rc;
    return rc == SQLO_NOT_FOUND ? SQLUM_BAD_DEVICE : SQLUM_IO_ERROR;
}

// The next data of the client's file into the held buffer.
int32_t fillFromClient(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, uint32_t length) {
    uint32_t copied = 0;
    const int32_t rc = sqlulRemGetData(b->remote, length, buffer->data, &copied);
    // Set before rc is looked at, so bytes that arrive together with the end of the file are still
    // handed on. The count is capped at what was asked for: 40000 reported for a request of 32768
    // gives 32768.
    buffer->used = copied < length ? copied : length;
    if (rc == 0) return 0;
    char token[SQLUM_TOKENS_SIZE];
    sqlumTokenText(token, deviceName(b));
    if (rc == SQLO_END_OF_FILE)
        return sqlumReportWarning(b, kProbe + 24, SQLUM_END_OF_FILE, token,
                                  "Media controller -- End of file encountered on %.200s", deviceName(b));
    b->reason = rc;
    return sqlumReportWarning(b, kProbe + 25, SQLUM_IO_ERROR, token, "Media controller -- Problem reading from %.200s",
                              deviceName(b));
}

}  // namespace

// Answers the agent's first message. A failed queue write also returns 0, with the state at
// SQLUM_ST_DONE instead of SQLUM_ST_PARMS_OK.
int32_t sqlumMRInitiate(sqlumciblkh* b) {
    b->action = b->initiate()->head.action;
    // The name came in a message and is used as a C string from here on, so its last byte is
    // forced to zero.
    b->initiate()->deviceName[sizeof b->initiate()->deviceName - 1] = 0;
    // A client's file is named as the client knows it: nothing of this
    // system's file system tells its type.
    if (b->remote) b->deviceType = SQLUM_DEV_DISK;
    const int32_t rc = b->remote ? 0 : sqlumGetDeviceType(b);
    if (rc == SQLUM_UNKNOWN_END) {
        char token[SQLUM_TOKENS_SIZE];
        sqlumTokenText(token, deviceName(b));
        return sqlumReportError(b, kProbe + 10, SQLUM_BAD_DEVICE, token, "Media controller -- invalid media type: 0x%08x",
                                b->reason);
    }
    if (rc) return rc;
    SQLU_DEVICE_MSG m{};
    m.head = {sizeof m, sqluKind::SQLU_PARMSOK_MSG, b->action, b->eduId};
    // Placeholders: this message only accepts the parameters, and the type itself follows from
    // sendMediaType once the medium is started.
    m.deviceType = '?';
    m.sequence = -1;
    if (sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats) != 0) {
        sqlumTraceCondition(b, kProbe + 11, "Media controller -- failed to write to queue: %.17s", b->agentQueueName);
        b->state = SQLUM_ST_DONE;
        return 0;
    }
    b->state = SQLUM_ST_PARMS_OK;
    return 0;
}

// Opens the medium by its class and tells the agent its type. A load goes straight on to the media
// header; the other actions stop in SQLUM_ST_TYPE_SENT until the agent says to continue.
int32_t sqlumMRStartMedia(sqlumciblkh* b) {
    const int32_t action = b->initiate()->head.action;
    if (!validAction(action))
        return sqlumReportError(b, kProbe + 20, -93, nullptr,
                                "Media controller -- invalid action type from agent. action type = %d", action);
    b->action = action;
    const char cls = b->deviceClass();
    int32_t rc;
    if (sqlumIsVendorClass(cls)) {
        rc = sqlumInitVendorDevice(b);
        // The type is sent after a success, and also after a failure that is not among these five
        // codes; such a failure is reported after the message.
        if (rc != SQLUM_NO_FILE_LEFT && rc != SQLUM_VENDOR_FAILED && rc != SQLUM_LIB_NOT_LOADED &&
            rc != SQLUM_DEVICE_ERROR && rc != SQLUM_BAD_DEVICE && sendMediaType(b, cls, b->restoreMediaSeq) != 0)
            return 0;
        if (rc) {
            reportVendorStart(b, rc);
            return rc;
        }
    } else if (cls == 'I') {
        // Input type 'I' is read from a listening data socket: a device of kind 'R'.
        b->socketDevice.kind = SQLUM_SOCKET_DEVICE_KIND;
        int32_t result[2] = {};
        // The socket is started only when the vendor information could be built; either failure
        // ends in the same warning below.
        if ((rc = sqlumBuildVendorInfo(b)) == 0) rc = sqlusInitSocketMedia(b, result);
        if (rc) {
            sqluReportErrToDiag("init socket dev", rc, 0, __LINE__, "sqlumcrst");
            return sqlumReportWarning(b, kProbe + 21, rc, nullptr, "Media controller -- %s", "init socket dev");
        }
    } else if (sqlumIsLocalClass(cls)) {
        uint32_t options = SQLO_OPEN_READ | SQLO_OPEN_FRESH;
        // Only a load asks for direct I/O. With ioMode 4 it is direct or nothing; otherwise the
        // flag that allows cached reading is added.
        if (action == SQLU_ACTION_LOAD)
            options |= b->ioMode == 4 ? SQLO_OPEN_DIRECT : (SQLO_OPEN_DIRECT | SQLO_OPEN_DIRECT_OR_CACHED);
        if (b->returnToAgent) {
            // The data comes from the load's remote side: wait for its start.
            rc = sqlumMRWaitRemoteInit(b);
            // SQLUM_BAD_DEVICE goes on to the common report below; another failure of the wait
            // ends the reader here.
            if (rc != 0 && rc != SQLUM_BAD_DEVICE) {
                sqlumTraceCondition(b, kProbe + 23, "Media controller -- Problem waiting for remote load init");
                b->state = SQLUM_ST_DONE;
                return rc;
            }
        } else if (b->remote) {
            rc = startClientFile(b);
        } else if ((rc = sqlumGetDeviceType(b)) == 0) {
            // Direct I/O is for files. A FIFO opened for it meets its writer
            // first and is refused after (EINVAL): the writer is left with no
            // reader, and what it writes before the second open fails.
            if (b->deviceType != SQLUM_DEV_DISK) options &= ~(SQLO_OPEN_DIRECT | SQLO_OPEN_DIRECT_OR_CACHED);
            rc = sqlumOpenDevice(b, options, 0);
        }
        // A restore's agent gets the type even when the open failed. A load's agent gets none for
        // these three codes, only the report that follows.
        const bool sendType = action == SQLU_ACTION_RESTORE ||
                              (rc != SQLUM_BAD_DEVICE && rc != SQLUM_UNKNOWN_END && rc != SQLO_PATH_NOT_FOUND);
        if (sendType && sendMediaType(b, b->deviceType, -1) != 0) return 0;
        if (rc) {
            reportLocalStart(b, rc);
            return rc;
        }
    } else {
        return sqlumReportError(b, kProbe + 22, SQLUM_UNKNOWN_END, nullptr,
                                "Media controller -- unexpected device type. dev type = %d", cls);
    }
    if (action == SQLU_ACTION_LOAD) {
        // The preparser's state is reset for each medium, before the first data of the new file
        // can reach it.
        if (b->preparseState) b->preparseState->newFile();
        return sqlumMRSendMediaHeader(b);
    }
    b->state = SQLUM_ST_TYPE_SENT;
    return 0;
}

// Moves the data at least 32868 bytes into the allocation and up to a page boundary. The gap in
// front is where sqlumCarryPartialRecord puts carried bytes when it moves the data pointer back.
// With a page of 4096, for example, 0x10000 becomes 0x18064 and then 0x19000. The mask needs a
// page size that is a power of two, and the allocation must hold the gap, the rounding and 32768
// bytes of data. The call is not repeatable: another one moves the pointer on again.
void sqlumAlignBuffer(SQLU_XFER_BUFFER* buffer) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(buffer->data) + 32868;
    const uintptr_t aligned = (at + KVT_IMG_PAGE - 1) & ~uintptr_t(KVT_IMG_PAGE - 1);
    buffer->data = reinterpret_cast<uint8_t*>(aligned);
    buffer->size = 32768;
}

int32_t sqlumMRFillBuffer(sqlumciblkh* b) {
    SQLU_XFER_BUFFER* buffer = b->buffer;
    // The size settled with the media header, or the buffer's own when that is 0, and never more
    // than the buffer holds: 65536 settled for a load buffer of 32768 reads 32768.
    uint32_t length = b->headerMsg.bufferSize ? b->headerMsg.bufferSize : buffer->size;
    if (length > buffer->size) length = buffer->size;
    if (b->action == SQLU_ACTION_LOAD && b->remote && !b->returnToAgent) return fillFromClient(b, buffer, length);
    if (b->action == SQLU_ACTION_LOAD && b->socket) {
        const int32_t rc = sqlumCarryPartialRecord(b, buffer, &length);
        // A negative code drops what was read. A positive one may come with the last data, which
        // stays in the buffer.
        if (rc < 0) buffer->used = 0;
        return rc;
    }
    return sqlumMediaController(b, buffer->data, &length);
}

// Gives the held buffer away: with data to the current full queue, empty to the return queue.
// Without a held buffer it does nothing.
int32_t sqlumMRHandOn(sqlumciblkh* b) {
    SQLU_XFER_BUFFER* buffer = b->buffer;
    if (!buffer) return 0;
    // Cleared before the put, so that a later sqlumMRClose cannot hand the same buffer on twice.
    b->buffer = nullptr;
    if (buffer->used == 0) return sqlumPutBuffer(b, buffer, b->returnQueue);
    // The first-buffer mark goes on the first buffer that has data; an empty one returned above
    // leaves the mark for the next.
    buffer->flags = uint32_t(b->isFirstBuf);
    b->isFirstBuf = 0;
    const int32_t rc = sqlumPutBuffer(b, buffer, b->currentFull);
    // A restore killed here has data of the image in flight between the
    // reader and the buffer manipulators.
    if (rc == 0 && b->action != SQLU_ACTION_LOAD) KVT_KILLPOINT("media.buffer.read");
    return rc;
}

int32_t sqlumMRBufferStep(sqlumciblkh* b) {
    // Set first, so that a report or a close further down can still replace it.
    b->state = SQLUM_ST_READING;
    SQLU_MSG_HEAD* m = b->msgB();
    m->length = SQLUM_AREA_B;
    const int32_t rc = sqluReadMsg(&b->queues.empty, m, 41, 20, &b->bufferStats);
    if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) {
        // Nothing to fill yet. For actions other than a load, this makes the next round look at
        // the agent's queue before it comes back here.
        b->pollFirst = 1;
        return 0;
    }
    if (rc != 0)
        return sqlumReportWarning(b, kProbe + 30, SQLUM_QUEUE_ERROR, "2", "Media controller -- error reading queue. rc = %d",
                                  rc);
    switch (m->kind) {
    case sqluKind::SQLU_BUFADDR_MSG: {
        b->buffer = reinterpret_cast<SQLU_BUF_ADDR_MSG*>(m)->buffer;
        b->buffer->taken = 1;
        if (b->action == SQLU_ACTION_LOAD) sqlumAlignBuffer(b->buffer);
        // Zeroed so that a fill that fails before it counts anything leaves an empty buffer, which
        // goes to the return queue. The result of the fill is not used here: the buffer is handed
        // on either way.
        b->buffer->used = 0;
        (void)sqlumMRFillBuffer(b);
        return sqlumMRHandOn(b);
    }
    case sqluKind::SQLU_END_OF_LOAD_MSG: return sqlumMREnd(b);
    case sqluKind::SQLU_WARNING_MSG: {
        char token[SQLUM_TOKENS_SIZE];
        sqlumTokenText(token, deviceName(b));
        return sqlumReportWarning(b, kProbe + 31, reinterpret_cast<SQLU_WARNING_MSG*>(m)->ca.sqlcode, token,
                                  "Media controller -- ");
    }
    case sqluKind::SQLU_TERMINATE_MSG:
        // A load stops at once. The other actions only note that the agent's queue is to be read
        // next and stay in their state.
        if (b->action == SQLU_ACTION_LOAD) return sqlumMRClose(b, SQLU_VENDOR_END_ABANDON);
        b->pollFirst = 1;
        return 0;
    default:
        return sqlumReportError(b, kProbe + 32, -94, nullptr,
                                "Media controller -- unexpected message/buffer received. msg type = %d", m->kind);
    }
}

// Sends the end message that belongs to the action, then closes. A failed write is only traced,
// and the medium is closed all the same.
int32_t sqlumMREnd(sqlumciblkh* b) {
    uint32_t kind;
    switch (b->action) {
    case SQLU_ACTION_RESTORE: kind = sqluKind::SQLU_END_OF_RESTORE_MSG; break;
    case SQLU_ACTION_LOAD: kind = sqluKind::SQLU_END_OF_LOAD_MSG; break;
    case SQLU_ACTION_LOAD_COPY_RESTORE: kind = sqluKind::SQLU_END_OF_COPY_MSG; break;
    default:
        sqlumReportError(b, kProbe + 40, -93, nullptr, "Media controller -- invalid action type. action type = %d",
                         b->action);
        return sqlumMRClose(b, SQLU_VENDOR_END_ABANDON);
    }
    SQLU_END_MSG m{};
    m.head = {sizeof m, kind, b->action, b->eduId};
    if (sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats) != 0)
        sqlumTraceCondition(b, kProbe + 41, "Media controller -- Failed to write to the agent queue. Queue name %.17s",
                            b->agentQueueName);
    return sqlumMRClose(b, SQLU_VENDOR_END_KEEP);
}

// Ends the medium in the way its class needs, hands on a held buffer and sets SQLUM_ST_DONE. A
// failing close is traced but not returned: the result is always 0.
int32_t sqlumMRClose(sqlumciblkh* b, int32_t vendorAction) {
    // In SQLUM_ST_WAITING no device is taken to be open, so the device part is skipped.
    if (b->state != SQLUM_ST_WAITING) {
        const char cls = b->deviceClass();
        int32_t rc = 0;
        if (sqlumIsVendorClass(cls)) rc = sqlumVendorEnd(b, b->vendorHandle, &b->vendorOut, vendorAction);
        else if (cls == 'I') {
            int32_t result[2] = {};
            rc = sqlusSocketMediaClose(&b->socketDevice, result);
        } else if (!b->remote && !b->returnToAgent)
            rc = sqlumCloseLocalDevice(b);
        if (rc) sqltData(SQLUM_FN_READER, kProbe + 50, sizeof rc, &rc);
    }
    if (b->buffer) (void)sqlumMRHandOn(b);
    b->state = SQLUM_ST_DONE;
    return 0;
}

// Closes the current medium and starts the one named in the agent's message, which must still lie
// in areaB.
int32_t sqlumMRNewDevice(sqlumciblkh* b) {
    (void)sqlumMRClose(b, SQLU_VENDOR_END_KEEP);
    const auto* m = reinterpret_cast<const SQLU_NEW_DEVICE_MSG*>(b->areaB);
    char* name = b->initiate()->deviceName;
    std::memcpy(name, m->deviceName, 216);
    // The copy brings 216 bytes and perhaps no terminator; zeroing the rest removes what a longer
    // old name left behind.
    std::memset(name + 216, 0, sizeof b->initiate()->deviceName - 216);
    // The close left SQLUM_ST_DONE, which would end the state loop if the start did not change it.
    b->state = SQLUM_ST_WAITING;
    b->isFirstBuf = 1;
    const int32_t rc = sqlumMRStartMedia(b);
    // A load has sent its header within the start, so it reads on without waiting for the agent to
    // continue.
    if (b->action == SQLU_ACTION_LOAD && b->state == SQLUM_ST_MEDIA_TYPE) b->state = SQLUM_ST_READING;
    return rc;
}

// Waits on the buffer queue, without a limit on the number of tries, for word that the remote side
// has begun. SQLU_CONTINUE_MSG gives 0 and a warning gives its sqlcode; both set the disk type,
// which sqlumMRStartMedia may then send. Another message ends the reader.
int32_t sqlumMRWaitRemoteInit(sqlumciblkh* b) {
    SQLU_MSG_HEAD* m = b->msgB();
    for (;;) {
        m->length = SQLUM_AREA_B;
        const int32_t rc = sqluReadMsg(&b->queues.empty, m, 37, 20, &b->bufferStats);
        if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) continue;
        if (rc != 0) {
            sqlumTraceCondition(b, kProbe + 60, "Media controller -- Failed to read from MR queue");
            b->state = SQLUM_ST_DONE;
            return rc;
        }
        break;
    }
    if (m->kind == sqluKind::SQLU_CONTINUE_MSG) {
        b->deviceType = SQLUM_DEV_DISK;
        return 0;
    }
    if (m->kind == sqluKind::SQLU_WARNING_MSG) {
        b->deviceType = SQLUM_DEV_DISK;
        return reinterpret_cast<SQLU_WARNING_MSG*>(m)->ca.sqlcode;
    }
    sqlumTraceCondition(b, kProbe + 61, "Media controller -- Received invalid message from agent. msgType = %d", m->kind);
    b->state = SQLUM_ST_DONE;
    return -1;
}
