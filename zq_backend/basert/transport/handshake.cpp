#include "handshake.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "trace.h"
#include "transportsettings.h"

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// The first wait before a handshake is begun again, at least.
constexpr Micros kFirstRestart{20000};
// The longest wait before a handshake is begun again: below the system's
// own first resend of an unanswered handshake (a second). Waiting longer
// gains nothing, and at the same moment the resend may be answered just as
// its socket is replaced: the receiver would then see the abandoned
// connection, empty, beside the one that carries the frame.
constexpr Micros kLastRestart{800000};

// The process's recent handshake time: it rises at once to a slower
// handshake and falls by an eighth at each faster one, so that a slow
// network's handshakes are not begun again while still under way.
std::atomic<std::int64_t> recentHandshakeUs{0};

void noteHandshake(Micros took) {
    std::int64_t recent = recentHandshakeUs.load(std::memory_order_relaxed);
    const std::int64_t next = std::max<std::int64_t>(took.count(), recent - recent / 8);
    recentHandshakeUs.compare_exchange_strong(recent, next, std::memory_order_relaxed);
}

Micros firstRestart() {
    return std::clamp(Micros(4 * recentHandshakeUs.load(std::memory_order_relaxed)), kFirstRestart, kLastRestart);
}

// Replaces the socket under socketHandle by a fresh non-blocking one (the
// old one, with its unanswered handshake, is closed) and starts its
// handshake: 0, EINPROGRESS, or the errno of the failure.
int beginAgain(int socketHandle, const sockaddr_in& destination, const sockaddr_in& local) {
    const int fresh = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fresh < 0) return errno;
    const int moved = dup3(fresh, socketHandle, O_CLOEXEC);
    const int error = moved < 0 ? errno : 0;
    close(fresh);
    if (error != 0) return error;
    if (boundLocally(local))
        if (const int failed = bindLocalEnd(socketHandle, local); failed != 0) return failed;
    return connect(socketHandle, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) == 0 ? 0
                                                                                                           : errno;
}

// A connect to a port of this machine on which nothing listens can meet
// itself: when the local end has that very port, the handshake is answered
// by the socket's own and it ends connected to itself. Nothing listens
// there, so that is a refusal.
bool connectedToItself(int socketHandle) {
    sockaddr_in own{}, peer{};
    socklen_t ownSize = sizeof own, peerSize = sizeof peer;
    return getsockname(socketHandle, reinterpret_cast<sockaddr*>(&own), &ownSize) == 0 &&
           getpeername(socketHandle, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
           own.sin_port == peer.sin_port && own.sin_addr.s_addr == peer.sin_addr.s_addr;
}

// Waits for the handshake under way on socketHandle until the deadline,
// beginning it again whenever it takes longer than the current restart
// interval. 0 or the errno.
int awaitHandshake(int socketHandle, const sockaddr_in& destination, const sockaddr_in& local,
                   Clock::time_point deadline) {
    Micros restart = firstRestart();
    Clock::time_point begun = Clock::now();
    int error = EINPROGRESS;
    while (error == EINPROGRESS || error == EINTR || error == EALREADY) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return ETIMEDOUT;
        const Clock::time_point until = std::min(deadline, begun + restart);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd wait{socketHandle, POLLOUT, 0};
        const int ready = poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0) {
            error = errno;
        } else if (ready > 0) {
            // Writable without an error or hang-up: the handshake is done.
            // Else the socket's error tells what ended it.
            error = 0;
            socklen_t size = sizeof error;
            if ((wait.revents & (POLLERR | POLLHUP)) &&
                getsockopt(socketHandle, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            if (error == 0) noteHandshake(std::chrono::duration_cast<Micros>(Clock::now() - begun));
        } else if (Clock::now() >= begun + restart && Clock::now() < deadline) {
            basertDetail(3, "\tHandshake unanswered, begun again after ms ",
                         static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(restart).count()));
            restart = std::min(restart * 2, kLastRestart);
            begun = Clock::now();
            error = beginAgain(socketHandle, destination, local);
        }
    }
    return error;
}

}  // namespace

bool boundLocally(const sockaddr_in& local) { return local.sin_port != 0 || local.sin_addr.s_addr != htonl(INADDR_ANY); }

int bindLocalEnd(int socketHandle, const sockaddr_in& local) {
    const int on = 1;
    // An address alone leaves the port to the connect, which picks it for
    // the destination (a bind would take one from the ports binds hand out,
    // the ones a test or a peer may just have closed).
    if (local.sin_port == 0)
        setsockopt(socketHandle, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    else
        setsockopt(socketHandle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return bind(socketHandle, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ? 0 : errno;
}

int connectWithin(int socketHandle, const sockaddr_in& destination, const sockaddr_in& local) {
    const Clock::time_point start = Clock::now();
    int error = 0;
    if (connect(socketHandle, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR)
            error = awaitHandshake(socketHandle, destination, local, start + connectTimeout());
    } else {
        noteHandshake(std::chrono::duration_cast<Micros>(Clock::now() - start));
    }
    if (error == 0 && connectedToItself(socketHandle)) error = ECONNREFUSED;
    return error;
}
