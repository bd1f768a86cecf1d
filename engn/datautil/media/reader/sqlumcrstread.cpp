// Reading the next block through the device class, and the end of an
// object or file: the next vendor object or restore file with its media
// header, or the warning the agent decides on.
#include <cstdio>
#include <cstring>

#include "sqluint.h"
#include "sqlumedia.h"

namespace {

// Base of the probe numbers. Each report in this file adds its own offset from 1 to 10, so a
// logged probe such as 804 points to exactly one call, here a failed vendor read. Keep the offsets
// distinct.
constexpr uint32_t kProbe = 800;

const char* deviceName(const sqlumciblkh* b) { return b->initiate()->deviceName; }

// Decides what an end of file means in localEnded: these two actions go on to the next restore
// file unless the device is a pipe, other actions stop with a warning.
bool readsAnImage(const sqlumciblkh* b) {
    return b->action == SQLU_ACTION_RESTORE || b->action == SQLU_ACTION_LOAD_COPY_RESTORE;
}

int32_t allProcessed(sqlumciblkh* b) {
    return sqlumReportWarning(b, kProbe + 1, SQLUM_NO_FILE_LEFT, nullptr, "Media controller -- all restore files processed");
}

// The held buffer's data goes on before the next medium is read, so that
// every buffer carries the sequence of the medium its data came from.
void handOnHeld(sqlumciblkh* b) {
    // With no buffer held there is nothing to pass on. The hand-on's result is dropped, so a
    // failure here does not stop the change of medium.
    if (b->buffer) (void)sqlumMRHandOn(b);
}

int32_t vendorEnded(sqlumciblkh* b) {
    if (sqlumVendorEnd(b, b->vendorHandle, &b->vendorOut, SQLU_VENDOR_END_KEEP) != 0) b->devInited = 0;
    // Marked while the block still describes the finished object, since sqlumInitVendorDevice
    // below sets up the next one.
    sqlumMarkSeqDone(b);
    char tokens[SQLUM_TOKENS_SIZE];
    // A load does not go on to another object by itself: it reports code 98 and leaves the held
    // buffer where it is.
    if (b->action == SQLU_ACTION_LOAD) {
        sqlumTokenText(tokens, deviceName(b));
        return sqlumReportWarning(b, kProbe + 2, SQLUM_END_OF_FILE, tokens,
                                  "Media controller -- End of file encountered on %.200s", deviceName(b));
    }
    handOnHeld(b);
    const int32_t rc = sqlumInitVendorDevice(b);
    if (rc == 0) return sqlumMRReadMediaHeader(b);
    // After a finished object both codes count as the normal end of the set, so the agent gets
    // warning 96 and not an I/O error.
    if (rc == SQLUM_NO_FILE_LEFT || rc == SQLUM_BAD_DEVICE) {
        (void)sqlumVendorEnd(b, b->vendorHandle, &b->vendorOut, SQLU_VENDOR_END_KEEP);
        return allProcessed(b);
    }
    sqlumTokenReasonText(tokens, b->reason, sqlumVendorKindName(b->deviceClass()));
    return sqlumReportWarning(b, kProbe + 3, SQLUM_IO_ERROR, tokens,
                              "Media controller -- Failed to init vendor device after end of media warning");
}

int32_t readVendor(sqlumciblkh* b, void* buffer, uint32_t* length) {
    const int32_t rc = sqlumVendorRead(b, b->vendorHandle, buffer, length);
    if (rc == 0 || rc == SQLUM_OBJECT_LAST || rc == SQLUM_OBJECT_ENDED) (void)sqlumCheckReadTail(b, buffer, length);
    // Set after the tail check, which takes length by pointer and may change it, and before
    // vendorEnded, whose hand-on passes this buffer along.
    if (b->buffer) b->buffer->used = *length;
    if (rc == 0) return 0;
    // Codes 2 and 4 are treated alike: data that came with the code is already counted in used,
    // then the next object is sought.
    if (rc == SQLUM_OBJECT_LAST || rc == SQLUM_OBJECT_ENDED) return vendorEnded(b);
    char tokens[SQLUM_TOKENS_SIZE];
    if (rc == SQLUM_VENDOR_FAILED || rc == SQLUM_DEVICE_ERROR) {
        // The first token names the library module for -2079 and the vendor kind for -2062. Text
        // comes before reason here, while the -2025 report below puts the reason first.
        sqlumTokenTextReason(tokens, rc == SQLUM_VENDOR_FAILED ? b->module.name : sqlumVendorKindName(b->deviceClass()),
                             b->reason);
        return sqlumReportWarning(b, kProbe + 4, rc, tokens, "Media controller -- problem reading from vendor device");
    }
    sqlumTokenReasonText(tokens, b->reason, sqlumVendorKindName(b->deviceClass()));
    return sqlumReportWarning(b, kProbe + 5, SQLUM_IO_ERROR, tokens,
                              "Media controller -- problem reading from vendor device");
}

int32_t localEnded(sqlumciblkh* b, int32_t rc) {
    char tokens[SQLUM_TOKENS_SIZE];
    // A full diskette or tape goes to the agent for every action, because the next medium has to
    // come from outside.
    if (rc == SQLUM_END_OF_DISKETTE || rc == SQLUM_END_OF_TAPE) {
        (void)sqlumCloseLocalDevice(b);
        sqlumMarkSeqDone(b);
        sqlumTokenText(tokens, b->targetPath);
        return sqlumReportWarning(b, kProbe + 6, rc, tokens,
                                  rc == SQLUM_END_OF_TAPE ? "Media controller -- End of tape encountered on %.200s"
                                                          : "Media controller -- End of diskette encountered on %.200s",
                                  b->targetPath);
    }
    // A pipe has no following file, so even a restore ends here with 98. Its sequence is still
    // marked done, which a load's is not.
    if (!readsAnImage(b) || b->deviceType == SQLUM_DEV_PIPE) {
        if (readsAnImage(b)) sqlumMarkSeqDone(b);
        sqlumTokenText(tokens, deviceName(b));
        return sqlumReportWarning(b, kProbe + 7, SQLUM_END_OF_FILE, tokens,
                                  "Media controller -- End of file encountered on %.200s", deviceName(b));
    }
    (void)sqlumCloseLocalDevice(b);
    sqlumMarkSeqDone(b);
    handOnHeld(b);
    const int32_t next = sqlumOpenNextRestoreFile(b, SQLO_OPEN_READ);
    if (next == 0) return sqlumMRReadMediaHeader(b);
    if (next == SQLUM_NO_FILE_LEFT) return allProcessed(b);
    // Other open failures go up unchanged, with no report added at this level.
    return next;
}

int32_t readLocal(sqlumciblkh* b, void* buffer, uint32_t* length) {
    const int32_t rc = sqlumReadLocal(b, buffer, length);
    if (rc == 0 || rc == SQLUM_END_OF_DISKETTE || rc == SQLUM_END_OF_TAPE || rc == SQLUM_END_OF_FILE)
        (void)sqlumCheckReadTail(b, buffer, length);
    if (b->buffer) b->buffer->used = *length;
    if (rc == 0) return 0;
    if (rc == SQLUM_END_OF_DISKETTE || rc == SQLUM_END_OF_TAPE || rc == SQLUM_END_OF_FILE) return localEnded(b, rc);
    char tokens[SQLUM_TOKENS_SIZE];
    if (rc == SQLUM_ACCESS_DENIED) {
        sqlumTokenText(tokens, deviceName(b));
        return sqlumReportWarning(b, kProbe + 8, SQLUM_ACCESS_DENIED, tokens, "Media controller -- Access denied: 0x%08x",
                                  b->reason);
    }
    *length = 0;
    // Nothing from a failed read may count as data, so used is cleared along with the caller's
    // length.
    if (b->buffer) b->buffer->used = 0;
    std::snprintf(tokens, sizeof tokens, "%d", b->reason);
    char detail[400];
    std::snprintf(detail, sizeof detail, "Problem reading from local device %.150s (zrc = 0x%80x)", deviceName(b),
                  b->reason);
    return sqlumReportWarning(b, kProbe + 9, SQLUM_IO_ERROR, tokens, "Media controller -- %s", detail);
}

}  // namespace

// The INITIATE's device class picks the path: 'A', 'X' and 'O' go to the vendor library, 'I' to
// the socket, 'L', 'S', 'C' and 'Q' to local reads. Any other class is reported as error -98.
int32_t sqlumMediaController(sqlumciblkh* b, void* buffer, uint32_t* length) {
    const char cls = b->deviceClass();
    if (sqlumIsVendorClass(cls)) return readVendor(b, buffer, length);
    if (cls == 'I') {
        int32_t result[2] = {};
        const int32_t rc = sqlusSocketMediaRead(b, buffer, length, result);
        // Copied whatever rc is: when the socket read returns -2038 with length 0, the held buffer
        // shows 0 bytes used.
        if (b->buffer) b->buffer->used = *length;
        return rc;
    }
    if (sqlumIsLocalClass(cls)) return readLocal(b, buffer, length);
    return sqlumReportError(b, kProbe + 10, SQLUM_UNKNOWN_END, nullptr,
                            "Media controller -- wrong media device type. dev type = 0x%08x", cls);
}
