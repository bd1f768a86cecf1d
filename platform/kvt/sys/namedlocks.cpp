// Named locks: an exclusive flock on "<name>.lck". Every take opens the lock
// file anew, so two locks of one process on one name exclude each other as
// two processes do (flock belongs to the open file, not to the process).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "clock.h"
#include "fileio.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "sqlonlck.h"

namespace {

constexpr uint32_t kMarker = 0x4E4C434B;  // "NLCK"
// The pause between two tries of a lock taken with a time limit (real time).
constexpr long kRetryNanos = 2'000'000;

bool prepared(const SQLO_NLCK* lock) { return lock && lock->marker == kMarker; }

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// One flock of the open lock file: 0, EWOULDBLOCK when `wait` is false and
// another holds it, or another errno. A signal does not end the wait.
int flockRetrying(int fd, bool wait) {
    int rc;
    do rc = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// Takes the lock on the open file within `milliseconds` of engine time.
int32_t lockWithin(int fd, int32_t milliseconds) {
    if (milliseconds == SQLO_NLCK_NO_LIMIT) {
        int error = flockRetrying(fd, true);
        return error ? kvt::reasonOfError(error) : 0;
    }
    const int64_t deadline = kvt::engineNowMicros() + static_cast<int64_t>(milliseconds) * 1000;
    for (;;) {
        int error = flockRetrying(fd, false);
        if (error == 0) return 0;
        if (error != EWOULDBLOCK) return kvt::reasonOfError(error);
        if (kvt::engineNowMicros() >= deadline) return SQLO_TIMED_OUT;
        timespec pause{0, kRetryNanos};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

extern "C" KVT_EXPORT int sqloNLCKInit(SQLO_NLCK* lock, const char* name) {
    std::optional<std::string> path = kvt::hostPath(name);
    if (!lock || !path) return SQLO_CALL_FAILED;
    if (path->size() > SQLO_NLCK_NAME_MAX) return SQLO_AREA_TOO_SMALL;
    struct stat folder;
    if (stat(folderOf(*path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return SQLO_PATH_NOT_FOUND;
    std::string lockFile = *path + ".lck";
    std::memcpy(lock->path, lockFile.c_str(), lockFile.size() + 1);
    lock->fd = -1;
    lock->marker = kMarker;
    return 0;
}

extern "C" KVT_EXPORT int sqloNLCKLock(SQLO_NLCK* lock, int32_t milliseconds) {
    if (!prepared(lock) || lock->fd >= 0 || milliseconds < SQLO_NLCK_NO_LIMIT) return SQLO_CALL_FAILED;
    int fd = kvt::openRetrying(lock->path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return kvt::reasonOfError(errno, lock->path);
    if (int32_t rc = lockWithin(fd, milliseconds)) {
        close(fd);
        return rc;
    }
    lock->fd = fd;
    return 0;
}

extern "C" KVT_EXPORT int sqloNLCKUnlock(SQLO_NLCK* lock) {
    if (!prepared(lock) || lock->fd < 0) return SQLO_CALL_FAILED;
    close(lock->fd);  // gives the lock back
    lock->fd = -1;
    return 0;
}

extern "C" KVT_EXPORT int sqloNLCKTerm(SQLO_NLCK* lock) {
    if (!prepared(lock)) return SQLO_CALL_FAILED;
    if (lock->fd >= 0) sqloNLCKUnlock(lock);
    lock->marker = 0;
    return 0;
}
