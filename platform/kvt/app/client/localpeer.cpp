// The in-process peer of a local connection: the DRDA peer library that the
// instance's KVT_DRDA_PEER names (a plain name, loaded from the install's
// lib folder only), run on a thread of its own over a loopback port that
// takes one connection, the one that presents the connect's token.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "clientblock.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqlomod.h"

namespace kvt::client {

namespace {

constexpr int32_t kSqlPeerMissing = -30081;

// The peer's entry: serves the one connection of `listenSocket` (which it
// closes) that presents `token`.
typedef int (*ServeLocal)(int listenSocket, const char* token);

// Loaded at the first local connect, and kept for the process.
ServeLocal peerEntry() {
    static std::mutex mutex;
    static SQLO_MODULE module{};
    static ServeLocal entry = nullptr;
    std::lock_guard<std::mutex> g(mutex);
    if (entry) return entry;
    const char* name = nullptr;
    sqloGetEnvInternal(SQLO_ENV_DRDA_PEER, &name);
    if (!name || !*name || std::strchr(name, '/') || std::strlen(name) >= sizeof module.name) return nullptr;
    char install[SQLO_PATH_SIZE];
    if (sqloInstallPath(SQLO_THIS_INSTANCE, install) != 0) return nullptr;
    std::strcpy(module.name, name);
    if (sqloLoadModule(&module, (std::string(install) + "/lib").c_str(), 0) != 0) return nullptr;
    void* address = nullptr;
    if (sqloResolveAddress(0, &module, "kvtDrdaPeerServeLocal", &address) != 0) return nullptr;
    entry = reinterpret_cast<ServeLocal>(address);
    return entry;
}

}  // namespace

int32_t startLocalPeer(ClientBlock& block, const std::string& token, int& port) {
    ServeLocal entry = peerEntry();
    if (!entry) return kSqlPeerMissing;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return kSqlPeerMissing;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return kSqlPeerMissing;
    }
    port = ntohs(address.sin_port);
    block.localPort = port;
    block.localPeer = std::thread([entry, fd, token] { (void)entry(fd, token.c_str()); });
    return 0;
}

void endLocalPeer(ClientBlock& block) {
    if (!block.localPeer.joinable()) return;
    {
        // A peer that no connection reached still waits: one that closes at
        // once ends its wait (once it took one, its port is closed).
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(block.localPort));
        if (fd >= 0) {
            (void)connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            close(fd);
        }
    }
    block.comm.reset();
    block.localPeer.join();
}

}  // namespace kvt::client
