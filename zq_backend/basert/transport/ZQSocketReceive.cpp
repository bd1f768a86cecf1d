// ZQSocket, receiving side: the listening socket and the reading of one
// frame per accepted connection. Peers are outside input: the announced
// length is bounded before anything is allocated, and a peer that does not
// deliver its frame in time is dropped.
#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZQSocket.h"
#include "socketerror.h"
#include "socketio.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kInitialize = "ZQSocket::InitializeReceive";
constexpr const char* kReceive = "ZQSocket::Receive";
constexpr std::string_view kZQTrace = "ZQTrace: ts=";

// How long a peer may take to deliver its whole frame after the connection
// was accepted: $ZQS_RECEIVE_TIMEOUT milliseconds (at most a day), 30
// seconds by default or when the value is not a positive number.
std::chrono::milliseconds receiveTimeout() {
    static const std::chrono::milliseconds timeout = [] {
        const char* text = std::getenv("ZQS_RECEIVE_TIMEOUT");
        const long ms = text ? std::strtol(text, nullptr, 10) : 0;
        return std::chrono::milliseconds(ms > 0 ? std::min(ms, 86400000L) : 30000);
    }();
    return timeout;
}

// Bytes asked for by the first receive call of a frame: the length and a
// payload of this size come in one call, as most messages do.
constexpr std::size_t kFirstBlock = 4096;

// Reads until at least minimum bytes are in, each call asking for what fits
// in capacity. Returns the count read; when it is short of minimum, error
// is 0 (the peer closed), 10060 (time-out) or the failure. The connection's
// receive time-out bounds each wait; the deadline bounds a peer that
// trickles its bytes. blocks (may be null) receives the size of each block.
std::size_t receiveAtLeast(int connection, unsigned char* data, std::size_t capacity, std::size_t minimum,
                           Clock::time_point deadline, int& error, std::vector<std::size_t>* blocks) {
    std::size_t got = 0;
    error = 0;
    while (got < minimum) {
        const ssize_t r = recv(connection, data + got, capacity - got, 0);
        if (r == 0) return got;
        if (r < 0) {
            if (errno == EINTR) continue;
            error = errno == EAGAIN || errno == EWOULDBLOCK ? wsa::kTimedOut : winsockError(errno);
            return got;
        }
        if (blocks) blocks->push_back(static_cast<std::size_t>(r));
        got += static_cast<std::size_t>(r);
        if (got < minimum && Clock::now() >= deadline) {
            error = wsa::kTimedOut;
            return got;
        }
    }
    return got;
}

}  // namespace

// One bind and listen on candidate. Returns 0 when listening, 1 when the
// port is in use or not available (error set), 2 after another failure of
// bind or listen (rc set, socket closed), 3 when no socket can be made.
int ZQSocket::tryListen(int& error, unsigned candidate, unsigned backlog, ZQRC& rc) {
    listenSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    // Each receive call on an accepted connection waits at most the receive
    // time-out; accepted sockets inherit it from the listening one.
    const auto timeout = receiveTimeout();
    const timeval wait{static_cast<time_t>(timeout.count() / 1000),
                       static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    setsockopt(listenSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    listenAddress.sin_port = htons(static_cast<std::uint16_t>(candidate));
    basertDetail(3, "bind for listen, socket=", static_cast<long>(listenSocket));
    basertDetail(3, "bind for listen, port=", static_cast<long>(candidate));
    const bool bound = bind(listenSocket, reinterpret_cast<const sockaddr*>(&listenAddress),
                            sizeof listenAddress) == 0;
    if (bound) sched_yield();
    const bool listening =
        bound && listen(listenSocket, static_cast<int>(std::min<unsigned>(backlog, INT_MAX))) == 0;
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
    ZQRC rc;
    if (port > 65535) {
        FormatZQRC(rc, kInitialize, winsockError(EINVAL), zqcode::kSocketBind,
                   ZQSTRING::number(port));
        return rc;
    }
    listenAddress = {};
    listenAddress.sin_family = AF_INET;
    listenAddress.sin_addr.s_addr = htonl(INADDR_ANY);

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

// Accepts the next connection, unless WakeReceive has been called.
bool ZQSocket::acceptConnection(int& connection, ZQRC& rc) {
    int error = wsa::kInterrupted;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        wake = woken;
    }
    while (!wake) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        connection = accept4(listenSocket, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC);
        const int acceptErrno = errno;
        char peerText[INET_ADDRSTRLEN] = {};
        if (connection >= 0) lastPeer = inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText) ? peerText : "";
        std::lock_guard<std::mutex> lock(wakeMutex);
        wake = woken;
        if (connection >= 0) {
            if (!wake) {
                currentConnection = connection;
                return true;
            }
            close(connection);
            connection = -1;
        } else if (acceptErrno != EINTR && !wake) {
            error = winsockError(acceptErrno);
            break;
        }
    }
    FormatZQRC(rc, kReceive, error, zqcode::kSocketAccept);
    basertDetail(3, "\tAccept Socket rc=", long{zqcode::kSocketAccept});
    return false;
}

void ZQSocket::closeConnection(int& connection) {
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        currentConnection = -1;
    }
    if (close(connection) != 0) {
        const int error = winsockError(errno);
        traceWrite("\t closesocket failed; rc = -1");
        traceWrite("\t Method name: ZQSocket::Receive");
        traceWrite("\t iSocketErr : " + std::to_string(error));
        traceWrite("\t erro: ZQERR_S_CLOSESOCKET_FAILED : " + std::to_string(zqcode::kSocketClose));
    }
    connection = -1;
}

ZQRC ZQSocket::readFrame(int connection, unsigned char** buffer, int* length) {
    ZQRC rc;
    const Clock::time_point deadline = Clock::now() + receiveTimeout();

    unsigned char first[4 + kFirstBlock];
    int error = 0;
    const std::size_t got = receiveAtLeast(connection, first, sizeof first, 4, deadline, error, nullptr);
    if (got < 4) {
        FormatZQRC(rc, kReceive, error, zqcode::kSocketReceiveLength, "4");
        traceDetail(kZQTrace, "\tReceive Socket message length failed with rc=",
                    long{zqcode::kSocketReceiveLength});
        return rc;
    }
    std::uint32_t announced = 0;
    std::memcpy(&announced, first, 4);
    announced = ntohl(announced);
    if (announced > static_cast<std::uint32_t>(kMaxPayload)) {
        FormatZQRC(rc, kReceive, 0, zqcode::kSocketTooLarge, ZQSTRING::number(kMaxPayload),
                   ZQSTRING::number(announced));
        traceDetail(kZQTrace, "\tReceive Socket message length above the limit", static_cast<long>(announced));
        return rc;
    }
    recvByteCount = static_cast<int>(announced);
    gpMyRecvByteBuffer = new unsigned char[announced];
    *length = recvByteCount;
    const std::size_t early = std::min<std::size_t>(got - 4, announced);
    std::memcpy(gpMyRecvByteBuffer, first + 4, early);
    // The blocks are dumped once the whole message is in and its secrets
    // can be masked; their sizes are kept only for a trace that dumps them.
    std::vector<std::size_t> blocks;
    const bool dumping = getDebugBasert() > 3;
    if (dumping && early > 0) blocks.push_back(early);
    const std::size_t rest = announced - early;
    // A frame of length 0 fails here too: the system sends no empty message.
    if (announced == 0 || receiveAtLeast(connection, gpMyRecvByteBuffer + early, rest, rest, deadline, error,
                                         dumping ? &blocks : nullptr) != rest) {
        delete[] gpMyRecvByteBuffer;
        gpMyRecvByteBuffer = nullptr;
        *buffer = nullptr;
        FormatZQRC(rc, kReceive, error, zqcode::kSocketReceive, ZQSTRING::number(announced));
        basertDetail(3, "\tReceive ZQ TCPIP Message data rc=", long{zqcode::kSocketReceive});
        return rc;
    }
    basertDetail(2, "ZQSocket::Recieve MsgLen = ", static_cast<long>(announced));
    swapUnits(gpMyRecvByteBuffer, announced);
    *buffer = gpMyRecvByteBuffer;
    if (getDebugBasert() > 3) {
        TracedPayload traced(*buffer, announced);
        traced.hexDumpBlocks(blocks);
        traced.traceText(kBasertTs, "ZQSocket::Receive", 200);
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
    int connection = -1;
    if (!acceptConnection(connection, rc)) return rc;
    rc = readFrame(connection, buffer, length);
    closeConnection(connection);
    basertDetail(3, "ZQSocket::Receive returning rc = ", static_cast<long>(rc.GetCode()));
    return rc;
}

void ZQSocket::WakeReceive() {
    std::lock_guard<std::mutex> lock(wakeMutex);
    woken = true;
    // shutdown() wakes a thread blocked in accept() or recv() on Linux,
    // where close() would not; the descriptors stay valid until closed.
    if (listenSocket >= 0) shutdown(listenSocket, SHUT_RDWR);
    if (currentConnection >= 0) shutdown(currentConnection, SHUT_RDWR);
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
