// Test support: loopback ports for tests that start a listener of their
// own (a service program, a peer). POSIX only.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>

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

// The low end of the system's ephemeral range (from which connect and bind
// to 0 take their ports); 32768 when it cannot be read.
inline unsigned ephemeralLow() {
    unsigned low = 32768, high = 60999;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%u %u", &low, &high) != 2) low = 32768;
        std::fclose(range);
    }
    return low;
}

// Whether no TCP or UDP socket holds the port now.
inline bool portFree(unsigned port) {
    bool free = true;
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        const int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        free = free && bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(s);
    }
    return free;
}

// Whether this process now holds the port against other test processes: a
// lock on a file named after the port in a folder all accounts share, kept
// until the process ends. A port that is free when probed can still be
// taken by a second test process probing at the same moment before either
// listener binds it; the lock makes only one of them use it. When the folder
// cannot be used the probe alone decides, as before.
inline bool reservePort(unsigned port) {
    static std::mutex guard;
    const std::lock_guard<std::mutex> hold(guard);
    const char* folder = "/tmp/zqtest-ports";
    struct stat info{};
    if (lstat(folder, &info) != 0) {
        if (mkdir(folder, 01777) == 0) chmod(folder, 01777);
        if (lstat(folder, &info) != 0) return true;
    }
    if (!S_ISDIR(info.st_mode)) return true;
    const std::string name = std::string(folder) + "/" + std::to_string(port);
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    return true;  // the descriptor stays open: the lock lasts the process
}

// Single ports and blocks of ports come from separate stretches below the
// ephemeral range, so a block that a test process binds its queues in never
// holds the port another process's listener is about to bind.
constexpr unsigned kSinglePortsFirst = 10000;
constexpr unsigned kPortBlocksFirst = 20000;

// A port for a listener that binds it a little later: one that no TCP or
// UDP socket holds now, below the system's ephemeral range, so no other
// process's connection can take it meanwhile. Each process starts at a
// place of its own, so tests running side by side seldom try the same
// ports; ephemeralPort() when there is no room below the range.
inline unsigned freePort() {
    static std::atomic<unsigned> next{0};
    const unsigned low = ephemeralLow();
    if (low <= kSinglePortsFirst + 1000) return ephemeralPort();
    const unsigned span = std::min(low, kPortBlocksFirst) - kSinglePortsFirst;
    unsigned expected = 0;
    next.compare_exchange_strong(expected, static_cast<unsigned>(getpid()) * 7919u % span);
    for (unsigned tries = 0; tries < span; ++tries) {
        const unsigned port = kSinglePortsFirst + next.fetch_add(1) % span;
        if (portFree(port) && reservePort(port)) return port;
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

// The first of `count` ports in a row that no socket holds now, for a
// services file's TKL_MIN to TKL_MAX; 0 when none was found. The block is
// drawn at random, so that test processes running at once rarely meet,
// between the single ports of freePort() and the ephemeral range.
inline unsigned freePortRange(unsigned count) {
    const unsigned low = ephemeralLow();
    if (low < kPortBlocksFirst + 2 * count) return 0;
    const unsigned starts = low - kPortBlocksFirst - count;
    std::mt19937 random(static_cast<unsigned>(getpid()) ^
                        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 200; ++attempt) {
        const unsigned first = kPortBlocksFirst + static_cast<unsigned>(random() % starts);
        bool free = true;
        for (unsigned p = first; free && p < first + count; ++p) free = portFree(p);
        for (unsigned p = first; free && p < first + count; ++p) free = reservePort(p);
        if (free) return first;
    }
    return 0;
}

}  // namespace zqtest
