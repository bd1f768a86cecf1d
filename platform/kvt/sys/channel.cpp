// The channel of an instance's node: its socket in the run folder, the
// peers' user check and the frames (kvtchannel.h).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "clock.h"
#include "kvtchannel.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "instpaths.h"
#include "runfolder.h"
#include "sqloinst.h"
#include "sqlt.h"

namespace {

// Links processes of one user through a Unix socket file in the instance's run folder. A listener
// builds the path, clears a socket nobody answers on and binds a new one; accept and connect both
// compare the peer's user with their own before they hand out a connection. On it, each frame
// travels as one packet: a header with the body's length and the kind, then the body. Nothing is
// kept between calls but the descriptors, which the caller owns, and the socket file. The calls
// without a suffix use "sock".
constexpr uint32_t kComponent = 15;
constexpr uint32_t kAcceptFunction = 90;

// Lowest byte first, whatever the machine's own order: 258 is written as 2, 1, 0, 0. getU32 reads
// the same order back.
void putU32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t getU32(const unsigned char* at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

// The socket address of the path; false when it does not fit.
bool addressOf(const char* path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // A path as long as the field is refused too, since strcpy needs one more byte for the
    // terminator.
    if (std::strlen(path) >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path);
    return true;
}

// The kernel supplies the peer's process and user, so the answer does not rest on anything the
// peer sends.
int32_t peerUser(int socket, ucred& peer) {
    socklen_t length = sizeof peer;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return kvt::reasonOfSocketError(errno);
    return 0;
}

// Connects a new socket to the path: 0 with the socket, or the reason.
int32_t connectTo(const char* path, int& connection) {
    sockaddr_un address;
    if (!addressOf(path, address)) return SQLO_PATH_NOT_VALID;
    // SOCK_SEQPACKET keeps the bounds of each packet, on which the frames rely. SOCK_CLOEXEC keeps
    // the socket out of programs started later.
    const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0) return kvt::reasonOfSocketError(errno);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because close can change errno.
        const int error = errno;
        close(s);
        // No file, or a file nobody listens on: nothing runs there.
        return error == ENOENT ? SQLO_CONNECTION_REFUSED : kvt::reasonOfSocketError(error);
    }
    connection = s;
    return 0;
}

// Makes room for a new socket at the path: removes a socket that nobody
// answers on, refuses one that answers and anything that is not a socket.
int32_t clearStaleSocket(const char* path) {
    struct stat st {};
    // lstat looks at the name itself: a symbolic link is refused as not a socket instead of being
    // followed.
    if (lstat(path, &st) != 0) return errno == ENOENT ? 0 : kvt::reasonOfError(errno, path);
    if (!S_ISSOCK(st.st_mode)) return SQLO_ACCESS_DENIED;
    int probe = -1;
    const int32_t rc = connectTo(path, probe);
    if (rc == 0) {
        close(probe);
        return SQLO_ADDRESS_IN_USE;
    }
    // Only a refused connection shows that nobody listens. After another failure the file stays,
    // since a live listener may be behind it.
    if (rc != SQLO_CONNECTION_REFUSED) return rc;
    return unlink(path) == 0 || errno == ENOENT ? 0 : kvt::reasonOfError(errno, path);
}

int32_t bindListener(const char* path, int& listener) {
    sockaddr_un address;
    if (!addressOf(path, address)) return SQLO_PATH_NOT_VALID;
    const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0) return kvt::reasonOfSocketError(errno);
    // Made 0600 before it listens: nobody can connect before that, and the
    // run folder (0700) keeps others out meanwhile.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path, 0600) != 0 ||
        listen(s, SOMAXCONN) != 0) {
        // Worked out before close, which can overwrite errno.
        const int32_t rc = kvt::reasonOfSocketError(errno);
        close(s);
        return rc;
    }
    listener = s;
    return 0;
}

void logRefusedPeer(const ucred& peer) {
    char text[128];
    std::snprintf(text, sizeof text, "Channel peer refused: process %d of user %u is not the instance's user",
                  static_cast<int>(peer.pid), static_cast<unsigned>(peer.uid));
    sqlt_logerr_str(kComponent, kAcceptFunction, 1, text, nullptr, 0, SQLT_LEVEL_WARNING);
}

// Waits for the socket to be readable: 0, SQLO_TIMED_OUT or a socket code.
int32_t awaitReadable(int socket, int32_t wait) {
    pollfd p{socket, POLLIN, 0};
    int ready;
    do ready = kvt::pollOnClock(&p, 1, wait);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) return kvt::reasonOfSocketError(errno);
    // poll also wakes for a closed or failed socket. That gives 0 as well, and the accept or
    // receive that follows reports what happened.
    return ready == 0 ? SQLO_TIMED_OUT : 0;
}

}  // namespace

namespace {

bool suffixValid(const char* suffix) {
    // A null suffix counts as empty and is refused below.
    const size_t n = suffix ? std::strlen(suffix) : 0;
    if (n < 1 || n > 7) return false;
    // Only the letters a to z, so a suffix can bring no slash or dot into the path.
    for (size_t i = 0; i < n; ++i)
        if (suffix[i] < 'a' || suffix[i] > 'z') return false;
    return true;
}

}  // namespace

extern "C" KVT_EXPORT int kvtChannelPath(const char* instance, int node, char* path) {
    return kvtChannelPathNamed(instance, node, "sock", path);
}

extern "C" KVT_EXPORT int kvtChannelPathNamed(const char* instance, int node, const char* suffix, char* path) {
    if (!instance || !path || node < 0 || node > 999 || !suffixValid(suffix)) return SQLO_CALL_FAILED;
    std::string folder;
    if (const int32_t rc = kvt::runFolderOfInstance(instance, folder)) return rc;
    // Long enough for any name: "/node0012." has 10 characters, the suffix at most 7, and the
    // terminator one more.
    char name[24];
    std::snprintf(name, sizeof name, "/node%04d.%s", node, suffix);
    const std::string full = folder + name;
    // The terminator has to fit as well. The caller's buffer must hold SQLO_PATH_SIZE bytes, as no
    // size is passed in.
    if (full.size() >= SQLO_PATH_SIZE) return SQLO_PATH_NOT_VALID;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 0;
}

extern "C" KVT_EXPORT int kvtChannelListen(const char* instance, int node, int* listener) {
    return kvtChannelListenNamed(instance, node, "sock", listener);
}

extern "C" KVT_EXPORT int kvtChannelListenNamed(const char* instance, int node, const char* suffix, int* listener) {
    if (!listener) return SQLO_CALL_FAILED;
    char path[SQLO_PATH_SIZE];
    if (const int32_t rc = kvtChannelPathNamed(instance, node, suffix, path)) return rc;
    // Must come before the bind, which fails on a path that already exists, even when its listener
    // is long gone.
    if (const int32_t rc = clearStaleSocket(path)) return rc;
    return bindListener(path, *listener);
}

extern "C" KVT_EXPORT int kvtChannelUnlisten(const char* instance, int node, int listener) {
    return kvtChannelUnlistenNamed(instance, node, "sock", listener);
}

extern "C" KVT_EXPORT int kvtChannelUnlistenNamed(const char* instance, int node, const char* suffix, int listener) {
    char path[SQLO_PATH_SIZE];
    const int32_t rc = kvtChannelPathNamed(instance, node, suffix, path);
    // Without a valid path there is no file to remove, but the listener is closed in either case,
    // so the caller must not use it again.
    if (rc == 0) unlink(path);
    close(listener);
    return rc;
}

extern "C" KVT_EXPORT int kvtChannelAccept(int listener, int32_t wait, int* connection, int32_t* peerPid) {
    if (!connection) return SQLO_CALL_FAILED;
    if (const int32_t rc = awaitReadable(listener, wait)) return rc;
    const int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // On a non-blocking listener the connection can be gone by now, for example taken by another
    // accept. That counts as nothing having arrived.
    if (s < 0) return errno == EAGAIN ? SQLO_TIMED_OUT : kvt::reasonOfSocketError(errno);
    ucred peer{};
    int32_t rc = peerUser(s, peer);
    // Checked before the caller sees the connection; a refused one is closed here and only logged.
    if (rc == 0 && peer.uid != geteuid()) {
        logRefusedPeer(peer);
        rc = SQLO_ACCESS_DENIED;
    }
    if (rc != 0) {
        close(s);
        return rc;
    }
    if (peerPid) *peerPid = peer.pid;
    *connection = s;
    return 0;
}

namespace {

// Connecting checks the user as well, so a caller never talks to another user's process that
// listens at the path.
int connectAt(const char* path, int* connection) {
    int s = -1;
    if (const int32_t rc = connectTo(path, s)) return rc;
    ucred peer{};
    int32_t rc = peerUser(s, peer);
    if (rc == 0 && peer.uid != geteuid()) rc = SQLO_ACCESS_DENIED;
    if (rc != 0) {
        close(s);
        return rc;
    }
    *connection = s;
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int kvtChannelConnect(const char* instance, int node, int* connection) {
    if (!connection) return SQLO_CALL_FAILED;
    char path[SQLO_PATH_SIZE];
    if (const int32_t rc = kvtChannelPath(instance, node, path)) return rc;
    return connectAt(path, connection);
}

extern "C" KVT_EXPORT int kvtChannelConnectNamed(const char* instance, int node, const char* suffix, int* connection) {
    if (!connection) return SQLO_CALL_FAILED;
    char path[SQLO_PATH_SIZE];
    if (const int32_t rc = kvtChannelPathNamed(instance, node, suffix, path)) return rc;
    return connectAt(path, connection);
}

extern "C" KVT_EXPORT int kvtChannelConnectUnder(const char* root, const char* instance, int node, int* connection) {
    if (!root || !*root) return kvtChannelConnect(instance, node, connection);
    if (!connection || !instance || node < 0 || node > 999) return SQLO_CALL_FAILED;
    // The name becomes part of a path just below, so it has to pass before that.
    if (!kvt::isInstanceName(instance)) return SQLO_INSTANCE_NOT_VALID;
    // For the root /r, instance a and node 3 the socket is /r/a/run/node0003.sock.
    const std::string run = std::string(root) + "/" + instance + "/run";
    if (const int32_t rc = kvt::privateFolder(run)) return rc;
    char name[16];
    std::snprintf(name, sizeof name, "/node%04d.sock", node);
    const std::string full = run + name;
    if (full.size() >= SQLO_PATH_SIZE) return SQLO_PATH_NOT_VALID;
    return connectAt(full.c_str(), connection);
}

extern "C" KVT_EXPORT int kvtChannelSend(int connection, uint32_t kind, const void* body, uint32_t length) {
    if (length > KVT_CHANNEL_MAX_BODY || (length > 0 && !body)) return SQLO_CALL_FAILED;
    unsigned char header[KVT_CHANNEL_HEADER_SIZE];
    putU32(header, length);
    putU32(header + 4, kind);
    // The cast only satisfies iovec, which has no const form; sendmsg does not write to the body.
    iovec parts[2] = {{header, sizeof header}, {const_cast<void*>(body), length}};
    msghdr message{};
    message.msg_iov = parts;
    // An empty body sends the header alone, and `body` may then be null.
    message.msg_iovlen = length > 0 ? 2 : 1;
    ssize_t sent;
    // With MSG_NOSIGNAL a closed peer comes back as an error; otherwise SIGPIPE could end the
    // process.
    do sent = sendmsg(connection, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0) return kvt::reasonOfSocketError(errno);
    return static_cast<size_t>(sent) == sizeof header + length ? 0 : SQLO_CONNECTION_CLOSED;
}

extern "C" KVT_EXPORT int kvtChannelReceive(int connection, uint32_t* kind, void* body, uint32_t size,
                                            uint32_t* length, int32_t wait) {
    if (!kind || !length || (size > 0 && !body)) return SQLO_CALL_FAILED;
    // A wait without limit blocks in the receive itself: one call a frame.
    int flags = 0;
    if (wait != KVT_CHANNEL_WAIT_FOREVER) {
        if (wait != 0)
            if (const int32_t rc = awaitReadable(connection, wait)) return rc;
        // Even after a successful wait another reader may have taken the frame; the receive then
        // returns at once and does not outlast the limit.
        flags = MSG_DONTWAIT;
    }
    // One packet is one frame: at most the header and `size` bytes of body
    // are read into the caller's buffer, whatever the peer announces.
    unsigned char header[KVT_CHANNEL_HEADER_SIZE];
    iovec parts[2] = {{header, sizeof header}, {body, size}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t got;
    // A peer that closed with frames of ours unread leaves a reset, which
    // the first receive reports ahead of the frames it sent before: those
    // are read all the same (the reset is reported once).
    bool reset = false;
    do {
        // After a reset only frames already here are wanted, so even an unlimited wait must not
        // block.
        got = recvmsg(connection, &message, flags | (reset ? MSG_DONTWAIT : 0));
        if (got < 0 && errno == ECONNRESET && !reset) {
            reset = true;
            // Makes the loop condition hold once more. `reset` is set by then, so a second reset
            // ends the loop as an ordinary error.
            errno = EINTR;
        }
    } while (got < 0 && errno == EINTR);
    // Nothing is left to read after the reset, which means a closed connection and not a time-out.
    if (got < 0 && reset && errno == EAGAIN) return SQLO_CONNECTION_CLOSED;
    if (got < 0) return errno == EAGAIN ? SQLO_TIMED_OUT : kvt::reasonOfSocketError(errno);
    // Cannot be an empty frame, since every frame has at least its header.
    if (got == 0) return SQLO_CONNECTION_CLOSED;
    // MSG_TRUNC means that the body was larger than `size`. The rest of the packet is dropped, so
    // the frame cannot be read again with a larger buffer.
    if (static_cast<size_t>(got) < sizeof header || (message.msg_flags & MSG_TRUNC)) return SQLO_RECEIVE_FAILED;
    const uint32_t announced = getU32(header);
    // The packet must hold exactly what its header announces: for a length of 10, the header and
    // 10 bytes, no more and no fewer. `kind` and `length` are set only after this, though `body`
    // may already have been written.
    if (announced > KVT_CHANNEL_MAX_BODY || static_cast<size_t>(got) != sizeof header + announced)
        return SQLO_RECEIVE_FAILED;
    *kind = getU32(header + 4);
    *length = announced;
    return 0;
}

extern "C" KVT_EXPORT int kvtChannelReceiveSoon(int connection, uint32_t* kind, void* body, uint32_t size,
                                                uint32_t* length, int32_t wait, uint32_t spin) {
    // `spin` is in microseconds. Asking repeatedly for that long catches a quick answer without
    // putting the thread to sleep, at the cost of processor time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(spin);
    for (;;) {
        const int rc = kvtChannelReceive(connection, kind, body, size, length, 0);
        if (rc != SQLO_TIMED_OUT) return rc;
        // Looked at after the receive, so a spin of 0 still tries once.
        if (std::chrono::steady_clock::now() >= end) break;
    }
    // The full `wait` starts here and comes on top of the time spent spinning.
    return wait == 0 ? SQLO_TIMED_OUT : kvtChannelReceive(connection, kind, body, size, length, wait);
}

extern "C" KVT_EXPORT int kvtChannelClose(int connection) {
    // Not repeated on EINTR: Linux has already released the descriptor by then, and its number may
    // belong to another file.
    return close(connection) == 0 ? 0 : kvt::reasonOfSocketError(errno);
}
