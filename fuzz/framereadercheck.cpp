#include "framereadercheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "FrameBudget.h"
#include "ZQSocket.h"
#include "zqcodes.h"

namespace {

constexpr int kConnections = 8;
constexpr std::size_t kBounds[] = {0, 1024, 6144, 65536};

using Bytes = std::vector<unsigned char>;

// The source address of connection i: 127.0.0.10 to 127.0.0.13, two
// connections each.
std::string peerOf(int i) { return "127.0.0." + std::to_string(10 + i / 2); }

// Ends a connect that a signal interrupted (the fuzzer's timer): the
// system goes on making the connection, so its end is awaited. True when
// it was made.
bool connectEnded(int fd) {
    pollfd made{fd, POLLOUT, 0};
    int ready = 0;
    do {
        ready = poll(&made, 1, -1);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t size = sizeof error;
    return ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// A connection from the peer address of connection i; -1 when none can be made.
int connectFrom(int i, unsigned port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The port is chosen at connect, where loopback ports waiting out a
    // closed connection may be taken again: many inputs make many connections.
    const int one = 1;
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, peerOf(i).c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0;
    const int connected = bound ? connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) : -1;
    if (!bound || (connected != 0 && !(errno == EINTR && connectEnded(fd)))) {
        close(fd);
        return -1;
    }
    return fd;
}

// What a connection that sent bytes must give: "frame <payload in host
// order>" or "<code> <length named>".
Bytes expectedOutcome(const Bytes& sent) {
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    if (sent.size() < 4) return text(std::to_string(zqcode::kSocketReceiveLength));
    const std::uint32_t announced = (std::uint32_t{sent[0]} << 24) | (std::uint32_t{sent[1]} << 16) |
                                    (std::uint32_t{sent[2]} << 8) | sent[3];
    if (announced > static_cast<std::uint32_t>(ZQSocket::kMaxPayload)) return text(std::to_string(zqcode::kSocketTooLarge));
    if (announced == 0 || sent.size() - 4 < announced)
        return text(std::to_string(zqcode::kSocketReceive) + " " + std::to_string(announced));
    Bytes outcome = text("frame ");
    const std::size_t start = outcome.size();
    outcome.insert(outcome.end(), sent.begin() + 4, sent.begin() + 4 + announced);
    for (std::size_t i = start; i + 1 < outcome.size(); i += 2) std::swap(outcome[i], outcome[i + 1]);
    return outcome;
}

Bytes receivedOutcome(const ZQRC& rc, const unsigned char* buffer, int length) {
    std::string head = rc == 0 ? "frame " : std::to_string(rc.GetCode());
    if (rc.GetCode() == zqcode::kSocketReceive) head += " " + rc.token(0).toAscii();
    Bytes outcome(head.begin(), head.end());
    if (rc == 0) outcome.insert(outcome.end(), buffer, buffer + length);
    return outcome;
}

// Long deadlines: every connection is closed before the first outcome is
// taken, so none may run out.
void settle(bool oneSharePerPeer) {
    static const bool once = [] {
        setenv("ZQS_LENGTH_TIMEOUT", "60000", 1);
        setenv("ZQS_RECEIVE_TIMEOUT", "60000", 1);
        setenv("ZQS_SERVICES", "/dev/null", 1);  // no port range: any port
        return true;
    }();
    (void)once;
    setenv("ZQS_PEER_CONNECTIONS", oneSharePerPeer ? "1" : "256", 1);
}

// Writes the pieces; the bytes each connection took, by connection.
std::map<int, Bytes> writePieces(const std::uint8_t* data, std::size_t size, unsigned port, int (&fds)[kConnections]) {
    std::map<int, Bytes> sent;
    for (std::size_t at = 0; at + 2 <= size;) {
        const int i = data[at] % kConnections;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* piece = data + at + 2;
        at += 2 + length;
        if (fds[i] < 0 && !sent.contains(i)) fds[i] = connectFrom(i, port);
        if (fds[i] < 0) continue;
        Bytes& bytes = sent[i];
        // Never blocks: what the system does not take is not sent.
        const ssize_t n = length == 0 ? 0 : send(fds[i], piece, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) bytes.insert(bytes.end(), piece, piece + n);
    }
    return sent;
}

}  // namespace

FrameReaderCheck checkFrameReaderInput(const std::uint8_t* data, std::size_t size) {
    FrameReaderCheck result;
    if (size == 0) return result;
    settle((data[0] & 4) != 0);
    const std::size_t bound = kBounds[data[0] & 3];
    ZQSocket socket;
    if (socket.InitializeReceive(0, 64) != 0) {
        result.failure = "no listening socket";
        return result;
    }
    std::unique_ptr<FrameBudget> budget;
    if (bound != 0) {
        budget = std::make_unique<FrameBudget>(bound);
        if (socket.SetFrameBudget(budget.get()) != 0) {
            result.failure = "the budget cannot be watched";
            return result;
        }
    }
    unsigned port = 0;
    (void)socket.GetReceivePort(port);
    int fds[kConnections];
    std::fill(std::begin(fds), std::end(fds), -1);
    const std::map<int, Bytes> sent = writePieces(data + 1, size - 1, port, fds);
    for (const int fd : fds)
        if (fd >= 0) close(fd);

    // The outcomes each peer address must give and gave, in any order.
    std::map<std::string, std::vector<Bytes>> expected, received;
    for (const auto& [i, bytes] : sent) expected[peerOf(i)].push_back(expectedOutcome(bytes));
    for (std::size_t n = 0; n < sent.size(); ++n) {
        unsigned char* buffer = nullptr;
        int length = 0;
        const ZQRC rc = socket.Receive(&buffer, &length);
        const std::unique_ptr<unsigned char[]> frame(buffer);
        received[socket.LastPeer()].push_back(receivedOutcome(rc, buffer, length));
        if (rc == 0 && budget) budget->release(static_cast<std::size_t>(length));
        if (rc == 0) ++result.frames;
    }
    result.connections = static_cast<int>(sent.size());
    for (auto* outcomes : {&expected, &received})
        for (auto& [peer, list] : *outcomes) std::sort(list.begin(), list.end());
    if (received != expected) result.failure = "the outcomes differ from what was sent";
    else if (budget && budget->held() != 0) result.failure = "room is still held: " + std::to_string(budget->held());
    (void)socket.HaltReceive();
    return result;
}
