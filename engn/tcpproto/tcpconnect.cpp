// The outbound connection: host and service resolved, a stream socket with
// its options and buffer sizes, then each of the host's addresses in turn,
// directly or through the SOCKS server.
#include <arpa/inet.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "sqloenv.h"
#include "tcpproto.h"
#include "tcpreport.h"
#include "tcpresolve.h"
#include "tcpshared.h"
#include "wsa.h"

using namespace tcpproto;

namespace {

constexpr uint32_t kProbeResolve = 42, kProbeKeepAlive = 85, kProbeNoConnection = 110, kProbeClose = 125;

std::string bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

bool blank(const char* value) {
    if (!value) return true;
    for (; *value; ++value)
        if (*value != ' ') return false;
    return true;
}

// Step 5: the port in network byte order into *port; false when the service
// is not found. A number is taken as it is (the handle keeps it in host byte
// order), and one above 65535 names no port; 0 or a name is looked up in
// the services database (the handle keeps its value as stored).
bool servicePort(const std::string& service, sqlcc_tcp_conn_handle* handle, uint16_t* port) {
    size_t at = service.find_first_not_of(" \t");
    if (at == std::string::npos) at = service.size();
    const bool negative = at < service.size() && service[at] == '-';
    if (at < service.size() && (service[at] == '+' || negative)) ++at;
    unsigned long long number = 0;
    bool digits = false;
    for (; at < service.size() && service[at] >= '0' && service[at] <= '9'; ++at) {
        digits = true;
        number = std::min<unsigned long long>(number * 10 + static_cast<unsigned>(service[at] - '0'), 1u << 20);
    }
    if (digits && number != 0) {
        if (negative || number > 65535) return false;
        handle->serverPort = static_cast<uint16_t>(number);
        *port = htons(static_cast<uint16_t>(number));
        return true;
    }
    servent* entry = wsa::getservbyname(service.c_str(), "tcp");
    if (!entry) return false;
    handle->serverPort = static_cast<uint16_t>(entry->s_port);
    *port = static_cast<uint16_t>(entry->s_port);
    return true;
}

}  // namespace

namespace {

// Takes the socket off the entry list and closes it.
void dropSocket(int socket, bool logFailure) {
    sqlccRemEntry(socket, SQLCC_ENTRY_SOCKET);
    if (wsa::closesocket(socket) != 0 && logFailure)
        logMessage(Component::TcpIp, FN_CONNECT, kProbeClose, 3202, kLevelError, {"close", wsa::WSAGetLastError()});
}

// Steps 6 to 11: a registered stream socket with its options set; -1 with
// the error record filled when a step fails.
int openSocket(sqlcc_tcp_conn_handle* handle, sqlcc_comm_err* err) {
    const int s = wsa::socket(AF_INET, SOCK_STREAM, 0);
    if (s == wsa::INVALID_SOCKET) {
        fillSocketError(err, wsa::WSAGetLastError(), handle, "socket");
        return -1;
    }
    sqlccAddEntry(s, SQLCC_ENTRY_SOCKET, handle);
    const int on = 1;
    if (wsa::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        const int error = wsa::WSAGetLastError();
        logMessage(Component::TcpIp, FN_CONNECT, kProbeKeepAlive, 3202, kLevelError, {"setsockopt", error});
        fillSocketError(err, error, handle, "setsockopt(SO_KEEPALIVE)");
        dropSocket(s, false);
        return -1;
    }
    if (wsa::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), handle, "setsockopt(TCP_NODELAY)");
        dropSocket(s, false);
        return -1;
    }
    setBufferSize(s, sendBufferSize(), true);
    setBufferSize(s, receiveBufferSize(), false);
    return s;
}

// Step 3 and 4: the host's addresses, or the result of the failure.
int16_t hostAddresses(const std::string& host, sqlcc_tcp_conn_handle* handle, sqlcc_comm_err* err,
                      std::vector<uint32_t>& addresses) {
    if (const unsigned long dotted = wsa::inet_addr(host.c_str()); dotted != INADDR_NONE) {
        addresses.push_back(static_cast<uint32_t>(dotted));
        return SQLCC_RC_OK;
    }
    const int error = resolveHost(host, addresses);
    if (error == 0) return SQLCC_RC_OK;
    logMessage(Component::TcpIp, FN_CONNECT, kProbeResolve, 3207, kLevelError, {"gethostbyname", error});
    if (error == wsa::WSAHOST_NOT_FOUND) {
        fillOneToken(err, host);
        return SQLCC_RC_HOST_NOT_FOUND;
    }
    fillTokens(err, SQLCC_ERR_KIND_TOKENS, "*", std::to_string(error), "*", "SOCKETS", handle, "gethostbyname");
    return SQLCC_RC_COMM_ERROR;
}

// Step 2: the SOCKS variables into the handle; 147 when one is missing.
int16_t socksVariables(sqlcc_tcp_conn_handle* handle, sqlcc_comm_err* err) {
    handle->socks = 1;
    const char* nameServer = nullptr;
    sqloGetEnvInternal(SQLO_ENV_SOCKS_NS, &nameServer);
    handle->socksBlock.nameServer = nameServer;
    if (blank(nameServer)) {
        fillOneToken(err, "SOCKS_NS");
        return SQLCC_RC_SOCKS_NOT_SET;
    }
    const char* server = nullptr;
    sqloGetEnvInternal(SQLO_ENV_SOCKS_SERVER, &server);
    handle->socksBlock.server = server;
    if (blank(server)) {
        fillOneToken(err, "SOCKS_SERVER");
        return SQLCC_RC_SOCKS_NOT_SET;
    }
    return SQLCC_RC_OK;
}

}  // namespace

extern "C" int16_t sqlcctcpconnect(sqlcc_conn_info** info, sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    Trace trace(Component::TcpIp, FN_CONNECT);
    sqlcc_tcp_conn_handle* handle = cb->handle;
    const std::string host = bounded((*info)->host, SQLCC_HOST_SIZE);
    const std::string service = bounded((*info)->service, SQLCC_SERVICE_SIZE);
    if (host.empty() || service.empty()) {
        trace.error(10, SQLCC_RC_EMPTY_NAME);
        return trace.result(SQLCC_RC_EMPTY_NAME);
    }
    if ((*info)->socks == 1)
        if (int16_t rc = socksVariables(handle, err)) return trace.result(rc);

    std::vector<uint32_t> addresses;
    if (int16_t rc = hostAddresses(host, handle, err, addresses)) return trace.result(rc);
    sqlcc_inet_address target{};
    target.family = AF_INET;
    target.address = addresses.front();
    if (!servicePort(service, handle, &target.port)) {
        if (cb->serverAddress) std::memcpy(cb->serverAddress, &target, sizeof target);
        fillOneToken(err, service);
        return trace.result(SQLCC_RC_SERVICE_NOT_FOUND);
    }
    if (cb->serverAddress) std::memcpy(cb->serverAddress, &target, sizeof target);

    // Each address gets a socket of its own: a socket whose connect failed is
    // in no state to connect again.
    const bool socks = handle->socks != 0;
    int error = 0;
    for (size_t i = 0; i < addresses.size(); ++i) {
        const int s = openSocket(handle, err);
        if (s < 0) return trace.result(SQLCC_RC_COMM_ERROR);
        target.address = addresses[i];
        in_addr dotted{addresses[i]};
        std::strncpy(handle->serverAddress, wsa::inet_ntoa(dotted), sizeof handle->serverAddress - 1);
        const int rc = socks ? Rconnect(s, &target, sizeof target, &handle->socksBlock) : connectSocket(s, target);
        if (rc == 0) {
            handle->socket = s;
            return trace.result(SQLCC_RC_OK);
        }
        error = socks ? wsa::WSAECONNREFUSED : wsa::WSAGetLastError();
        trace.error(20, error);
        const bool last = i + 1 == addresses.size();
        if (last) {
            logMessage(Component::TcpIp, FN_CONNECT, kProbeNoConnection, 3202, kLevelError,
                       {socks ? "Rconnect" : "connect", error});
        }
        dropSocket(s, last);
    }
    fillTokens(err, SQLCC_ERR_KIND_TOKENS, std::to_string(error), "*", "*", socks ? "SOCKS" : "SOCKETS", handle,
               socks ? "Rconnect" : "connect");
    return trace.result(SQLCC_RC_COMM_ERROR);
}
