// ZQSocket, sending side: one frame over one new connection, through a port
// of the process's range when the range is in force.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "ZQSocket.h"
#include "handshake.h"
#include "listenaddress.h"
#include "processwide.h"
#include "socketerror.h"
#include "socketio.h"
#include "trace.h"
#include "transportsettings.h"
#include "zqcodes.h"

namespace {

constexpr const char* kSend = "ZQSocket::Send";
constexpr int kConnectAttempts = 5;
// The wait for the peer's acknowledgement looks again at once for up to
// the spin, then sleeps, from the first pause doubling up to the last.
constexpr auto kAcknowledgeSpin = std::chrono::microseconds(200);
constexpr auto kFirstAcknowledgePause = std::chrono::microseconds(20);
constexpr auto kLastAcknowledgePause = std::chrono::microseconds(1000);

// Writes all bytes on the non-blocking connection, waiting (without a time
// limit, as a blocking send would) while its buffer is full.
int sendAll(int connection, const unsigned char* data, std::size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = send(connection, data, bytes, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd room{connection, POLLOUT, 0};
                if (poll(&room, 1, -1) < 0 && errno != EINTR) return winsockError(errno);
                continue;
            }
            return winsockError(errno);
        }
        data += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Whether bytes written on the connection wait for the peer's
// acknowledgement while the connection is still open (a reset one keeps
// its count of unacknowledged bytes).
bool unacknowledged(int connection) {
    int bytes = 0;
    if (ioctl(connection, SIOCOUTQ, &bytes) != 0 || bytes == 0) return false;
    tcp_info info{};
    socklen_t size = sizeof info;
    return getsockopt(connection, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
           (info.tcpi_state == TCP_ESTABLISHED || info.tcpi_state == TCP_CLOSE_WAIT);
}

// Waits until the peer's system has acknowledged every byte written on the
// connection, at most the connect time-out. A handshake that ends while the
// peer's listen queue is full leaves the connection made on this side only,
// and what is written goes unacknowledged until the peer's system takes the
// connection in; a sender that went on at once could have its next
// connection queued, and that frame read, before this one. Normally the
// bytes are acknowledged within the send call, so there is nothing to wait
// for; when the peer's system handles the segment a moment later (its
// socket busy with a read, its receive work deferred), the acknowledgement
// follows within microseconds (at most 50 seen on loopback). So the wait
// first looks again at once, without giving up the processor: a sleep, or a
// yield, lets another thread on it run out its time slice first, which held
// such sends for 1 to 4 ms where a few microseconds do. Past the spin it
// sleeps between looks.
void awaitAcknowledged(int connection) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + connectTimeout();
    auto pause = kFirstAcknowledgePause;
    for (Clock::time_point now = start; unacknowledged(connection) && now < deadline; now = Clock::now()) {
        if (now - start < kAcknowledgeSpin) continue;
        std::this_thread::sleep_for(pause);
        pause = std::min(2 * pause, kLastAcknowledgePause);
    }
}

// Binds the connection to its local end when that names an address, then
// connects it: 0 or the errno.
int connectFrom(int connection, const sockaddr_in& destination, const sockaddr_in& local) {
    if (boundLocally(local))
        if (const int failed = bindLocalEnd(connection, local); failed != 0) return failed;
    return connectWithin(connection, destination, local);
}

void sendTrace(const char* text) {
    if (getDebugBasert() >= 3) traceDetail(kBasertTsSpaced, text);
}

}  // namespace

int ZQSocket::bindAndConnect(int& socketHandle, const sockaddr_in* destination, int& error) {
    sockaddr_in local = localEndFor(*destination);
    unsigned candidate = lastFirewallPort.load() + 1;
    for (int tries = 1; tries <= firewallPortCount; ++tries, ++candidate) {
        candidate = wrapRangePort(candidate);
        error = 0;
        if (socketHandle < 0) {
            socketHandle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (socketHandle < 0) {
                error = winsockError(errno);
                return -1;
            }
        }
        // A range port whose last connection lingers in TIME_WAIT may serve
        // again (a connection to that same peer is refused by connect with
        // 10049 and moves on); a port on which a queue listens stays taken.
        local.sin_port = htons(static_cast<std::uint16_t>(candidate));
        int failure = bindLocalEnd(socketHandle, local);
        if (failure == 0) failure = connectWithin(socketHandle, *destination, local);
        if (failure == 0) {
            lastFirewallPort.store(candidate);
            return 0;
        }
        error = winsockError(failure);
        close(socketHandle);
        socketHandle = -1;
        if (error != wsa::kAddressInUse && error != wsa::kAddressNotAvail) return -1;
    }
    LogOutOfSocket();
    return -1;
}

// A send to this process's own listen address leaves from it too: on a
// loopback address other than 127.0.0.1 the system would send from
// 127.0.0.1, where nothing of the process listens for the reply.
sockaddr_in ZQSocket::localEndFor(const sockaddr_in& destination) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!listensEverywhere() && destination.sin_addr.s_addr == listenAddressValue())
        local.sin_addr.s_addr = listenAddressValue();
    return local;
}

void ZQSocket::towardOwnListeners(in_addr& address) {
    if (listensEverywhere()) return;  // the machine's own address reaches them as it is
    ZQSTRING own;
    in_addr ownAddress{};
    if (GetInetAddr(own) != 0 || inet_aton(own.toAscii().c_str(), &ownAddress) == 0) return;
    if (address.s_addr == ownAddress.s_addr) address.s_addr = listenAddressValue();
}

// One connect attempt: a new socket, the host resolved, connected directly
// or through the range. Returns the connected socket, or -1 with rc set and
// error the connect failure (0 when the attempt must not be repeated).
int ZQSocket::connectAttempt(const ZQSTRING& host, unsigned port, int attempt, int& error, ZQRC& rc) {
    error = 0;
    int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connection < 0) {
        FormatZQRC(rc, kSend, winsockError(errno), zqcode::kSocketCreate);
        return -1;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<std::uint16_t>(port));
    if (const int err = resolveHost(host.toAscii(), destination.sin_addr); err != 0) {
        close(connection);
        FormatZQRC(rc, kSend, err, zqcode::kHostNotResolved, host);
        return -1;
    }
    towardOwnListeners(destination.sin_addr);
    int failure = 0;
    if (firewallMode.load(std::memory_order_acquire) == 1) {
        bindAndConnect(connection, &destination, failure);
    } else if (const int err = connectFrom(connection, destination, localEndFor(destination)); err != 0) {
        failure = winsockError(err);
    }
    basertDetail(3, "\tConnect result error", static_cast<long>(failure));
    if (failure == 0) return connection;

    if (connection >= 0) close(connection);
    FormatZQRC(rc, kSend, failure, zqcode::kSocketConnect, host, ZQSTRING::number(port),
               ZQSTRING::number(attempt), "1000");
    if (failure == wsa::kRefused || failure == wsa::kNotSocket) error = failure;
    return -1;
}

ZQRC ZQSocket::Send(const ZQSTRING& host, unsigned int port) {
    BasertTrace trace(kSend);
    ZQRC rc;
    if (sendByteCount == 0) {
        FormatZQRC(rc, kSend, 0, zqcode::kSocketNoSendBuffer);
        return rc;
    }
    if (port > 65535) {
        FormatZQRC(rc, kSend, wsa::kAddressNotAvail, zqcode::kSocketConnect, host,
                   ZQSTRING::number(port), "0", "1000");
        return rc;
    }
    if (const int retries = getConnectRetryCount(); retries >= 0)
        basertDetail(3, "\tConnect retry count has been reset to ", static_cast<long>(retries));

    // Refused connections are tried again at once, giving up the time slice
    // in between: a queue that is just starting may not listen yet.
    int connection = -1;
    for (int attempt = 0; connection < 0;) {
        int retryable = 0;
        connection = connectAttempt(host, port, attempt, retryable, rc);
        if (connection >= 0) break;
        if (retryable == 0) return rc;
        if (retryable == wsa::kRefused) sched_yield();
        basertDetail(3, "\tConnect attempt count", static_cast<long>(++attempt));
        if (attempt == kConnectAttempts) {
            rc = ZQRC();
            FormatZQRC(rc, kSend, retryable, zqcode::kSocketConnectRetries, host,
                       ZQSTRING::number(port), ZQSTRING::number(attempt), "1000");
            return rc;
        }
    }
    rc = ZQRC();

    unsigned char* payload = gpMySendByteBuffer + 4;
    const std::size_t payloadBytes = static_cast<std::size_t>(sendByteCount) - 4;
    // The traces show the message with its secrets masked; the masked copy
    // is made only for a trace that shows the message.
    const int level = getDebugBasert();
    std::optional<TracedPayload> traced;
    if (level > 3 || (level == 3 && payloadBytes > 200)) traced.emplace(payload, payloadBytes);
    if (traced) traced->traceText(kBasertTsSpaced, kSend, 196);
    swapUnits(payload, payloadBytes);
    if (level > 3) traced->hexDump(0, payloadBytes, " Sending message in unicode");

    if (const int error = sendAll(connection, gpMySendByteBuffer, static_cast<std::size_t>(sendByteCount))) {
        close(connection);
        FormatZQRC(rc, kSend, error, zqcode::kSocketSend, host, ZQSTRING::number(port),
                   ZQSTRING::number(sendByteCount));
        return rc;
    }
    awaitAcknowledged(connection);
    if (close(connection) != 0) {
        FormatZQRC(rc, kSend, winsockError(errno), zqcode::kSocketClose);
        return rc;
    }
    sendTrace("Deleting send buffer");
    delete[] gpMySendByteBuffer;
    gpMySendByteBuffer = nullptr;
    sendByteCount = 0;
    sendTrace("Deleted send buffer");
    return rc;
}
