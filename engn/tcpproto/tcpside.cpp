// Requests over a side connection: a short-lived second connection to the
// server (its port plus one, or its port), through the SOCKS server when the
// main connection goes through one; the request out, an answer of up to 50
// bytes in, closed.
#include <arpa/inet.h>

#include <cstring>

#include "tcpproto.h"
#include "tcpreport.h"
#include "wsa.h"

using namespace tcpproto;

namespace {

constexpr int kAnswerSize = 50;

int16_t sideRequest(sqlcc_comm_cb* cb, sqlcc_comm_err* err, bool nextPort, const Trace& trace) {
    sqlcc_tcp_conn_handle* handle = cb->handle;
    if (handle->socket == -1) return SQLCC_RC_NO_SOCKET;
    sqlcc_inet_address address{};
    if (cb->serverAddress) std::memcpy(&address, cb->serverAddress, sizeof address);
    if (nextPort) address.port = htons(static_cast<uint16_t>(ntohs(address.port) + 1));  // 65535 gives 0
    const int s = wsa::socket(AF_INET, SOCK_STREAM, 0);
    if (s == wsa::INVALID_SOCKET) {
        fillSocketError(err, wsa::WSAGetLastError(), handle, "socket");
        return SQLCC_RC_COMM_ERROR;
    }
    sqlccAddEntry(s, SQLCC_ENTRY_SOCKET, nullptr);
    int16_t rc = SQLCC_RC_OK;
    const bool socks = handle->socks != 0;
    if ((socks ? Rconnect(s, &address, sizeof address, &handle->socksBlock) : connectSocket(s, address)) < 0) {
        const int error = socks ? wsa::WSAECONNREFUSED : wsa::WSAGetLastError();
        fillTokens(err, SQLCC_ERR_KIND_TOKENS, std::to_string(error), "*", "*",
                   socks && nextPort ? "SOCKS" : "SOCKETS", handle, socks ? "Rconnect" : "connect");
        rc = SQLCC_RC_COMM_ERROR;
    } else if (cb->sideLength < 0) {
        rc = SQLCC_RC_BAD_LENGTH;
    } else {
        trace.data(20, cb->sideData, static_cast<size_t>(cb->sideLength));
        // The whole request: a partial send reported as success would leave
        // the server with half a request.
        if (!sendAll(s, static_cast<const char*>(cb->sideData), cb->sideLength)) {
            fillSocketError(err, wsa::WSAGetLastError(), handle, "send");
            rc = SQLCC_RC_COMM_ERROR;
        } else {
            cb->sideBytesSent = static_cast<uint32_t>(cb->sideLength);
            char answer[kAnswerSize];
            const int count = wsa::recv(s, answer, sizeof answer, 0);
            if (count == 0) {
                fillClosed(err, handle, "recv");
                rc = SQLCC_RC_COMM_ERROR;
            } else if (count < 0) {
                fillSocketError(err, wsa::WSAGetLastError(), handle, "recv");
                rc = SQLCC_RC_COMM_ERROR;
            } else {
                trace.data(30, answer, static_cast<size_t>(count));
            }
        }
    }
    sqlccRemEntry(s, SQLCC_ENTRY_SOCKET);
    if (wsa::closesocket(s) != 0 && rc == SQLCC_RC_OK) {
        fillSocketError(err, wsa::WSAGetLastError(), handle, "close");
        rc = SQLCC_RC_COMM_ERROR;
    }
    return rc;
}

}  // namespace

extern "C" int16_t sqlcctcpsiderequest(sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    Trace trace(Component::TcpIp, FN_SIDE_REQUEST);
    return trace.result(sideRequest(cb, err, true, trace));
}

extern "C" int16_t sqlcctcpsiderequestdirect(sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    Trace trace(Component::TcpIp, FN_SIDE_REQUEST_DIRECT);
    return trace.result(sideRequest(cb, err, false, trace));
}
