// The socket steps the connect, SOCKS and side-request code share: name
// resolution with its retries, a connect that survives an interrupt, and a
// send of every byte.
#include <poll.h>

#include <cerrno>

#include "sqlotime.h"
#include "tcpproto.h"
#include "tcpresolve.h"
#include "wsa.h"

namespace tcpproto {

int resolveHost(const std::string& host, std::vector<uint32_t>& addresses) {
    int error = wsa::WSAHOST_NOT_FOUND;
    for (int attempt = 0; attempt < kResolveAttempts; ++attempt) {
        if (hostent* entry = wsa::gethostbyname(host.c_str())) {
            for (char** at = entry->h_addr_list; *at; ++at) addresses.push_back(reinterpret_cast<in_addr*>(*at)->s_addr);
            return 0;
        }
        error = wsa::WSAGetLastError();
        if (error != wsa::WSATRY_AGAIN) break;
        sqlorest(kResolveWaitMs);
    }
    return error;
}

int connectSocket(int socket, const sqlcc_inet_address& address) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = address.port;
    target.sin_addr.s_addr = address.address;
    if (wsa::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return 0;
    if (errno != EINTR) return -1;
    // The connection goes on after the interrupt: its outcome comes when the
    // socket becomes writable (a further interrupt waits again).
    pollfd wait{.fd = socket, .events = POLLOUT, .revents = 0};
    int ready;
    while ((ready = poll(&wait, 1, -1)) < 0 && errno == EINTR) {
    }
    if (ready < 0) return -1;
    int outcome = 0, size = sizeof outcome;
    if (wsa::getsockopt(socket, SOL_SOCKET, SO_ERROR, &outcome, &size) != 0) return -1;
    if (outcome == 0) return 0;
    errno = outcome;
    return -1;
}

bool sendAll(int socket, const char* data, int length) {
    for (int sent = 0; sent < length;) {
        const int count = wsa::send(socket, data + sent, length - sent, 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        sent += count;
    }
    return true;
}

}  // namespace tcpproto
