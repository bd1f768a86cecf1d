// Named pipes: FIFOs in the instance's run folder, which only the
// instance's owner may enter.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "fileio.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "runfolder.h"
#include "sqlopipe.h"

struct sqlo_named_pipe {
    int fd;
    std::string path;  // removed on close by the creator
    bool creator;
    bool connected;  // a writer has been seen
    bool drained;    // the last read took all there was
};

namespace {

constexpr size_t kMaxPipeName = 100;

bool isPipeName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxPipeName && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.';
           });
}

// The FIFO path of a pipe name: its last component in the run folder.
int32_t pipePath(const char* name, std::string& path) {
    if (!name) return SQLO_PATH_NOT_VALID;
    std::string_view text(name);
    size_t last = text.find_last_of("/\\");
    std::string_view base = last == std::string_view::npos ? text : text.substr(last + 1);
    if (!isPipeName(base)) return SQLO_PATH_NOT_VALID;
    std::string folder;
    if (int32_t rc = kvt::instanceRunFolderChecked(folder)) return rc;
    path = folder + "/" + std::string(base);
    return 0;
}

// Opens a FIFO without following a link and checks that it is one.
int32_t openFifo(const std::string& path, int access, int& fd) {
    fd = kvt::openRetrying(path.c_str(), access | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return errno == ENXIO ? SQLO_PIPE_BUSY : kvt::reasonOfError(errno, path.c_str());
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        close(fd);
        return SQLO_ACCESS_DENIED;
    }
    return 0;
}

// Waits for something to read: 0, SQLO_PIPE_NO_DATA when nothing came in
// time, SQLO_PIPE_BUSY when a signal cut the wait.
int32_t waitReadable(SQLO_NPHANDLE pipe, int32_t wait) {
    pollfd p{pipe->fd, POLLIN, 0};
    int n = poll(&p, 1, wait < 0 ? -1 : wait);
    if (n < 0) return errno == EINTR ? SQLO_PIPE_BUSY : kvt::reasonOfError(errno);
    if (n == 0) return SQLO_PIPE_NO_DATA;
    pipe->connected = true;  // data or a hang-up: a writer has been there
    return 0;
}

// Writes with SIGPIPE held back in this thread, so that a closed reader is
// a code and not the end of the process; a SIGPIPE the write raised is
// taken away before the mask is restored. One already pending is left for
// its owner; there can be one only where the thread held SIGPIPE back
// before (else it would have been delivered), so only then is it asked.
int32_t writeHoldingSigpipe(int fd, const void* buffer, size_t length, size_t& written) {
    sigset_t pipeOnly, old, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    const bool heldBefore = sigismember(&old, SIGPIPE);
    bool wasPending = false;
    if (heldBefore) {
        sigpending(&pending);
        wasPending = sigismember(&pending, SIGPIPE);
    }
    int32_t rc = kvt::writeAll(fd, buffer, length, written);
    if (rc == SQLO_PIPE_ENDED && !wasPending) {
        timespec none{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {}
    }
    if (!heldBefore) pthread_sigmask(SIG_SETMASK, &old, nullptr);  // else the mask is as it was
    return rc;
}

}  // namespace

extern "C" KVT_EXPORT int sqloCreateNamedPipe(const char* name, uint32_t, SQLO_NPHANDLE* handle) {
    if (!handle) return SQLO_CALL_FAILED;
    *handle = nullptr;
    std::string path;
    if (int32_t rc = pipePath(name, path)) return rc;
    if (mkfifo(path.c_str(), 0600) != 0) return kvt::reasonOfError(errno, path.c_str());  // a planted link: EEXIST
    int fd = -1;
    if (int32_t rc = openFifo(path, O_RDONLY, fd)) {
        unlink(path.c_str());
        return rc;
    }
    *handle = new sqlo_named_pipe{fd, path, true, false, false};
    return 0;
}

extern "C" KVT_EXPORT int sqloOpenNamedPipe(const char* name, uint32_t access, SQLO_NPHANDLE* handle) {
    if (!handle) return SQLO_CALL_FAILED;
    *handle = nullptr;
    std::string path;
    if (int32_t rc = pipePath(name, path)) return rc;
    bool reads = access == SQLO_PIPE_READ_ACCESS;
    int fd = -1;
    if (int32_t rc = openFifo(path, reads ? O_RDONLY : O_WRONLY, fd)) return rc;
    if (!reads) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // writes wait for room
    *handle = new sqlo_named_pipe{fd, path, false, !reads, false};
    return 0;
}

extern "C" KVT_EXPORT int sqloConnectIfNotConnected(SQLO_NPHANDLE handle, int32_t wait) {
    if (!handle) return SQLO_BAD_HANDLE;
    return handle->connected ? 0 : waitReadable(handle, wait);
}

extern "C" KVT_EXPORT int sqloReadNamedPipe(SQLO_NPHANDLE handle, void* buffer, size_t length, size_t* count,
                                            int32_t wait) {
    if (count) *count = 0;
    if (!handle) return SQLO_BAD_HANDLE;
    if (!buffer || length == 0) return SQLO_CALL_FAILED;
    // A read that filled its buffer leaves a backlog behind it: the next one
    // reads before it waits, one call per read on a busy pipe. A read that
    // took less than asked emptied the pipe, so the next one waits first,
    // without a read that would find nothing or queue behind a writer still
    // filling the pipe. Before a writer has been seen, the FIFO's end reads
    // as end of file, so the wait for the first writer comes first.
    const bool readFirst = handle->connected && !handle->drained;
    ssize_t n = readFirst ? read(handle->fd, buffer, length) : -1;
    if (n < 0 && (!readFirst || errno == EAGAIN)) {
        if (int32_t rc = waitReadable(handle, wait)) return rc;
        n = read(handle->fd, buffer, length);
    }
    if (n < 0) return errno == EINTR ? SQLO_PIPE_BUSY : errno == EAGAIN ? SQLO_PIPE_NO_DATA : kvt::reasonOfError(errno);
    if (n == 0) return SQLO_END_OF_FILE;  // the writer has closed its end
    handle->drained = static_cast<size_t>(n) < length;
    if (count) *count = static_cast<size_t>(n);
    return 0;
}

extern "C" KVT_EXPORT int sqloWriteNamedPipe(SQLO_NPHANDLE handle, const void* buffer, size_t length, size_t* count) {
    if (count) *count = 0;
    if (!handle) return SQLO_BAD_HANDLE;
    if (!buffer && length) return SQLO_CALL_FAILED;
    size_t written = 0;
    int32_t rc = writeHoldingSigpipe(handle->fd, buffer, length, written);
    if (count) *count = written;
    return rc;
}

extern "C" KVT_EXPORT int sqloCloseNamedPipe(SQLO_NPHANDLE handle) {
    if (!handle) return SQLO_BAD_HANDLE;
    int rc = close(handle->fd) == 0 ? 0 : SQLO_PATH_NOT_VALID;
    if (handle->creator) unlink(handle->path.c_str());
    delete handle;
    return rc;
}
