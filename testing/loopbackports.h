// Test support: loopback ports for tests that start a listener of their
// own (a service program, a peer). POSIX only.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>

namespace zqtest {

inline sockaddr_in loopbackAddress(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A port no one listens on now: the system's choice for a socket bound to 0.
inline unsigned freePort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Whether something accepts connections on the loopback port.
inline bool listening(unsigned port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopbackAddress(port);
    const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return connected;
}

// The first of `count` ports in a row that no one listens on now, for a
// services file's TKL_MIN to TKL_MAX; 0 when none was found. The block is
// drawn at random, so that test processes running at once rarely meet, and
// below the system's range of ephemeral ports (32768 up by default), whose
// ports any outgoing connection of any process may hold.
inline unsigned freePortRange(unsigned count) {
    std::mt19937 random(static_cast<unsigned>(getpid()) ^
                        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 200; ++attempt) {
        const unsigned low = 20000 + static_cast<unsigned>(random() % 12000);
        bool free = true;
        for (unsigned p = low; free && p < low + count; ++p) free = !listening(p);
        if (free) return low;
    }
    return 0;
}

}  // namespace zqtest
