// Reading and writing one buffer on a local device (disk file, named pipe,
// null device), the end-of-media codes, and making a written image file
// durable before its end is reported.
#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kProbeRead = 200, kProbeWrite = 220, kProbeSync = 240;
// A restore's wait per pipe read (the pipe service's unit for it is a
// second) and its rest after a wait that brought nothing, in milliseconds
// of engine time.
constexpr int32_t kRestorePipeWait = 30 * 1000;
constexpr uint32_t kRestorePipeRest = 1000;

// The end code of a device type.
int32_t endCode(char type) {
    switch (type) {
    case SQLUM_DEV_TAPE: return SQLUM_END_OF_TAPE;
    case SQLUM_DEV_DISKETTE: return SQLUM_END_OF_DISKETTE;
    case SQLUM_DEV_DISK:
    case SQLUM_DEV_PIPE:
    case SQLUM_DEV_NULL: return SQLUM_END_OF_FILE;
    default: return SQLUM_UNKNOWN_END;
    }
}

// The SIGPIPE a write to a pipe without reader raised: the controller's
// thread holds the signal back, so it is pending on this thread only.
void dropPendingSigpipe() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    if (!sigismember(&pending, SIGPIPE)) return;
    timespec none{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
    }
}

// A restore reads its pipe to the length asked, in waits of its own: a
// writer that is slow to come or to write is waited for (a time-out or a
// read of nothing rests one second of engine time and reads again), the
// writer's end keeps what came, and any other failure ends the read.
int32_t readRestorePipe(sqlumciblkh* b, uint8_t* buffer, uint32_t wanted, size_t& count) {
    count = 0;
    while (count < wanted) {
        size_t got = 0;
        const int32_t rc = sqloReadWithin(b->file, buffer + count, wanted - count, &got, kRestorePipeWait);
        count += got;
        if (rc == 0 && got > 0) continue;
        if (rc == 0 || rc == SQLO_PIPE_NO_DATA) {
            if (rc) sqlumTraceCondition(b, kProbeRead + 2, "Received TIMEOUT");
            sqlorest(kRestorePipeRest);
            continue;
        }
        if (rc == SQLO_END_OF_FILE || rc == SQLO_PIPE_ENDED) {
            sqlumTraceCondition(b, kProbeRead, "Received EOF\n");
            return SQLO_END_OF_FILE;
        }
        sqlumTraceCondition(b, kProbeRead + 3, "Received ERROR %.200s", b->targetPath);
        return rc;
    }
    return 0;
}

}  // namespace

int32_t sqlumReadLocal(sqlumciblkh* b, void* buffer, uint32_t* length) {
    size_t count = 0;
    int32_t rc = b->deviceType == SQLUM_DEV_PIPE && b->action == SQLU_ACTION_RESTORE
                     ? readRestorePipe(b, static_cast<uint8_t*>(buffer), *length, count)
                     : sqloread(b->file, buffer, *length, &count);
    *length = uint32_t(count);
    if (rc == SQLO_PIPE_ENDED) rc = SQLO_END_OF_FILE;
    if ((rc == 0 && count == 0) || rc == SQLO_END_OF_FILE) return endCode(b->deviceType);
    if (rc == 0) return 0;
    b->reason = rc;
    *length = 0;
    if (rc == SQLO_ACCESS_DENIED) return SQLUM_ACCESS_DENIED;
    sqlt_logerr_str(SQLUM_COMPONENT, SQLUM_FN_DEVICES, kProbeRead + 1, "Media controller -- local read failed", &rc,
                    sizeof rc, SQLT_LEVEL_ERROR);
    return rc;
}

int32_t sqlumWriteLocal(sqlumciblkh* b, const void* buffer, uint32_t* length) {
    size_t count = 0;
    // A pipe is written whole, as any file; a reader that went away is a
    // code (its SIGPIPE never reaches the process).
    const int32_t rc = sqlowrite(b->file, buffer, *length, &count);
    *length = uint32_t(count);
    if (rc == 0) return 0;
    if (rc == SQLO_PIPE_ENDED) dropPendingSigpipe();
    b->reason = rc;
    if (rc == SQLO_DEVICE_FULL) {
        switch (b->deviceType) {
        case SQLUM_DEV_TAPE: return SQLUM_END_OF_TAPE;
        case SQLUM_DEV_DISKETTE: return SQLUM_END_OF_DISKETTE;
        case SQLUM_DEV_DISK: return SQLUM_DISK_FULL;
        default: return SQLUM_UNKNOWN_END;
        }
    }
    sqlumTraceCondition(b, kProbeWrite, "Media controller -- device and file access denied: 0x%08x", rc);
    return SQLUM_ACCESS_DENIED;
}

int32_t sqlumSyncLocalFile(sqlumciblkh* b) {
    if (!b->devOpen || b->deviceType != SQLUM_DEV_DISK || !b->writer) return 0;
    int32_t rc = sqlofsync(b->file);
    if (rc == 0) {
        std::string folder(b->targetPath, strnlen(b->targetPath, sizeof b->targetPath));
        const size_t slash = folder.find_last_of("/\\");
        folder = slash == std::string::npos ? "." : folder.substr(0, slash ? slash : 1);
        rc = sqlofsyncFolder(folder.c_str());
    }
    if (rc == 0) return 0;
    b->reason = rc;
    sqlumTraceCondition(b, kProbeSync, "Media controller -- sync of %.200s failed: 0x%08x", b->targetPath, rc);
    return SQLUM_IO_ERROR;
}
