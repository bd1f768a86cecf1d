// The partitioned load's data sockets: TCP over IPv4 with the system's
// errors mapped to the codes the load tells apart (kvt::reasonOfSocketError).
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "clock.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "sqloenv.h"
#include "sqlopdb.h"

// toSockaddr and toNodeAddress copy one form onto the other byte for byte, which needs equal
// sizes.
static_assert(sizeof(SQLO_NODE_ADDR) == sizeof(sockaddr_in), "a node address is an IPv4 socket address");
static_assert(sizeof(SQLO_SOCKET_SET) == 4096, "a socket set keeps its 4096 bytes");

namespace {

// Call this directly after the failed call, before another one can change errno.
int32_t lastError() { return kvt::reasonOfSocketError(errno); }

// The bytes are copied, not cast, so the node address needs no special alignment.
sockaddr_in toSockaddr(const SQLO_NODE_ADDR& address) {
    sockaddr_in in{};
    std::memcpy(&in, address.bytes, sizeof in);
    return in;
}

void toNodeAddress(const sockaddr_in& in, SQLO_NODE_ADDR* address) {
    if (address) std::memcpy(address->bytes, &in, sizeof in);
}

// Adds each socket of the set to the poll list with `events`.
void watch(const SQLO_SOCKET_SET* set, short events, std::vector<pollfd>& fds) {
    if (!set) return;
    // The second bound keeps a count larger than the array from reading past its end.
    for (uint32_t i = 0; i < set->count && i < SQLO_SOCKET_SET_SIZE; ++i) {
        // A socket in several sets gets one entry with the events joined: one that is both in
        // readable and in writable is polled for POLLIN | POLLOUT. keepReady finds the shared
        // result by the descriptor.
        auto it = std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == set->sockets[i]; });
        if (it == fds.end()) fds.push_back(pollfd{set->sockets[i], events, 0});
        else it->events |= events;
    }
}

// Keeps in the set the sockets whose poll result holds one of `events`;
// answers how many stayed.
int32_t keepReady(SQLO_SOCKET_SET* set, short events, const std::vector<pollfd>& fds) {
    if (!set) return 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < set->count && i < SQLO_SOCKET_SET_SIZE; ++i) {
        auto it = std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == set->sockets[i]; });
        // kept never passes i, so the set can be packed in place. Of {5, 7, 9} with 5 and 9 ready,
        // {5, 9} and a count of 2 remain.
        if (it != fds.end() && (it->revents & events)) set->sockets[kept++] = set->sockets[i];
    }
    set->count = kept;
    return static_cast<int32_t>(kept);
}

}  // namespace

extern "C" KVT_EXPORT int sqloPdbCommFncInit(void) { return 0; }

extern "C" KVT_EXPORT int sqloPdbInitNodeAddrHndl(const char* host, uint32_t port, SQLO_NODE_ADDR* address) {
    if (!host || !address || port > 65535) return SQLO_CALL_FAILED;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host, nullptr, &hints, &found);
    // getaddrinfo answers codes of its own; errno holds the reason only for EAI_SYSTEM.
    if (rc != 0) return rc == EAI_SYSTEM ? lastError() : rc == EAI_MEMORY ? SQLO_NO_RESOURCES : SQLO_HOST_NOT_FOUND;
    sockaddr_in in{};
    // The hints ask for AF_INET alone, so the address found is a sockaddr_in. The first one is
    // taken, and it must be copied before the list is freed.
    std::memcpy(&in, found->ai_addr, sizeof in);
    freeaddrinfo(found);
    // The port is stored in network byte order: 50000 is 0xC350 and lies in memory as C3 50.
    in.sin_port = htons(static_cast<uint16_t>(port));
    toNodeAddress(in, address);
    return 0;
}

extern "C" KVT_EXPORT int sqloPdbCreateSocket(SQLO_SOCKET* sock) {
    if (!sock) return SQLO_CALL_FAILED;
    *sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*sock < 0) return lastError();
    int on = 1;
    setsockopt(*sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // buffers go out whole, at once
    return 0;
}

extern "C" KVT_EXPORT int sqloPdbBindSocket(SQLO_SOCKET sock, const SQLO_NODE_ADDR* address, int reuse) {
    if (!address) return SQLO_CALL_FAILED;
    int on = reuse ? 1 : 0;
    // The option counts only when it is set before bind. With it a listener can take a port on
    // which old connections still linger in TIME_WAIT.
    if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return lastError();
    sockaddr_in in = toSockaddr(*address);
    return bind(sock, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 ? 0 : lastError();
}

extern "C" KVT_EXPORT int sqloPdbListenSocket(SQLO_SOCKET sock, int32_t backlog) {
    // A negative backlog asks for the largest queue, as one above SOMAXCONN does.
    return listen(sock, backlog > SOMAXCONN || backlog < 0 ? SOMAXCONN : backlog) == 0 ? 0 : lastError();
}

extern "C" KVT_EXPORT int sqloPdbAcceptSocket(SQLO_SOCKET listener, SQLO_SOCKET* sock, SQLO_NODE_ADDR* local,
                                              SQLO_NODE_ADDR* peer) {
    if (!sock) return SQLO_CALL_FAILED;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    *sock = accept4(listener, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    if (*sock < 0) return lastError();
    toNodeAddress(from, peer);
    sockaddr_in own{};
    // accept4 has written the peer address's size here, so the room is stated anew for the second
    // query.
    length = sizeof own;
    // The connection stands even if its own address cannot be read: local is then left as it was
    // and the call still succeeds.
    if (local && getsockname(*sock, reinterpret_cast<sockaddr*>(&own), &length) == 0) toNodeAddress(own, local);
    return 0;
}

extern "C" KVT_EXPORT int sqloPdbConnectSocket(SQLO_SOCKET sock, const SQLO_NODE_ADDR* address) {
    if (!address) return SQLO_CALL_FAILED;
    sockaddr_in in = toSockaddr(*address);
    if (connect(sock, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0) return 0;
    if (errno != EINTR) return lastError();
    // A signal cut the wait; the connection goes on: wait for its outcome.
    pollfd p{sock, POLLOUT, 0};
    while (poll(&p, 1, -1) < 0)
        if (errno != EINTR) return lastError();
    int error = 0;
    socklen_t length = sizeof error;
    // poll tells only that the attempt is over; SO_ERROR tells how it ended, with 0 for a
    // connection made.
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return lastError();
    return error == 0 ? 0 : kvt::reasonOfSocketError(error);
}

// Joins the three sets into one poll list, then cuts each set down to its ready sockets, so a
// caller must fill the sets again before the next call. When nothing is ready they come back empty
// and the call still returns 0. ready adds up the sets: a socket both readable and writable counts
// twice. If the poll itself fails, the sets stay as they were.
extern "C" KVT_EXPORT int sqloPdbSelectSocket(int32_t, SQLO_SOCKET_SET* readable, SQLO_SOCKET_SET* writable,
                                              SQLO_SOCKET_SET* failed, int32_t wait, int32_t* ready) {
    if (ready) *ready = 0;
    std::vector<pollfd> fds;
    watch(readable, POLLIN, fds);
    watch(writable, POLLOUT, fds);
    watch(failed, POLLPRI, fds);
    // poll reports POLLHUP and POLLERR without being asked for them, so watch does not list them
    // although keepReady tests them.
    int n = kvt::pollOnClock(fds.data(), fds.size(), wait);
    if (n < 0) return lastError();
    // A hang-up or an error counts as readable: the read that follows tells which.
    int32_t count = keepReady(readable, POLLIN | POLLHUP | POLLERR, fds) + keepReady(writable, POLLOUT | POLLERR, fds) +
                    keepReady(failed, POLLPRI | POLLERR, fds);
    if (ready) *ready = count;
    return 0;
}

extern "C" KVT_EXPORT int sqloPdbSendBuffer(SQLO_SOCKET sock, const void* data, size_t length, size_t* sent) {
    if (sent) *sent = 0;
    if (!data && length) return SQLO_CALL_FAILED;
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, which becomes
    // SQLO_CONNECTION_CLOSED; otherwise SIGPIPE would by default end the process. The system may
    // take fewer bytes than given, so the caller goes on from sent.
    ssize_t n = send(sock, data, length, MSG_NOSIGNAL);
    if (n < 0) return lastError();
    if (sent) *sent = static_cast<size_t>(n);
    return 0;
}

namespace {

// One receive into the parts, in their order; what has arrived is taken at
// once, only an empty socket waits (wait < 0: without a limit).
int receiveParts(SQLO_SOCKET sock, iovec* parts, size_t count, size_t* received, int32_t wait) {
    if (received) *received = 0;
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) length += parts[i].iov_len;
    // With a limit the first try does not block, so waiting data costs no poll. A negative wait
    // skips this try and goes to the blocking receive below.
    ssize_t n = wait >= 0 ? recvmsg(sock, &message, MSG_DONTWAIT) : 0;
    if (wait >= 0 && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{sock, POLLIN, 0};
        const int ready = kvt::pollOnClock(&p, 1, wait);
        if (ready < 0) return lastError();
        if (ready == 0) return SQLO_SOCKET_WOULD_BLOCK;
        n = recvmsg(sock, &message, 0);
    } else if (wait < 0) {
        n = recvmsg(sock, &message, 0);
    }
    if (n < 0) return lastError();
    // No bytes although there was room means that the peer has ended its stream. With a total
    // length of 0 the same answer is a plain success, which is why the lengths were added up.
    if (n == 0 && length > 0) return SQLO_CONNECTION_CLOSED;
    if (received) *received = static_cast<size_t>(n);
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqloPdbRecvBuffer(SQLO_SOCKET sock, void* buffer, size_t length, size_t* received,
                                            int32_t wait) {
    if (received) *received = 0;
    if (!buffer && length) return SQLO_CALL_FAILED;
    iovec part{buffer, length};
    return receiveParts(sock, &part, 1, received, wait);
}

// The buffer is filled first and only the rest goes to ahead, in one system call. With length 8
// and received 20, the last 12 bytes lie at the start of ahead.
extern "C" KVT_EXPORT int sqloPdbRecvBufferAhead(SQLO_SOCKET sock, void* buffer, size_t length, void* ahead,
                                                 size_t aheadLength, size_t* received, int32_t wait) {
    if (received) *received = 0;
    if ((!buffer && length) || (!ahead && aheadLength)) return SQLO_CALL_FAILED;
    iovec parts[2] = {{buffer, length}, {ahead, aheadLength}};
    return receiveParts(sock, parts, 2, received, wait);
}

// Only raises the buffer. If 65536 is asked for and the system reports 131072 or more, nothing
// changes. The comparison is made in 64 bits because twice a large int32_t would overflow.
extern "C" KVT_EXPORT int sqloPdbRaiseRecvBuffer(SQLO_SOCKET sock, int32_t bytes) {
    int now = 0;
    socklen_t length = sizeof now;
    if (getsockopt(sock, SOL_SOCKET, SO_RCVBUF, &now, &length) != 0) return lastError();
    // The system reports twice the size asked for (its bookkeeping's share).
    if (bytes <= 0 || now >= 2 * int64_t(bytes)) return 0;
    return setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0 ? 0 : lastError();
}

// A failed close is not repeated: Linux has freed the descriptor even on EINTR, and another thread
// may have been given its number since.
extern "C" KVT_EXPORT int sqloPdbCloseSocket(SQLO_SOCKET sock) { return close(sock) == 0 ? 0 : lastError(); }

// The name can take up SQLO_PDB_HOSTNAME_SIZE bytes with its closing zero, so the caller must
// provide that much room. On failure it is left empty.
extern "C" KVT_EXPORT int sqloPdbTcpIpGetFullHostName(char* name, int) {
    if (!name) return SQLO_CALL_FAILED;
    name[0] = '\0';
    // KVT_HOSTNAME stands for the system's name, so that one machine can
    // play the hosts of a cluster.
    const char* forced = nullptr;
    if (sqloGetEnvInternal(SQLO_ENV_HOSTNAME, &forced) == 0 && forced && *forced) {
        if (std::strlen(forced) >= SQLO_PDB_HOSTNAME_SIZE) return SQLO_AREA_TOO_SMALL;
        std::memcpy(name, forced, std::strlen(forced) + 1);
        return 0;
    }
    char own[SQLO_PDB_HOSTNAME_SIZE] = {};
    // The last byte stays out of the call and remains zero, so the name is ended even if the
    // system cuts it.
    if (gethostname(own, sizeof own - 1) != 0) return lastError();
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    std::string full = own;
    // A host that cannot resolve its own name still has the name it gave.
    if (getaddrinfo(own, nullptr, &hints, &found) == 0) {
        // The canonical name stands in the first entry of the list, so no other entry is looked
        // at.
        if (found->ai_canonname && *found->ai_canonname) full = found->ai_canonname;
        freeaddrinfo(found);
    }
    if (full.size() >= SQLO_PDB_HOSTNAME_SIZE) return SQLO_AREA_TOO_SMALL;
    std::memcpy(name, full.c_str(), full.size() + 1);
    return 0;
}

namespace {

using AddressQuery = int (*)(int, sockaddr*, socklen_t*);

int socketAddress(AddressQuery query, SQLO_SOCKET sock, SQLO_NODE_ADDR* address) {
    if (!address) return SQLO_CALL_FAILED;
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (query(sock, reinterpret_cast<sockaddr*>(&in), &length) != 0) return lastError();
    // For a socket of another family the bytes would not be an IPv4 address, so nothing is copied.
    if (in.sin_family != AF_INET) return SQLO_SOCKET_FAILED;
    toNodeAddress(in, address);
    return 0;
}

}  // namespace

// After a bind to port 0 this tells which port the system chose.
extern "C" KVT_EXPORT int PdbTcpIpGetSockName(SQLO_SOCKET sock, SQLO_NODE_ADDR* address) {
    return socketAddress(getsockname, sock, address);
}

// On a socket without a connection the system answers ENOTCONN, which comes back as
// SQLO_CONNECTION_CLOSED.
extern "C" KVT_EXPORT int PdbTcpIpGetPeerName(SQLO_SOCKET sock, SQLO_NODE_ADDR* address) {
    return socketAddress(getpeername, sock, address);
}

extern "C" KVT_EXPORT int PdbTcpIpInetNtoa(const SQLO_NODE_ADDR* address, char* text, size_t size) {
    if (!address || !text || size < INET_ADDRSTRLEN) return SQLO_CALL_FAILED;
    const sockaddr_in in = toSockaddr(*address);
    return inet_ntop(AF_INET, &in.sin_addr, text, socklen_t(size)) ? 0 : lastError();
}
