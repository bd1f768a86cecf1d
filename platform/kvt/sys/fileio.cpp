/*
 * Turns partial and interrupted system transfers into whole ones and syncs files and folders.
 * writeLoop and readLoop repeat writeOnce and readOnce until the request is met. One signed offset
 * serves both kinds of transfer, a negative one meaning the file position, so the positional entry
 * points refuse negative offsets before they enter a loop. writeGatherAt walks a list of pieces
 * with a cursor of its own. Failures come back as reason codes while the byte counts tell how far
 * a transfer got; openRetrying leaves errno to its caller instead.
 */
#include "fileio.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "oserrors.h"

namespace kvt {

namespace {

// One system write, at the file position (offset < 0) or at an offset, or
// what the write fault hook makes of it.
ssize_t writeOnce(int fd, const char* data, size_t length, off_t offset) {
    switch (kvtFaultWrite()) {
    case KVT_FAULT_WRITE_SHORT:
        // A single byte is not halved: a write of 0 bytes would look to writeLoop like a full
        // device.
        if (length > 1) length /= 2;
        break;
    case KVT_FAULT_WRITE_EIO: errno = EIO; return -1;
    case KVT_FAULT_WRITE_ENOSPC: errno = ENOSPC; return -1;
    }
    return offset < 0 ? ::write(fd, data, length) : ::pwrite(fd, data, length, offset);
}

// One system write of up to IOV_MAX pieces at an offset, or what the
// write fault hook makes of it (a short one carries half the bytes).
ssize_t writeGatherOnce(int fd, const struct iovec* pieces, int count, off_t offset) {
    switch (kvtFaultWrite()) {
    case KVT_FAULT_WRITE_SHORT: {
        size_t total = 0;
        for (int i = 0; i < count; ++i) total += pieces[i].iov_len;
        // Leaves the switch for the full write below, since half of one byte would be no progress.
        if (total <= 1) break;
        // With pieces of 3, 4 and 3 bytes, keep starts at 5 and cut becomes 3 and 2 bytes. The
        // caller's list stays unchanged; its count must not exceed IOV_MAX, the size of cut.
        size_t keep = total / 2;
        int n = 0;
        struct iovec cut[IOV_MAX];
        while (keep > 0 && n < count) {
            cut[n] = pieces[n];
            if (cut[n].iov_len > keep) cut[n].iov_len = keep;
            keep -= cut[n].iov_len;
            ++n;
        }
        return ::pwritev(fd, cut, n, offset);
    }
    case KVT_FAULT_WRITE_EIO: errno = EIO; return -1;
    case KVT_FAULT_WRITE_ENOSPC: errno = ENOSPC; return -1;
    }
    return ::pwritev(fd, pieces, count, offset);
}

ssize_t readOnce(int fd, char* data, size_t length, off_t offset) {
    return offset < 0 ? ::read(fd, data, length) : ::pread(fd, data, length, offset);
}

// The loop of whole writes, at the file position (offset < 0) or on from
// an offset.
int32_t writeLoop(int fd, const void* buffer, size_t length, off_t offset, size_t& written) {
    const char* data = static_cast<const char*>(buffer);
    written = 0;
    while (written < length) {
        ssize_t n = writeOnce(fd, data + written, length - written, offset < 0 ? -1 : offset + written);
        // An interrupted write moved nothing, so the same range is tried again, and the fault hook
        // is asked again with it.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return reasonOfError(errno);
        if (n == 0) return SQLO_DEVICE_FULL;  // a write that makes no progress
        written += static_cast<size_t>(n);
    }
    return 0;
}

int32_t readLoop(int fd, void* buffer, size_t length, off_t offset, size_t& count) {
    char* data = static_cast<char*>(buffer);
    count = 0;
    while (count < length) {
        ssize_t n = readOnce(fd, data + count, length - count, offset < 0 ? -1 : offset + count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return reasonOfError(errno);
        // The end of the file is no error: the answer is 0 with count below length, and callers
        // tell the end from that.
        if (n == 0) break;
        count += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

int32_t writeAll(int fd, const void* buffer, size_t length, size_t& written) {
    return writeLoop(fd, buffer, length, -1, written);
}

int32_t readAll(int fd, void* buffer, size_t length, size_t& count) { return readLoop(fd, buffer, length, -1, count); }

int32_t writeAllAt(int fd, const void* buffer, size_t length, off_t offset, size_t& written) {
    // Set here as well, because a refused offset never reaches writeLoop, which sets it otherwise.
    written = 0;
    return offset < 0 ? SQLO_CALL_FAILED : writeLoop(fd, buffer, length, offset, written);
}

int32_t writeGatherAt(int fd, const struct iovec* pieces, int count, off_t offset, size_t& written) {
    written = 0;
    if (offset < 0 || count < 0 || (count > 0 && !pieces)) return SQLO_CALL_FAILED;
    // The piece the next write starts in and how much of it went out.
    int at = 0;
    size_t into = 0;
    struct iovec rest[IOV_MAX];
    for (;;) {
        // Steps over finished and empty pieces, so that pieces[at] has bytes left and the list
        // built below holds at least one entry. When nothing is left to send, the call ends
        // without a system write.
        while (at < count && into == pieces[at].iov_len) {
            ++at;
            into = 0;
        }
        if (at == count) return 0;
        int n = 0;
        // Takes at most IOV_MAX pieces, the limit of one pwritev; a longer list goes out over
        // several passes of the outer loop.
        for (int i = at; i < count && n < IOV_MAX; ++i) {
            if (pieces[i].iov_len == 0) continue;
            rest[n] = pieces[i];
            if (i == at) {
                rest[n].iov_base = static_cast<char*>(rest[n].iov_base) + into;
                rest[n].iov_len -= into;
            }
            ++n;
        }
        ssize_t done = writeGatherOnce(fd, rest, n, offset + off_t(written));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return reasonOfError(errno);
        if (done == 0) return SQLO_DEVICE_FULL;  // a write that makes no progress
        written += size_t(done);
        // Moves the cursor over the bytes that went out. With pieces of 3, 0 and 4 bytes and done
        // = 5, the first piece takes 3, the empty one none, and the last leaves into = 2; the next
        // write sends its remaining 2 bytes at offset + 5.
        for (size_t left = size_t(done); left > 0;) {
            const size_t here = pieces[at].iov_len - into;
            if (left < here) {
                into += left;
                break;
            }
            left -= here;
            ++at;
            into = 0;
        }
    }
}

int32_t readAllAt(int fd, void* buffer, size_t length, off_t offset, size_t& count) {
    count = 0;
    return offset < 0 ? SQLO_CALL_FAILED : readLoop(fd, buffer, length, offset, count);
}

int32_t syncDescriptor(int fd) {
    if (kvtFaultSync()) return SQLO_NOT_OPENABLE;  // as an I/O error would
    return fsync(fd) == 0 ? 0 : reasonOfError(errno);
}

int32_t dataSyncDescriptor(int fd) {
    if (kvtFaultSync()) return SQLO_NOT_OPENABLE;
    int rc;
    do rc = fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : reasonOfError(errno);
}

int32_t syncFolder(const std::string& folder) {
    // O_DIRECTORY makes a path that is no folder fail at the open.
    int fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return reasonOfError(errno, folder.c_str());
    int32_t rc = syncDescriptor(fd);
    close(fd);
    return rc;
}

int openRetrying(const char* path, int flags, mode_t mode) {
    // A nonzero answer of the hook is the errno to fail with, so callers treat it like a failed
    // system open.
    if (const int error = kvtFaultOpen()) {
        errno = error;
        return -1;
    }
    int fd;
    do fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace kvt
