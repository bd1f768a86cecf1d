// The entries of the DRDA peer library: the communication entry that
// kvtinstd gives its agents for the connections tcplisten accepts, and the
// in-process serve of a local connection of the client layer.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <string>

#include "Connection.h"
#include "kvtnumbers.h"
#include "peersession.h"

namespace drdapeer {

namespace {

constexpr int kLocalAcceptMillis = 60000;  // the client layer connects at once
constexpr int kWatchMillis = 20;

const kvt::comm::Protocol& driver() {
    static const kvt::comm::Protocol protocol;
    return protocol;
}

// The reply to a chain, while a watcher looks for the client's hang-up (a
// cancel closes its connection): then the running statement is cancelled.
std::string answerWatched(PeerSession& session, kvt::comm::Connection& connection, const std::string& chain,
                          bool& close) {
    const sqlcc_tcp_conn_handle* handle = connection.handle();
    const int fd = handle ? handle->socket : -1;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (fd >= 0 && !done.load()) {
            pollfd hangUp{fd, POLLRDHUP, 0};
            if (poll(&hangUp, 1, kWatchMillis) == 1 && (hangUp.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                session.cancel();
                return;
            }
        }
    });
    std::string reply = session.answer(chain, close);
    done = true;
    watcher.join();
    return reply;
}

}  // namespace

void serveConnection(sqlcc_init_struct& request, const std::string& localToken) {
    kvt::comm::Connection connection(driver());
    if (connection.adopt(request) != SQLCC_RC_OK) {
        if (request.socket >= 0) ::close(request.socket);
        return;
    }
    PeerSession session(localToken);
    std::string buffer(65535, '\0'), chain;
    for (;;) {
        uint32_t received = 0;
        if (connection.receive(SQLCC_MODE_DSS_CHAIN, buffer.data(), int32_t(buffer.size()), {}, &received) !=
                SQLCC_RC_OK ||
            received == 0)
            break;
        chain.append(buffer.data(), received);
        bool close = chain.size() > kvt::drda::kMaxChain;
        if (!close && connection.chainState() != uint32_t(SQLCC_CHAIN_COMPLETE)) continue;
        const std::string reply = answerWatched(session, connection, chain, close);
        explicit_bzero(chain.data(), chain.size());  // a security check's password
        chain.clear();
        if (connection.send(reply.data(), int32_t(reply.size())) != SQLCC_RC_OK || close) break;
    }
    (void)connection.close();
}

}  // namespace drdapeer

extern "C" __attribute__((visibility("default"))) void kvtDrdaPeerEntry(sqlcc_init_struct* request) {
    if (request) drdapeer::serveConnection(*request, {});
}

extern "C" __attribute__((visibility("default"))) int kvtDrdaPeerServeLocal(int listenSocket, const char* token) {
    pollfd wait{listenSocket, POLLIN, 0};
    const int ready = poll(&wait, 1, drdapeer::kLocalAcceptMillis);
    const int fd = ready == 1 ? accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listenSocket);
    if (fd < 0) return -1;
    sqlcc_init_struct request{};
    request.requestKind = 3;
    request.inbound = 1;
    request.agentValue = 1;
    request.socket = fd;
    request.listenSocket = -1;
    drdapeer::serveConnection(request, token ? token : "");
    return 0;
}
