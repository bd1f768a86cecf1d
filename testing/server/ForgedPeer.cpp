#include "ForgedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

sockaddr_in address(const char* dotted, unsigned port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, dotted, &a.sin_addr);
    return a;
}

bool failed(std::string& why, const char* what) {
    why = std::string(what) + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool sendFrom(const char* fromAddress, unsigned port, const ZQBaseMessage& message, std::string& why) {
    std::vector<unsigned char> payload = message.Packed();
    for (std::size_t i = 0; i + 1 < payload.size(); i += 2) std::swap(payload[i], payload[i + 1]);
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::vector<unsigned char> frame = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                                        static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    frame.insert(frame.end(), payload.begin(), payload.end());

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failed(why, "socket");
    const timeval bound{.tv_sec = 10, .tv_usec = 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    const sockaddr_in local = address(fromAddress, 0);
    const sockaddr_in remote = address("127.0.0.1", port);
    bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 || failed(why, "bind");
    ok = ok && (connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0 || failed(why, "connect"));
    for (std::size_t sent = 0; ok && sent < frame.size();) {
        const ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) ok = failed(why, "send");
        else sent += static_cast<std::size_t>(n);
    }
    // The receiver closes its end once it has read the frame.
    if (ok) {
        shutdown(fd, SHUT_WR);
        char rest[64];
        while (recv(fd, rest, sizeof rest, 0) > 0) {
        }
    }
    close(fd);
    return ok;
}
