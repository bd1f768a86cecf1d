// The device of a media controller: its type from the name's attributes,
// opening it for the operation (a new image file in its folder tree, the
// next file of a restore set, a named pipe, the null device), and closing
// it. Every failure keeps the layer's code as the block's reason.
#include <cstdio>
#include <cstring>

#include "imageformat.h"
#include "imagenames.h"
#include "kvtnumbers.h"
#include "sqlofolder.h"
#include "sqloinst.h"
#include "sqlopipe.h"
#include "sqlumedia.h"

namespace {

// Finds out what kind of device a name stands for, gets it ready for reading or writing, and
// closes it. sqlumGetDeviceType has to run first, because sqlumOpenDevice chooses its path by the
// deviceType and notWritable it leaves in the block. A backup or load copy then builds its folders
// and file name, a restore matches its image set and claims one file number, and other operations
// use the name as given. Except for tape, these paths meet in openTarget, which opens whatever
// targetPath holds and records file and devOpen for the later reads, writes and close.
constexpr uint32_t kProbeType = 100, kProbeOpen = 120, kProbePrepare = 140, kProbeRestore = 160, kProbeClose = 180;
// Images are readable and writable by their owner alone; the folders also need the execute bit, or
// the owner could not enter them.
constexpr uint32_t kImageFileMode = 0600, kImageFolderMode = 0700;

const char* deviceName(const sqlumciblkh* b) { return b->initiate()->deviceName; }

bool isWriter(const sqlumciblkh* b) { return b->writer != 0; }

// The open-failure table.
int32_t openFailure(sqlumciblkh* b, int32_t rc) {
    // Stored before the code is translated, since several layer codes share one result and callers
    // put the reason in their messages.
    b->reason = rc;
    if (rc == SQLO_ACCESS_DENIED) {
        sqlumTraceCondition(b, kProbeOpen + 1, "Media controller -- device access denied. MC reason code = 0x%08x", rc);
        return SQLUM_ACCESS_DENIED;
    }
    if (rc == SQLO_SHARING_VIOLATION || rc == SQLO_FILE_EXISTED) {
        sqlumTraceCondition(b, kProbeOpen + 2, "Media controller -- device sharing violation. MC reason code = 0x%08x",
                            rc);
        return SQLUM_DEVICE_ERROR;
    }
    if (rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND) {
        sqlumTraceCondition(b, kProbeOpen + 3, "Media controller -- file does not exist. MC reason code = 0x%08x", rc);
        return SQLUM_BAD_DEVICE;
    }
    // Tested after the access, sharing and not-found codes, so a tape gets 2031 only for what
    // those did not catch.
    if (b->deviceType == SQLUM_DEV_TAPE) {
        sqlumTraceCondition(b, kProbeOpen + 4, "Media controller -- first tape warning. MC reason code = 0x%08x", rc);
        return 2031;
    }
    if (rc == SQLU_IMAGE_NOT_FOUND) {
        sqlumTraceCondition(b, kProbeOpen + 5, "Media controller -- no backup file match found. MC reason code = 0x%08x",
                            rc);
        return SQLU_IMAGE_NOT_FOUND;
    }
    return SQLUM_IO_ERROR;
}

// Opens the target: a writer creates a new file (never over an existing
// one, never through a link) or opens a pipe or the null device for
// writing; a reader opens for reading with the caller's options.
int32_t openTarget(sqlumciblkh* b, uint32_t options) {
    // An open device is left as it is, even if targetPath has changed since.
    if (b->devOpen) return 0;
    // SQLO_OPEN_DIRECT_OR_CACHED counts only together with SQLO_OPEN_DIRECT. sqlumOpenDevice adds
    // it for every disk, so a caller that did not ask for direct reading still gets a plain read.
    uint32_t how = SQLO_OPEN_READ | (options & SQLO_OPEN_DIRECT ? options & (SQLO_OPEN_DIRECT | SQLO_OPEN_DIRECT_OR_CACHED) : 0);
    uint32_t mode = 0;
    if (isWriter(b)) {
        // This replaces the read flags entirely, so the caller's direct options do not reach a
        // writer.
        how = SQLO_OPEN_WRITE;
        if (b->deviceType == SQLUM_DEV_DISK) how |= SQLO_OPEN_CREATE | SQLO_OPEN_NO_LINK, mode = kImageFileMode;
    }
    SQLO_FHANDLE f = -1;
    int32_t rc = sqloopenp(b->targetPath, how, mode, &f);
    if (rc == SQLO_FILE_EXISTED) {
        (void)sqloclose(f);
        f = -1;
    } else if (rc == 0) {
        // file and devOpen change together and only on success; sqlumCloseLocalDevice relies on
        // devOpen to know that file is a live handle.
        b->file = f;
        b->devOpen = 1;
        return 0;
    }
    return openFailure(b, rc);
}

bool setTarget(sqlumciblkh* b, const char* name) {
    const size_t n = strnlen(name, sizeof b->targetPath);
    // No terminator within the array means the name does not fit: it is refused and the old target
    // stays. Otherwise n + 1 copies the terminator too.
    if (n == sizeof b->targetPath) return false;
    std::memcpy(b->targetPath, name, n + 1);
    return true;
}

// The restore's search inputs from the media header template and the INITIATE.
// A load copy named by the folder its load wrote it to is found there as
// a restore finds its image (a copy named by its file is read as it is).
bool copyInFolder(const sqlumciblkh* b) {
    if (b->action != SQLU_ACTION_LOAD_COPY_RESTORE) return false;
    uint32_t attributes = 0;
    // A name whose attributes cannot be read counts as no folder, so the copy is then opened by
    // its plain name.
    return sqloFileAttrib(b->initiate()->deviceName, &attributes) == 0 && (attributes & SQLO_ATTR_FOLDER);
}

int32_t matchRestoreSet(sqlumciblkh* b) {
    SQLU_MEDIA_HEADER header{};
    // The INITIATE's header bytes are laid over a zeroed header, so any bytes beyond them read as
    // zero.
    std::memcpy(header.bytes, b->initiate()->mediaHeader, sizeof b->initiate()->mediaHeader);
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(header, f);
    std::memcpy(b->alias, f.alias, sizeof b->alias);
    std::memcpy(b->searchTimestamp, f.timestamp, sizeof b->searchTimestamp);
    b->node = b->initiate()->node;
    b->catalogNode = b->initiate()->catalogNode;
    // The match gets only the block, so the alias, timestamp and nodes must be in it before this
    // call.
    const int32_t rc = sqluMatchBackupFile1(b);
    b->seqIndex = 0;
    return rc;
}

}  // namespace

int32_t sqlumGetDeviceType(sqlumciblkh* b) {
    const char cls = b->deviceClass();
    if (!sqlumIsLocalClass(cls)) {
        // For a class that is not local the class letter is itself the device type, and no
        // attributes are asked for.
        b->deviceType = cls;
        return 0;
    }
    uint32_t attributes = 0;
    const int32_t rc = sqloFileAttrib(deviceName(b), &attributes);
    char token[SQLUM_TOKENS_SIZE];
    sqlumTokenText(token, deviceName(b));
    if (rc != 0 && b->action == SQLU_ACTION_UNLOAD) {
        // An unload creates its target, so a missing name is the normal case; these attributes
        // make it come out below as a writable disk file.
        attributes = SQLO_ATTR_FILE | SQLO_ATTR_WRITABLE;  // a new file
    } else if (rc != 0) {
        b->reason = rc;
        return sqlumReportWarning(b, kProbeType + 1, SQLUM_BAD_DEVICE, token, "Media controller -- device %.200s not found",
                                  deviceName(b));
    } else if (b->action == SQLU_ACTION_UNLOAD) {
        // A name that already exists is refused, so an unload does not write over it.
        return sqlumReportWarning(b, kProbeType + 2, SQLUM_DEVICE_ERROR, token,
                                  "Media controller -- unload target %.200s exists", deviceName(b));
    }
    // Only noted here; sqlumOpenDevice refuses on it when the controller is a writer, while a
    // reader may go on.
    b->notWritable = (attributes & SQLO_ATTR_WRITABLE) ? 0 : 1;
    // The null device is a character device, which the layer also marks a
    // file: it is told apart first.
    if (attributes & SQLO_ATTR_NULL_DEVICE) b->deviceType = SQLUM_DEV_NULL;
    else if (attributes & (SQLO_ATTR_FILE | SQLO_ATTR_FOLDER)) b->deviceType = SQLUM_DEV_DISK;
    else if (attributes & SQLO_ATTR_FIFO) b->deviceType = SQLUM_DEV_PIPE;
    else {
        b->deviceType = SQLUM_DEV_UNKNOWN;
        // There is no layer code for this case, so the attributes themselves are kept as the
        // reason.
        b->reason = int32_t(attributes);
        return SQLUM_UNKNOWN_END;
    }
    return 0;
}

int32_t sqlumPrepareBackupFile(sqlumciblkh* b) {
    char folder[SQLO_PATH_SIZE];
    if (int32_t rc = sqloqualifydir(deviceName(b), folder, sizeof folder)) {
        b->reason = rc;
        const char* text = rc == SQLO_ACCESS_DENIED       ? "Media controller -- device access denied. path = %.200s"
                           : rc == SQLO_SHARING_VIOLATION ? "Media controller -- device sharing violation. path = %.200s"
                           : rc == SQLO_NOT_FOUND          ? "Media controller -- device path error. path = %.200s"
                                                           : "Media controller -- unrecognized device error. path = %.200s";
        sqlumTraceCondition(b, kProbePrepare + 1, text, deviceName(b));
        return rc == SQLO_ACCESS_DENIED ? SQLUM_ACCESS_DENIED
               : rc == SQLO_SHARING_VIOLATION ? SQLUM_DEVICE_ERROR
                                               : SQLUM_BAD_DEVICE;
    }
    SQLU_MEDIA_HEADER header{};
    std::memcpy(header.bytes, b->initiate()->mediaHeader, sizeof b->initiate()->mediaHeader);
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(header, f);
    const SQLU_INITIATE_MSG* init = b->initiate();
    // The five folder levels, outermost first, then the file (level 6): a
    // name that does not fit is refused, never cut.
    char path[sizeof b->targetPath];
    // The levels run 0, 1, 2, 3, 4 and then 6. Each pass builds the whole path anew, so a folder
    // is made only after the one above it.
    for (int32_t level = 0; level <= 6; level += level == 4 ? 2 : 1) {
        if (sqluBuildImagePath(folder, f.alias, f.imageKind, f.instance, init->node, init->catalogNode, f.timestamp,
                               b->seq.seqNum, level, path, sizeof path) != 0) {
            sqlumTraceCondition(b, kProbePrepare + 2, "Media controller -- dos path error. path = %.200s", folder);
            return SQLUM_BAD_DEVICE;
        }
        // The file itself is not made here: openTarget creates it, which lets it detect a file
        // that already exists.
        if (level == 6) break;
        const int32_t rc = sqlomkdirp(path, kImageFolderMode);
        // A folder left by an earlier image or made by another controller is just as good, so only
        // other codes fail.
        if (rc != 0 && rc != SQLO_ALREADY_EXISTS) {
            b->reason = rc;
            sqlumTraceCondition(b, kProbePrepare + 3, "Media controller -- dos path error. path = %.200s", path);
            return SQLUM_BAD_DEVICE;
        }
    }
    // The target changes only once all folders exist. Both arrays have the same size, so the copy
    // fits.
    std::memcpy(b->targetPath, path, sizeof path);
    return 0;
}

int32_t sqlumClaimNextSeq(sqlumciblkh* b) {
    // Finding a free slot and marking it happen under one hold of the latch; otherwise two
    // controllers could claim the same file.
    sqluTakeSeqLatch(&b->seq);
    int32_t rc = SQLUM_NO_FILE_LEFT;
    // sequenceSlots lists the numbers of the set and ends at the first entry that is not positive.
    // With 1, 2, 3, 0 in the list, slot 1 at '2' and slot 2 at '0', number 2 is claimed and
    // seqIndex becomes 1.
    for (uint32_t i = 0; i < SQLUM_SEQUENCE_SLOTS && b->sequenceSlots[i] > 0; ++i) {
        const int32_t seq = b->sequenceSlots[i];
        // The number indexes the shared slots next, so one above the maximum ends the search.
        if (seq > int32_t(KVT_IMG_MAX_MEDIA)) break;
        if (b->seq.slots[seq] == '0') {
            b->seq.slots[seq] = '1';
            b->claimedSeq = seq;
            b->seqIndex = int16_t(i);
            rc = 0;
            break;
        }
    }
    sqluReleaseSeqLatch(&b->seq);
    return rc;
}

int32_t sqlumOpenNextRestoreFile(sqlumciblkh* b, uint32_t options) {
    if (int32_t rc = sqlumClaimNextSeq(b)) return rc;
    char name[sizeof b->foundPrefix + 8];
    // The number is padded to three digits, so claim 7 gives the prefix followed by ".007". The 8
    // extra bytes hold the dot, the digits and the terminator.
    std::snprintf(name, sizeof name, "%.*s.%3.3d", int(sizeof b->foundPrefix - 1), b->foundPrefix, b->claimedSeq);
    if (!setTarget(b, name)) return SQLUM_BAD_DEVICE;
    if (int32_t rc = openTarget(b, options)) {
        // These two codes go back unchanged so that the caller can tell them apart; other failures
        // become SQLUM_IO_ERROR, with the layer's code in the trace.
        if (rc == SQLUM_ACCESS_DENIED || rc == SQLUM_DEVICE_ERROR) return rc;
        sqlumTraceCondition(b, kProbeRestore, "Media controller -- error open restore file. MC reason code = 0x%08x",
                            b->reason);
        return SQLUM_IO_ERROR;
    }
    b->devInited = 1;
    // The claimed number stands in until the file's media header is read and sqlumCheckMediaSeq
    // compares the two.
    b->restoreMediaSeq = int16_t(b->claimedSeq);
    return 0;
}

int32_t sqlumOpenDevice(sqlumciblkh* b, uint32_t options, uint32_t tapeOptions) {
    // The plain name is the target to begin with; a backup or a restore replaces it further down
    // with the path of its image file.
    if (!deviceName(b)[0] || !setTarget(b, deviceName(b))) return SQLUM_BAD_DEVICE;
    if (isWriter(b) && b->notWritable) return SQLUM_ACCESS_DENIED;
    const bool loadInput = b->action == SQLU_ACTION_LOAD && !isWriter(b);
    // Only a load may take its input from the null device; another reader would find no image
    // there.
    if (!isWriter(b) && !loadInput && b->deviceType == SQLUM_DEV_NULL) return SQLUM_ACCESS_DENIED;
    int32_t rc = 0;
    switch (b->deviceType) {
    case SQLUM_DEV_DISK:
    case SQLUM_DEV_DISKETTE:
        options |= SQLO_OPEN_DIRECT_OR_CACHED;
        if (b->action == SQLU_ACTION_BACKUP || (b->action == SQLU_ACTION_LOAD && isWriter(b)))
            rc = sqlumPrepareBackupFile(b);
        else if (b->action == SQLU_ACTION_RESTORE || copyInFolder(b))
            rc = matchRestoreSet(b);
        // The match's not-found code passes through openFailure so that it is traced and kept as
        // the reason; other codes return as they came.
        if (rc) return rc == SQLU_IMAGE_NOT_FOUND ? openFailure(b, rc) : rc;
        // A restore leaves here, because sqlumOpenNextRestoreFile claims the number, opens the
        // file and sets devInited itself.
        if (b->action == SQLU_ACTION_RESTORE || copyInFolder(b)) return sqlumOpenNextRestoreFile(b, options);
        rc = openTarget(b, options);
        break;
    case SQLUM_DEV_NULL:
        rc = openTarget(b, options);
        break;
    case SQLUM_DEV_TAPE: {
        int handle = -1;
        rc = sqloOpenTape(b->targetPath, tapeOptions & ~0x10u, &handle);
        rc = rc ? openFailure(b, rc) : 0;
        break;
    }
    case SQLUM_DEV_PIPE:
        rc = openTarget(b, options);
        break;
    default:
        b->reason = SQLUM_UNKNOWN_END;
        sqlumTraceCondition(b, kProbeOpen + 9, "Media controller -- invalid media type: 0x%08x", SQLUM_UNKNOWN_END);
        return SQLUM_BAD_DEVICE;
    }
    if (rc == 0) b->devInited = 1;
    return rc;
}

int32_t sqlumCloseLocalDevice(sqlumciblkh* b) {
    // Write paths may have closed the device already after an error, so a second close does
    // nothing and returns 0.
    if (!b->devOpen) return 0;
    // A written image file is durable before its end is reported.
    const int32_t synced = sqlumSyncLocalFile(b);
    const int32_t rc = sqloclose(b->file);
    // Cleared even when the close fails, so that the same handle is not closed twice.
    b->file = -1;
    b->devOpen = 0;
    if (rc == 0) {
        // After a failed close both flags stay set; only a good close makes the block ready for a
        // new device and header.
        b->devInited = 0;
        b->mediaHeaderInited = 0;
        return synced;
    }
    // This replaces the reason of a sync that failed just before, to match the code returned.
    b->reason = rc;
    sqlumTraceCondition(b, kProbeClose, "Media controller -- close of %.200s failed: 0x%08x", b->targetPath, rc);
    return rc == SQLO_PATH_NOT_VALID ? SQLUM_DEVICE_ERROR : rc == SQLO_NOT_FOUND ? SQLUM_BAD_DEVICE : 3;
}
