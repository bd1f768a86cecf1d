// cfgClient: one task carried to the administration server that the attach
// record names ("host[:port]", the port of the services file's "kvtadm"
// entry by default; no address: this machine's), over one TCP connection
// per task. A transport failure
// answers SQLE_RC_COMM_ERROR with the host and the system's error text; a
// failure of the server answers its result with the sqlca untouched, its
// texts in `message` and `help`.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cfgcalls.h"
#include "cfgprofile.h"
#include "cfgremote.h"
#include "kvtexport.h"
#include "remotetasks.h"
#include "servicesfile.h"
#include "sqle.h"
#include "status.h"

namespace kvt::cfg {

namespace {

// How long a connect, and each send or receive of a frame, may take.
constexpr int kConnectMilliseconds = 10'000;
constexpr time_t kTransferSeconds = 300;

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The host and port of an address: the port after the last colon when
// there is exactly one, else the services file's.
bool splitAddress(const std::string& address, std::string& host, std::string& port) {
    const size_t colon = address.rfind(':');
    if (colon != std::string::npos && address.find(':') == colon) {
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
        return !host.empty() && !port.empty();
    }
    // No address (code 19 names none): this machine's administration server.
    host = address.empty() ? "127.0.0.1" : address;
    unsigned number = 0;
    if (!win::lookupService(CFG_ADMIN_SERVICE, number, "tcp")) return false;
    port = std::to_string(number);
    return !host.empty();
}

// Connects within the bound: 0, or the errno.
int connectTo(const std::string& host, const std::string& port, Socket& socket) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return EHOSTUNREACH;
    int error = ECONNREFUSED;
    for (addrinfo* at = found; at; at = at->ai_next) {
        Socket attempt;
        attempt.fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (attempt.fd < 0) {
            error = errno;
            continue;
        }
        if (connect(attempt.fd, at->ai_addr, at->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                error = errno;
                continue;
            }
            pollfd wait{attempt.fd, POLLOUT, 0};
            if (poll(&wait, 1, kConnectMilliseconds) != 1) {
                error = ETIMEDOUT;
                continue;
            }
            socklen_t length = sizeof error;
            if (getsockopt(attempt.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) continue;
        }
        fcntl(attempt.fd, F_SETFL, fcntl(attempt.fd, F_GETFL) & ~O_NONBLOCK);
        const timeval bound{kTransferSeconds, 0};
        setsockopt(attempt.fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        setsockopt(attempt.fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        std::swap(socket.fd, attempt.fd);
        error = 0;
        break;
    }
    freeaddrinfo(found);
    return error;
}

int32_t commFailure(sqlca* ca, const std::string& host, int error) {
    return sqlFailure(ca, SQLE_RC_COMM_ERROR, {host, std::strerror(error)});
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT int cfgClient(int task, void* data, const cfgAttachDasInfo* attach, cfgString* message, cfgString* help,
                         sqlca* ca) {
    return guarded(ca, [&]() -> int32_t {
        if (!attach) return badParameter(ca, "attach");
        RemoteRequest request;
        if (int32_t rc = writeRemoteRequest(task, data, request, ca)) return rc;
        std::string host, port;
        if (!splitAddress(fieldText(attach->address), host, port))
            return commFailure(ca, fieldText(attach->address), EDESTADDRREQ);
        Socket socket;
        if (int error = connectTo(host, port, socket)) return commFailure(ca, host, error);
        cfgFrame frame;
        frame.fields[0] = cfgFrameNumber(task);
        frame.fields[1] = std::move(request.text);
        frame.fields[2] = fieldText(attach->user);
        frame.fields[3] = fieldText(attach->password);
        frame.fields[4] = fieldText(attach->instance);
        frame.fields[5] = std::move(request.upload);
        const int sent = cfgSendFrame(socket.fd, frame, CFG_REQUEST_FIELDS);
        explicit_bzero(frame.fields[3].data(), frame.fields[3].size());
        if (sent != CFG_FRAME_OK) return commFailure(ca, host, errno);
        static constexpr uint32_t kCaps[CFG_REPLY_FIELDS] = {4, CFG_FRAME_CAP, 64 * 1024, 64 * 1024, CFG_PROFILE_CAP};
        cfgFrame reply;
        const int received = cfgReceiveFrame(socket.fd, reply, CFG_REPLY_FIELDS, kCaps);
        if (received != CFG_FRAME_OK)
            return commFailure(ca, host, received == CFG_FRAME_IO ? errno : EPROTO);
        const int32_t result = cfgFrameNumberOf(reply.fields[0]);
        if (message) message->assign(reply.fields[2].c_str());
        if (help) help->assign(reply.fields[3].c_str());
        if (result == 0) return readRemoteReply(task, data, reply.fields[1], reply.fields[4], ca);
        // The tests' outcomes come back with a failure too; the sqlca stays the server's (empty).
        sqlca scratch{};
        if (remoteReplyAlwaysStands(task)) (void)readRemoteReply(task, data, reply.fields[1], reply.fields[4], &scratch);
        return result;
    });
}
