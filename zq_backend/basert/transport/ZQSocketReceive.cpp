// ZQSocket, receiving side: the listening socket, and the receiver that
// reads its connections (FrameReceiver). Peers are outside input: the
// announced length is bounded before anything is allocated, and a peer that
// does not deliver its frame in time is dropped.
#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "FrameReceiver.h"
#include "listenaddress.h"
#include "ZQSocket.h"
#include "socketerror.h"
#include "trace.h"
#include "transportsettings.h"
#include "zqcodes.h"

namespace {

constexpr const char* kInitialize = "ZQSocket::InitializeReceive";
constexpr const char* kReceive = "ZQSocket::Receive";

// The depth a listening socket asks the system for (see InitializeReceive):
// the system cuts a larger one to its own limit.
int listenDepth(unsigned backlog) {
    constexpr unsigned kSystemMost = 65535;
    if (backlog >= ZQSocket::kDeepBacklog) backlog = std::max(backlog, kSystemMost);
    return static_cast<int>(std::min<unsigned>(backlog, INT_MAX));
}

}  // namespace

// One bind and listen on candidate. Returns 0 when listening, 1 when the
// port is in use or not available (error set), 2 after another failure of
// bind or listen (rc set, socket closed), 3 when no socket can be made.
int ZQSocket::tryListen(int& error, unsigned candidate, unsigned backlog, ZQRC& rc) {
    // Non-blocking: the receiver accepts what waits and goes back to its other connections.
    listenSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenSocket < 0) {
        FormatZQRC(rc, kInitialize, winsockError(errno), zqcode::kSocketCreate);
        basertDetail(3, "Create stream socket rc=", long{zqcode::kSocketCreate});
        return 3;
    }
    // A restarted process must be able to listen on its port again while
    // connections of its predecessor linger in TIME_WAIT; two listeners on
    // one port stay impossible.
    const int on = 1;
    setsockopt(listenSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    listenAddress.sin_port = htons(static_cast<std::uint16_t>(candidate));
    basertDetail(3, "bind for listen, socket=", static_cast<long>(listenSocket));
    basertDetail(3, "bind for listen, port=", static_cast<long>(candidate));
    const bool bound = bind(listenSocket, reinterpret_cast<const sockaddr*>(&listenAddress),
                            sizeof listenAddress) == 0;
    if (bound) sched_yield();
    const bool listening =
        bound && listen(listenSocket, listenDepth(backlog)) == 0;
    if (listening) return 0;

    error = winsockError(errno);
    close(listenSocket);
    listenSocket = -1;
    if (error == wsa::kAddressInUse || error == wsa::kAddressNotAvail) return 1;
    if (!bound) {
        FormatZQRC(rc, kInitialize, error, zqcode::kSocketBind, ZQSTRING::number(candidate));
        basertDetail(3, "\tFailed to bind port #", static_cast<long>(candidate));
        basertDetail(3, "\tBind stream socket WSAGetLastError=", static_cast<long>(error));
    } else {
        FormatZQRC(rc, kInitialize, error, zqcode::kSocketListen, ZQSTRING::number(backlog));
        basertDetail(3, "\tListen stream socket WSAGetLastError=", static_cast<long>(error));
    }
    return 2;
}

ZQRC ZQSocket::InitializeReceive(unsigned int port, unsigned int backlog) {
    BasertTrace trace(kInitialize);
    ZQRC rc = openListener(port, backlog);
    return rc == 0 ? startReceiver() : rc;
}

ZQRC ZQSocket::openListener(unsigned port, unsigned backlog) {
    ZQRC rc;
    if (port > 65535) {
        FormatZQRC(rc, kInitialize, winsockError(EINVAL), zqcode::kSocketBind,
                   ZQSTRING::number(port));
        return rc;
    }
    listenAddress = {};
    listenAddress.sin_family = AF_INET;
    listenAddress.sin_addr.s_addr = listenAddressValue();

    const bool rangeSearch = port == 0 && firewallMode.load(std::memory_order_acquire) == 1;
    const int attempts = rangeSearch ? firewallPortCount : 1;
    unsigned candidate = rangeSearch ? lastFirewallPort.load() + 1 : port;
    int failedTries = 0;
    int error = 0;
    for (int attempt = 1; attempt <= attempts;) {
        if (rangeSearch) candidate = wrapRangePort(candidate);
        switch (tryListen(error, candidate, backlog, rc)) {
            case 0:
                rc = ZQRC();
                if (rangeSearch) lastFirewallPort.store(candidate);
                if (port != 0) {
                    receivePort = static_cast<int>(port);
                    return rc;
                }
                return readBoundPort();
            case 1:  // in use: the next port, on a new socket
                ++candidate;
                ++attempt;
                break;
            case 2:  // the same port again, at most five failed tries in all
                if (++failedTries == 5) {
                    basertDetail(3, "ksbase::Listen or Bind socket retry rc", static_cast<long>(rc.GetCode()));
                    return rc;
                }
                break;
            default:
                return rc;
        }
    }
    LogOutOfSocket();
    rc = ZQRC();
    FormatZQRC(rc, kInitialize, error, zqcode::kSocketListen, ZQSTRING::number(backlog));
    basertDetail(3, "\tOut Of Socket, rc=", static_cast<long>(error));
    return rc;
}

// After listening on port 0: reads the port the system chose.
ZQRC ZQSocket::readBoundPort() {
    ZQRC rc;
    for (int tries = 0; tries < 5; ++tries) {
        socklen_t size = sizeof listenAddress;
        if (getsockname(listenSocket, reinterpret_cast<sockaddr*>(&listenAddress), &size) == 0) {
            receivePort = ntohs(listenAddress.sin_port);
            return ZQRC();
        }
        FormatZQRC(rc, kInitialize, winsockError(errno), zqcode::kSocketPort, "0");
        basertDetail(3, "\tGet socket name rc=", long{zqcode::kSocketPort});
    }
    close(listenSocket);
    listenSocket = -1;
    return rc;
}

// Makes the receiver of the listening socket; without it the socket
// listens no more.
ZQRC ZQSocket::startReceiver() {
    receiver = std::make_unique<FrameReceiver>(listenSocket, receiveLimits());
    const int error = receiver->open();
    if (error == 0) return ZQRC();
    receiver.reset();
    close(listenSocket);
    listenSocket = -1;
    receivePort = -1;
    ZQRC rc;
    FormatZQRC(rc, kInitialize, winsockError(error), zqcode::kSocketCreate);
    return rc;
}

ZQRC ZQSocket::SetFrameBudget(FrameBudget* budget) {
    ZQRC rc;
    if (!receiver) {
        FormatZQRC(rc, "ZQSocket::SetFrameBudget", 0, zqcode::kSocketNotListening);
    } else if (const int error = receiver->setBudget(budget); error != 0) {
        FormatZQRC(rc, "ZQSocket::SetFrameBudget", winsockError(error), zqcode::kSocketCreate);
    }
    return rc;
}

ZQRC ZQSocket::Receive(unsigned char** buffer, int* length) {
    BasertTrace trace(kReceive);
    ZQRC rc;
    if (receivePort == -1) {
        FormatZQRC(rc, kReceive, 0, zqcode::kSocketNotListening);
        basertDetail(3, "\tPort initialization rc=", long{zqcode::kSocketNotListening});
        basertDetail(3, "\tFailing port = ", -1L);
        return rc;
    }
    rc = receiver->next(buffer, length, lastPeer);
    basertDetail(3, "ZQSocket::Receive returning rc = ", static_cast<long>(rc.GetCode()));
    return rc;
}

void ZQSocket::WakeReceive() {
    if (receiver) receiver->wake();
}

ZQRC ZQSocket::HaltReceive() {
    static constexpr const char* kMethod = "ZQSocket::HaltReceive";
    BasertTrace trace(kMethod);
    ZQRC rc;
    if (receivePort == -1) {
        FormatZQRC(rc, kMethod, 0, zqcode::kSocketNotListening);
        if (getDebugBasert() > 3) traceDetail(kBasertTsSpaced, "\tServer socket not initialized to receive.");
        return rc;
    }
    if (receiver) receiver->close();
    // Closed already (a second halt): report what closing a closed socket
    // reports, without touching a descriptor number that may be reused.
    const int fd = listenSocket;
    listenSocket = -1;
    if (fd < 0 || close(fd) != 0) {
        FormatZQRC(rc, kMethod, fd < 0 ? wsa::kNotSocket : winsockError(errno),
                   zqcode::kSocketClose);
        basertDetail(3, "\tFailed to server close socket.");
        basertDetail(3, "\tClose socket rc", long{zqcode::kSocketClose});
    }
    return rc;
}
