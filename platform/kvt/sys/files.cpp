// Files by numbered open options (tables/openoptions.def).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "clock.h"
#include "fileio.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "sqlofile.h"

namespace {

// Used when the caller passes mode 0: the owner reads and writes, the group reads, others get
// nothing.
constexpr mode_t kDefaultMode = 0640;

struct OpenPlan {
    int access;       // O_RDONLY, O_WRONLY or O_RDWR
    int extra;        // O_APPEND, O_DSYNC, O_DIRECT
    bool create;      // the open may create the file
    bool truncate;    // an existing file starts empty
    bool lockFile;    // held under an exclusive lock
    bool noLink;      // never follows a link
};

// True when at least one of the given bits is set.
bool has(uint32_t options, int32_t bit) { return (options & static_cast<uint32_t>(bit)) != 0; }

OpenPlan planOf(uint32_t options) {
    bool read = has(options, SQLO_OPEN_READ), write = has(options, SQLO_OPEN_WRITE);
    OpenPlan plan{};
    // The lock option counts only without read and write; next to either of them it has no effect
    // here. A lock file is opened for both and created when absent.
    plan.lockFile = !read && !write && has(options, SQLO_OPEN_LOCK);
    plan.access = read && write ? O_RDWR : write ? O_WRONLY : plan.lockFile ? O_RDWR : O_RDONLY;
    plan.create = has(options, SQLO_OPEN_CREATE) || has(options, SQLO_OPEN_APPEND) || plan.lockFile;
    // Needs write access and an open that may create, and SQLO_OPEN_KEEP overrules both REPLACE
    // and FRESH. As a lock file has no write option, opening one never empties it, even while
    // another holder has it.
    plan.truncate = write && plan.create && !has(options, SQLO_OPEN_KEEP) &&
                    (has(options, SQLO_OPEN_REPLACE) || has(options, SQLO_OPEN_FRESH));
    if (has(options, SQLO_OPEN_APPEND)) plan.extra |= O_APPEND;
    if (has(options, SQLO_OPEN_SYNC)) plan.extra |= O_DSYNC;
    if (has(options, SQLO_OPEN_DIRECT)) plan.extra |= O_DIRECT;
    // Lets a read-only open of a FIFO return before a writer comes. A write-only open with
    // O_NONBLOCK would fail while there is no reader, so the option is limited to reading.
    // sqloAwaitWriter clears the flag again.
    if (read && !write && has(options, SQLO_OPEN_NO_WAIT)) plan.extra |= O_NONBLOCK;
    plan.noLink = has(options, SQLO_OPEN_NO_LINK);
    return plan;
}

// A file the open may create is a place where a link could be planted:
// such opens never follow one.
int flagsOf(const OpenPlan& plan) {
    // O_NOFOLLOW covers only the last part of the path; links in the folders before it are still
    // followed. O_CLOEXEC keeps the descriptor from programs started with exec.
    return plan.access | plan.extra | O_CLOEXEC | (plan.create || plan.noLink ? O_NOFOLLOW : 0);
}

// The mask drops write access for others whatever the caller asks: 0666 becomes 0664. The process
// umask may then remove more.
mode_t creationMode(uint32_t mode) { return (mode ? static_cast<mode_t>(mode) : kDefaultMode) & 07775; }

// Opens as planned: first as a new file, so that the answer says whether it
// existed, then the existing one. -1 with errno on failure.
int openPlanned(const std::string& path, const OpenPlan& plan, mode_t mode, bool& existed) {
    existed = false;
    int flags = flagsOf(plan);
    if (!plan.create) return kvt::openRetrying(path.c_str(), flags, 0);
    // Another process may delete the file after the exclusive open found it and before the second
    // open, so the pair is repeated. Eight rounds bound the loop; after the last one the caller
    // sees ENOENT.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = kvt::openRetrying(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
        // O_TRUNC belongs only to this second open, as a file just created is empty already.
        // O_CREAT is left out, so that existed is set only for a file that was really there.
        fd = kvt::openRetrying(path.c_str(), flags | (plan.truncate ? O_TRUNC : 0), 0);
        if (fd >= 0) {
            existed = true;
            return fd;
        }
        if (errno != ENOENT) return -1;  // deleted between the two opens: try again
    }
    return -1;
}

// Once the handle pointer is accepted, it holds -1 on each failure path and gets the descriptor
// only at the end. Success has two answers, 0 for a new file or a plain open and SQLO_FILE_EXISTED
// when a creating open found the file, so callers must not take every nonzero code for a failure.
int openFile(const char* name, uint32_t options, uint32_t mode, SQLO_FHANDLE* handle) {
    if (!handle) return SQLO_CALL_FAILED;
    *handle = -1;
    std::optional<std::string> path = kvt::hostPath(name);
    if (!path) return SQLO_PATH_NOT_VALID;
    OpenPlan plan = planOf(options);
    bool existed = false;
    int fd = openPlanned(*path, plan, creationMode(mode), existed);
    // The second try without O_DIRECT happens only if the caller allowed cached access; otherwise
    // EINVAL is reported.
    if (fd < 0 && errno == EINVAL && (plan.extra & O_DIRECT) && has(options, SQLO_OPEN_DIRECT_OR_CACHED)) {
        plan.extra &= ~O_DIRECT;  // the file system has no direct I/O
        fd = openPlanned(*path, plan, creationMode(mode), existed);
    }
    if (fd < 0) return kvt::reasonOfError(errno, name);
    // LOCK_NB answers at once instead of waiting for the holder. The lock stays with the
    // descriptor until it is closed.
    if (plan.lockFile && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? SQLO_FILE_LOCKED : kvt::reasonOfError(error);
    }
    *handle = fd;
    return existed ? SQLO_FILE_EXISTED : 0;
}

// Joins the halves as bits, so the sign comes from the high one: low 5 with high 1 gives
// 4294967301, and low 0xFFFFFFF6 with high -1 gives -10.
int64_t joined(uint32_t low, int64_t high) { return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low); }

}  // namespace

extern "C" KVT_EXPORT int sqloopenp(const char* name, uint32_t options, uint32_t mode, SQLO_FHANDLE* handle) {
    return openFile(name, options, mode, handle);
}

// Goes on until length bytes have come or the file ends, so on a pipe it may wait for more than
// one write. With 10 bytes left and length 64 the answer is 0 with count 10; the next call gets
// SQLO_END_OF_FILE. After an error, count still tells what arrived before it.
extern "C" KVT_EXPORT int sqloread(SQLO_FHANDLE handle, void* buffer, size_t length, size_t* count) {
    size_t got = 0;
    int rc = (buffer || length == 0) ? kvt::readAll(handle, buffer, length, got) : SQLO_CALL_FAILED;
    if (count) *count = got;
    if (rc == 0 && got == 0 && length > 0) return SQLO_END_OF_FILE;
    return rc;
}

// Waits for input and then reads just once, so it returns what is there instead of filling the
// buffer as sqloread does.
extern "C" KVT_EXPORT int sqloReadWithin(SQLO_FHANDLE handle, void* buffer, size_t length, size_t* count,
                                         int32_t wait) {
    if (count) *count = 0;
    // Length 0 is refused because its read would return 0, which means the end of the file below.
    if (!buffer || length == 0) return SQLO_CALL_FAILED;
    pollfd p{handle, POLLIN, 0};
    int ready;
    while ((ready = kvt::pollOnClock(&p, 1, wait)) < 0 && errno == EINTR) {
    }
    if (ready < 0) return kvt::reasonOfError(errno);
    if (ready == 0) return SQLO_PIPE_NO_DATA;
    ssize_t n;
    while ((n = ::read(handle, buffer, length)) < 0 && errno == EINTR) {
    }
    // On a non-blocking handle another reader may take the data between the poll and this read;
    // EAGAIN then counts as no data.
    if (n < 0) return errno == EAGAIN ? SQLO_PIPE_NO_DATA : kvt::reasonOfError(errno);
    if (n == 0) return SQLO_END_OF_FILE;
    if (count) *count = static_cast<size_t>(n);
    return 0;
}

extern "C" KVT_EXPORT int sqloAwaitWriter(SQLO_FHANDLE handle, int32_t wait) {
    // Linux reports no hang-up on a FIFO whose writer never came, so a poll
    // that answers means data or a writer that was there.
    if (handle < 0) return SQLO_BAD_HANDLE;
    pollfd p{handle, POLLIN, 0};
    int ready;
    while ((ready = kvt::pollOnClock(&p, 1, wait)) < 0 && errno == EINTR) {
    }
    if (ready < 0) return kvt::reasonOfError(errno);
    if (ready == 0) return SQLO_PIPE_NO_DATA;
    // Poll reports a closed descriptor as ready, with POLLNVAL, so a positive answer alone does
    // not prove the handle good. Negative handles are refused above because poll ignores them and
    // would merely time out.
    if (p.revents & POLLNVAL) return SQLO_BAD_HANDLE;
    // Later reads should block again now that a writer has come. After SQLO_PIPE_NO_DATA the flag
    // is left as it was, and the caller may wait again.
    const int flags = fcntl(handle, F_GETFL);
    if (flags < 0 || fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) return kvt::reasonOfError(errno);
    return 0;
}

// A null buffer is accepted only with length 0. On failure count holds the bytes that did go out,
// so the caller can tell a partial write from none.
extern "C" KVT_EXPORT int sqlowrite(SQLO_FHANDLE handle, const void* buffer, size_t length, size_t* count) {
    size_t written = 0;
    int rc = (buffer || length == 0) ? kvt::writeAll(handle, buffer, length, written) : SQLO_CALL_FAILED;
    if (count) *count = written;
    return rc;
}

namespace {

// A positional transfer's offset as the system takes it; -1 when too large.
off_t offsetOf(uint64_t offset) { return offset > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<off_t>(offset); }

}  // namespace

// An offset above INT64_MAX becomes -1 in offsetOf, and readAllAt refuses it with
// SQLO_CALL_FAILED. The end of the file is reported as in sqloread, only when not one byte was
// read.
extern "C" KVT_EXPORT int kvtReadAt(SQLO_FHANDLE handle, void* buffer, size_t length, uint64_t offset, size_t* count) {
    size_t got = 0;
    int rc = (buffer || length == 0) ? kvt::readAllAt(handle, buffer, length, offsetOf(offset), got) : SQLO_CALL_FAILED;
    if (count) *count = got;
    if (rc == 0 && got == 0 && length > 0) return SQLO_END_OF_FILE;
    return rc;
}

// The offset decides the place only for handles opened without SQLO_OPEN_APPEND: on Linux, pwrite
// to an O_APPEND descriptor adds at the end whatever the offset.
extern "C" KVT_EXPORT int kvtWriteAt(SQLO_FHANDLE handle, const void* buffer, size_t length, uint64_t offset,
                                     size_t* count) {
    size_t written = 0;
    int rc = (buffer || length == 0) ? kvt::writeAllAt(handle, buffer, length, offsetOf(offset), written)
                                     : SQLO_CALL_FAILED;
    if (count) *count = written;
    return rc;
}

// The checks of the list and the offset are left to writeGatherAt, which clears the count before
// it can refuse.
extern "C" KVT_EXPORT int kvtWriteGatherAt(SQLO_FHANDLE handle, const struct iovec* pieces, int count, uint64_t offset,
                                           size_t* written) {
    size_t out = 0;
    int rc = kvt::writeGatherAt(handle, pieces, count, offsetOf(offset), out);
    if (written) *written = out;
    return rc;
}

// Covers the data and the size needed to read it back, not the file's name: after creating or
// renaming a file, its folder needs sqlofsyncFolder.
extern "C" KVT_EXPORT int sqlofsync(SQLO_FHANDLE handle) { return kvt::dataSyncDescriptor(handle); }

extern "C" KVT_EXPORT int sqlofsyncFolder(const char* name) {
    std::optional<std::string> path = name ? kvt::hostPath(name) : std::nullopt;
    if (!path) return SQLO_PATH_NOT_VALID;
    return kvt::syncFolder(*path);
}

extern "C" KVT_EXPORT int sqlochgfileptr(SQLO_FHANDLE handle, uint32_t offsetLow, int32_t offsetHigh, int origin,
                                         int64_t* position) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // Also guards the index into whence: 0 is the start, 1 the current position and 2 the end.
    if (origin < 0 || origin > 2) return SQLO_CALL_FAILED;
    // A negative distance moves back: origin 1 with low 0xFFFFFFF6 and high -1 goes back 10 bytes.
    off_t at = lseek(handle, joined(offsetLow, offsetHigh), whence[origin]);
    if (at < 0) return kvt::reasonOfError(errno);
    if (position) *position = at;
    return 0;
}

extern "C" KVT_EXPORT int sqloclose(SQLO_FHANDLE handle) {
    // A failed close may have lost written data: the caller hears of it. The
    // descriptor is gone either way, so EINTR is not retried.
    if (close(handle) == 0) return 0;
    return errno == EBADF ? SQLO_BAD_HANDLE : SQLO_PATH_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlonewsize(SQLO_FHANDLE handle, uint32_t sizeLow, uint32_t sizeHigh) {
    // A larger high half would set the sign bit and make the joined size negative.
    if (sizeHigh > 0x7FFFFFFF) return SQLO_CALL_FAILED;
    if (kvtFaultNewSize()) return SQLO_DEVICE_FULL;
    // Growing the file fills the new part with zeros, and the file position does not move in
    // either direction.
    return ftruncate(handle, joined(sizeLow, sizeHigh)) == 0 ? 0 : kvt::reasonOfError(errno);
}

extern "C" KVT_EXPORT int sqloFileStats(SQLO_FHANDLE handle, uint32_t* sizeHigh, uint32_t* sizeLow, uint32_t* modified,
                                        uint32_t* permissions) {
    struct stat st {};
    if (fstat(handle, &st) != 0) return kvt::reasonOfError(errno);
    // Split into halves for the caller: 4294967301 bytes give high 1 and low 5. Each output
    // pointer may be null.
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<uint32_t>(size >> 32);
    if (sizeLow) *sizeLow = static_cast<uint32_t>(size);
    if (modified) *modified = static_cast<uint32_t>(st.st_mtime);
    if (permissions) *permissions = st.st_mode & 07777;
    return 0;
}

extern "C" KVT_EXPORT int sqloflock(SQLO_FHANDLE handle, int request, uint32_t) {
    // flock locks belong to the open, not the process: two opens in one
    // process exclude each other as two processes do.
    int operation = request == 1 ? LOCK_EX | LOCK_NB : request == 3 ? LOCK_UN : -1;
    if (operation < 0) return SQLO_CALL_FAILED;
    return flock(handle, operation) == 0 ? 0 : kvt::reasonOfError(errno);
}

// Removes the name only: handles already open keep working, and for a link the link itself goes,
// not its target.
extern "C" KVT_EXPORT int sqlodelete(const char* name, uint32_t) {
    std::optional<std::string> path = kvt::hostPath(name);
    if (!path) return SQLO_PATH_NOT_VALID;
    return unlink(path->c_str()) == 0 ? 0 : kvt::reasonOfError(errno, name);
}

extern "C" KVT_EXPORT int sqlocopy(const char* from, const char* to, uint32_t) {
    std::optional<std::string> source = kvt::hostPath(from), target = kvt::hostPath(to);
    if (!source || !target) return SQLO_PATH_NOT_VALID;
    int in = kvt::openRetrying(source->c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return kvt::reasonOfError(errno, from);
    struct stat st {};
    // replaceFile fills a temporary file, so a copy that fails midway leaves the old target in
    // place. The mask drops the set-id and sticky bits and write access for others: 04755 becomes
    // 0755. The source stays open until replaceFile has returned, as the callback reads from it.
    int rc = fstat(in, &st) == 0 ? kvt::replaceFile(*target, st.st_mode & 0775, [in](int out) {
        char buffer[65536];
        for (;;) {
            size_t got = 0, written = 0;
            if (int rc = kvt::readAll(in, buffer, sizeof buffer, got)) return rc;
            // readAll returns a short last block with 0, so the end shows only on the next pass,
            // when nothing is read.
            if (got == 0) return 0;
            if (int rc = kvt::writeAll(out, buffer, got, written)) return rc;
        }
    })
                                 : kvt::reasonOfError(errno);
    close(in);
    return rc;
}

extern "C" KVT_EXPORT int sqlomove(const char* from, const char* to, uint32_t flags) {
    std::optional<std::string> source = kvt::hostPath(from), target = kvt::hostPath(to);
    if (!source || !target) return SQLO_PATH_NOT_VALID;
    if (kvtFaultMove()) return SQLO_ACCESS_DENIED;
    if (rename(source->c_str(), target->c_str()) == 0) return 0;
    // rename cannot cross file systems; only then is the file copied and the source deleted. The
    // order matters: a failed copy leaves the source in place, and a failed delete leaves both
    // files and reports the delete's code.
    if (errno != EXDEV) return kvt::reasonOfError(errno, from);
    if (int rc = sqlocopy(from, to, flags)) return rc;
    return sqlodelete(from, 0);
}

namespace {

// The kinds may overlap: a character or block device gets both the file and the device bit. The
// stat result comes from the caller and describes a link's target, not the link.
uint32_t attributesOf(const std::string& path, const struct stat& st) {
    uint32_t bits = 0;
    if (S_ISDIR(st.st_mode)) bits |= SQLO_ATTR_FOLDER;
    if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) bits |= SQLO_ATTR_FILE;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) bits |= SQLO_ATTR_DEVICE;
    if (S_ISFIFO(st.st_mode)) bits |= SQLO_ATTR_FIFO;
    struct stat null {};
    // Compares device numbers rather than paths, so another node or a link for the same device is
    // recognised too.
    if (S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && null.st_rdev == st.st_rdev) bits |= SQLO_ATTR_NULL_DEVICE;
    // access tests with the real user id of the process, not the effective one.
    if (access(path.c_str(), W_OK) == 0) bits |= SQLO_ATTR_WRITABLE;
    return bits;
}

}  // namespace

extern "C" KVT_EXPORT int sqloFileAttrib(const char* name, uint32_t* attributes) {
    std::optional<std::string> path = kvt::hostPath(name);
    if (!path || !attributes) return SQLO_PATH_NOT_VALID;
    struct stat st {};
    if (stat(path->c_str(), &st) != 0) return kvt::reasonOfError(errno, name);
    *attributes = attributesOf(*path, st);
    return 0;
}

extern "C" KVT_EXPORT int ossFileGetInfo(const char* name, OSSFileInfo* info) {
    std::optional<std::string> path = kvt::hostPath(name);
    if (!path || !info) return SQLO_PATH_NOT_VALID;
    struct stat st {};
    if (stat(path->c_str(), &st) != 0) return kvt::reasonOfError(errno, name);
    *info = {static_cast<uint64_t>(st.st_size), attributesOf(*path, st), static_cast<int64_t>(st.st_mtime)};
    return 0;
}

extern "C" KVT_EXPORT int sqloSetFileAccessMode(const char* name, int mode) {
    std::optional<std::string> path = kvt::hostPath(name);
    if (!path || (mode != 0 && mode != 1)) return SQLO_CALL_FAILED;
    struct stat st {};
    if (stat(path->c_str(), &st) != 0) return kvt::reasonOfError(errno, name);
    // Mode 1 takes write access from all three classes, but mode 0 gives it back to the owner
    // only: 0664 becomes 0444 and then 0644.
    mode_t bits = mode == 0 ? (st.st_mode | S_IWUSR) : (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    return chmod(path->c_str(), bits & 07777) == 0 ? 0 : kvt::reasonOfError(errno, name);
}

// Holds the descriptor without a buffer, so sqlofwrt hands its data straight to the system.
// sqloOpenStreamFile allocates it and sqlofclo frees it.
struct sqlo_stream {
    SQLO_FHANDLE handle;
};

extern "C" KVT_EXPORT int sqloOpenStreamFile(const char* name, uint32_t options, uint32_t mode, SQLO_STREAM* stream) {
    if (!stream) return SQLO_CALL_FAILED;
    *stream = nullptr;
    SQLO_FHANDLE handle = -1;
    int rc = openFile(name, options, mode, &handle);
    // Only negative codes stop here, so that SQLO_FILE_EXISTED still reaches the caller together
    // with a stream.
    if (rc < 0) return rc;
    *stream = new sqlo_stream{handle};
    return rc;
}

extern "C" KVT_EXPORT int sqlofwrt(SQLO_STREAM stream, const void* buffer, size_t length) {
    if (!stream) return SQLO_BAD_HANDLE;
    return sqlowrite(stream->handle, buffer, length, nullptr);
}

extern "C" KVT_EXPORT int sqlofclo(SQLO_STREAM stream) {
    if (!stream) return SQLO_BAD_HANDLE;
    int rc = sqloclose(stream->handle);
    // Freed even when the close fails, as the descriptor is gone then too; the stream must not be
    // used or closed again after any answer.
    delete stream;
    return rc;
}
