#include "fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "oserrors.h"

namespace kvt {

namespace {

// One system write, or what the write fault hook makes of it.
ssize_t writeOnce(int fd, const char* data, size_t length) {
    switch (kvtFaultWrite()) {
    case KVT_FAULT_WRITE_SHORT:
        if (length > 1) return ::write(fd, data, length / 2);
        break;
    case KVT_FAULT_WRITE_EIO: errno = EIO; return -1;
    case KVT_FAULT_WRITE_ENOSPC: errno = ENOSPC; return -1;
    }
    return ::write(fd, data, length);
}

}  // namespace

int32_t writeAll(int fd, const void* buffer, size_t length, size_t& written) {
    const char* data = static_cast<const char*>(buffer);
    written = 0;
    while (written < length) {
        ssize_t n = writeOnce(fd, data + written, length - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return reasonOfError(errno);
        if (n == 0) return SQLO_DEVICE_FULL;  // a write that makes no progress
        written += static_cast<size_t>(n);
    }
    return 0;
}

int32_t readAll(int fd, void* buffer, size_t length, size_t& count) {
    char* data = static_cast<char*>(buffer);
    count = 0;
    while (count < length) {
        ssize_t n = ::read(fd, data + count, length - count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return reasonOfError(errno);
        if (n == 0) break;
        count += static_cast<size_t>(n);
    }
    return 0;
}

int32_t syncDescriptor(int fd) {
    if (kvtFaultSync()) return SQLO_NOT_OPENABLE;  // as an I/O error would
    return fsync(fd) == 0 ? 0 : reasonOfError(errno);
}

int openRetrying(const char* path, int flags, mode_t mode) {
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
