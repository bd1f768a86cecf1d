#include "loopbackpeers.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "ZQSocket.h"
#include "failureorigin.h"

namespace fs = std::filesystem;

namespace {

sockaddr_in loopback(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int bindTo(unsigned port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    // INADDR_ANY, as the transport binds: a port bound here blocks its binds.
    sockaddr_in any = address;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

unsigned boundPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

}  // namespace

Bytes lengthField(std::uint32_t length) {
    return {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
            static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
}

Bytes wireFrame(const std::u16string& text) {
    Bytes frame = lengthField(static_cast<std::uint32_t>(text.size() * 2));
    for (char16_t unit : text) {
        frame.push_back(static_cast<unsigned char>(unit >> 8));
        frame.push_back(static_cast<unsigned char>(unit & 0xFF));
    }
    return frame;
}

TransportEnvironment::TransportEnvironment(const std::string& servicesLines) {
    setenv("ZQS_SERVICES", folder_.write("services", "# the test's services\n" + servicesLines).c_str(), 1);
    setenv("ZQS_LOGGING", folder_.path().c_str(), 1);
    ZQSocket::resetPortRangeForTests();
    resetLocalHostNameForTests();
}

TransportEnvironment::~TransportEnvironment() {
    unsetenv("ZQS_SERVICES");
    unsetenv("ZQS_LOGGING");
    ZQSocket::resetPortRangeForTests();
    resetLocalHostNameForTests();
}

// Blocks are taken below the system's ephemeral ports, so that outgoing
// connections of other programs do not land in them.
PortBlock::PortBlock(unsigned count) : count_(count) {
    const unsigned first = 20000 + static_cast<unsigned>(getpid()) % 400 * 25;
    for (unsigned step = 0; step < 400; ++step) {
        const unsigned low = 20000 + (first - 20000 + step * 25) % 10000;
        claim_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        const std::string text = "zqtest-ports-" + std::to_string(low);
        std::memcpy(name.sun_path + 1, text.data(), text.size());  // abstract: leading zero byte
        const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
        bool free = bind(claim_, reinterpret_cast<const sockaddr*>(&name), size) == 0;
        for (unsigned p = low; free && p < low + count; ++p) free = PortHolder(p).held();
        if (free) {
            low_ = low;
            return;
        }
        ::close(claim_);
    }
    throw std::runtime_error("no free block of ports");
}

PortBlock::~PortBlock() { ::close(claim_); }

std::string PortBlock::servicesLines() const {
    return "TKL_MIN " + std::to_string(low()) + "/tcp\nTKL_MAX " + std::to_string(high()) + "/tcp\n";
}

PortHolder::PortHolder(unsigned port) : fd_(bindTo(port)) {}
PortHolder::~PortHolder() {
    if (fd_ >= 0) ::close(fd_);
}

unsigned refusedPort() {
    // Bound and closed at once: the system does not hand it out again soon,
    // and nothing listens on it.
    const int fd = bindTo(0);
    const unsigned port = boundPort(fd);
    ::close(fd);
    return port;
}

RawReceiver::RawReceiver(int receiveBuffer, int backlog) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Set before listening, so that the accepted connections inherit it.
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const sockaddr_in address = loopback(0);
    bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(fd_, backlog);
    port_ = boundPort(fd_);
}

RawReceiver::~RawReceiver() { ::close(fd_); }

Bytes RawReceiver::acceptAll(unsigned* peerPort) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int connection = accept(fd_, reinterpret_cast<sockaddr*>(&peer), &size);
    if (peerPort) *peerPort = ntohs(peer.sin_port);
    Bytes all;
    unsigned char block[65536];
    for (ssize_t n; (n = recv(connection, block, sizeof block, 0)) > 0;) all.insert(all.end(), block, block + n);
    ::close(connection);
    return all;
}

void RawReceiver::acceptAndClose() { ::close(accept(fd_, nullptr, nullptr)); }

RawSender::RawSender(unsigned port, const char* from) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (from) {
        sockaddr_in local = loopback(0);
        inet_pton(AF_INET, from, &local.sin_addr);
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) close();
    }
    const sockaddr_in address = loopback(port);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) close();
}

RawSender::~RawSender() { close(); }

void RawSender::write(const Bytes& bytes, std::size_t piece, std::chrono::milliseconds pause) {
    if (piece == 0) piece = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (at > 0) std::this_thread::sleep_for(pause);
        send(fd_, bytes.data() + at, std::min(piece, bytes.size() - at), MSG_NOSIGNAL);
    }
}

void RawSender::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TransportSetting::TransportSetting(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
}

TransportSetting::~TransportSetting() { unsetenv(name_.c_str()); }
