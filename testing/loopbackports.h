// Test support: loopback ports for tests that start a listener of their
// own (a service program, a peer). POSIX only.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace zqtest {

inline sockaddr_in loopbackAddress(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A port no one listens on now: the system's choice for a socket bound to 0.
// It lies in the ephemeral range, so before a listener binds it another
// process's connection may take it as its client port: use freePort().
inline unsigned ephemeralPort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// A port for a listener that binds it a little later: one that no TCP or
// UDP socket holds now, below the system's ephemeral range (from which
// connect and bind to 0 take their ports), so no other process's connection
// can take it meanwhile. Each process starts at a place of its own, so
// tests running side by side seldom try the same ports; ephemeralPort()
// when there is no room below the range.
inline unsigned freePort() {
    static std::atomic<unsigned> next{0};
    unsigned low = 32768, high = 60999;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%u %u", &low, &high) != 2) low = 32768;
        std::fclose(range);
    }
    constexpr unsigned kFirst = 10000;
    if (low <= kFirst + 1000) return ephemeralPort();
    const unsigned span = low - kFirst;
    unsigned expected = 0;
    next.compare_exchange_strong(expected, static_cast<unsigned>(getpid()) * 7919u % span);
    for (unsigned tries = 0; tries < span; ++tries) {
        const unsigned port = kFirst + next.fetch_add(1) % span;
        bool free = true;
        for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
            const int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            free = free && bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            close(s);
        }
        if (free) return port;
    }
    return ephemeralPort();
}

// Whether something accepts connections on the loopback port.
inline bool listening(unsigned port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopbackAddress(port);
    const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return connected;
}

}  // namespace zqtest
