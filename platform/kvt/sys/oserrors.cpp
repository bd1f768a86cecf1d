/*
 * Turns errno values into the layer's reason codes, with separate tables for general and socket
 * calls because one error can mean different things: EPIPE is SQLO_PIPE_ENDED in the first and
 * SQLO_CONNECTION_CLOSED in the second. For ENOENT alone the file system is asked again, through
 * hostPath and parentExists, to tell a missing folder from a missing entry. Errors without a case
 * fall to each table's general code.
 */
#include "oserrors.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "kvtnumbers.h"

namespace kvt {

namespace {

// Whether the folder that holds `path` exists.
bool parentExists(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // A bare name lies in the current folder, which is taken to exist.
    if (slash == std::string::npos) return true;
    struct stat st {};
    // For "/a" the slash is at 0 and substr would give an empty path, which stat refuses, so the
    // root is named outright.
    return stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int32_t reasonOfError(int error, const char* path) {
    switch (error) {
    case ENOENT: {
        std::optional<std::string> host = hostPath(path);
        return host && !parentExists(*host) ? SQLO_PATH_NOT_FOUND : SQLO_NOT_FOUND;
    }
    case ENOTDIR: return SQLO_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP: return SQLO_ACCESS_DENIED;  // ELOOP: a link where the layer follows none
    case EIO:
    case EROFS: return SQLO_NOT_OPENABLE;  // a read-only file system cannot take the file either
    case EBUSY:
    case EWOULDBLOCK:
    case ETXTBSY: return SQLO_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT: return SQLO_DEVICE_FULL;
    case ESPIPE: return SQLO_NOT_SEEKABLE;
    case EPIPE: return SQLO_PIPE_ENDED;
    case EEXIST: return SQLO_ALREADY_EXISTS;
    case ENOTEMPTY: return SQLO_FOLDER_NOT_EMPTY;
    case ENAMETOOLONG: return SQLO_PATH_NOT_VALID;
    case EBADF: return SQLO_BAD_HANDLE;
    case ENOMEM: return SQLO_NO_MEMORY;
    case EMFILE:
    case ENFILE: return SQLO_NO_RESOURCES;
    default: return SQLO_CALL_FAILED;
    }
}

int32_t reasonOfSocketError(int error) {
    switch (error) {
    case EINTR: return SQLO_SOCKET_INTERRUPTED;
    // EWOULDBLOCK has the same value as EAGAIN on Linux, so a case for it here would not compile.
    case EAGAIN:
    case EINPROGRESS: return SQLO_SOCKET_WOULD_BLOCK;
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ESHUTDOWN: return SQLO_CONNECTION_CLOSED;
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH: return SQLO_CONNECTION_REFUSED;
    case EADDRINUSE:
    case EADDRNOTAVAIL: return SQLO_ADDRESS_IN_USE;
    case EBADF:
    case ENOTSOCK: return SQLO_BAD_HANDLE;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM: return SQLO_NO_RESOURCES;
    default: return SQLO_SOCKET_FAILED;
    }
}

std::optional<std::string> hostPath(const char* path) {
    if (!path || !*path) return std::nullopt;
    std::string host(path);
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
}

}  // namespace kvt
