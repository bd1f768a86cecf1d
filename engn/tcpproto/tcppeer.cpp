// Close, the connection id and the location derived from one, the peer's
// address logged and checked, and the receive buffer.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sqlo.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqlotime.h"
#include "sqlz.h"
#include "tcpproto.h"
#include "tcpreport.h"
#include "wsa.h"

using namespace tcpproto;

namespace {

int16_t closeSocket(sqlcc_comm_cb* cb, sqlcc_comm_err* err, const Trace& trace) {
    sqlcc_tcp_conn_handle* handle = cb->handle;
    if (handle->socket == -1) return SQLCC_RC_NO_SOCKET;
    trace.data(10, &handle->socket, sizeof handle->socket);
    sqlccRemEntry(handle->socket, SQLCC_ENTRY_SOCKET);
    if (wsa::closesocket(handle->socket) != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), handle, "close");
        return SQLCC_RC_COMM_ERROR;
    }
    return SQLCC_RC_OK;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

unsigned hexValue(char c) {
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

}  // namespace

extern "C" int16_t sqlcctcpclose(sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    (void)sqlo_get_static_data();
    Trace trace(Component::TcpIp, FN_CLOSE);
    return trace.result(closeSocket(cb, err, trace));
}

extern "C" int16_t sqlcctcpclose2(sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    Trace trace(Component::TcpIp, FN_CLOSE2);
    return trace.result(closeSocket(cb, err, trace));
}

extern "C" int16_t sqlcctcpconnid(sqlcc_comm_cb* cb, char* id, sqlcc_comm_err* err) {
    Trace trace(Component::TcpIp, FN_CONNID);
    sqlcc_tcp_conn_handle* handle = cb->handle;
    sockaddr_in address{};
    int length = sizeof address;
    const bool local = handle->useLocalAddress != 0;
    const char* call = local ? "getsockname" : "getpeername";
    handle->useLocalAddress = 0;
    const int rc = local ? wsa::getsockname(handle->socket, reinterpret_cast<sockaddr*>(&address), &length)
                         : wsa::getpeername(handle->socket, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), handle, call);
        return trace.result(SQLCC_RC_COMM_ERROR);
    }
    std::memset(handle->peerAddress, 0, sizeof handle->peerAddress);
    std::strncpy(handle->peerAddress, wsa::inet_ntoa(address.sin_addr), sizeof handle->peerAddress - 1);
    handle->peerPort = address.sin_port;
    char stamp[SQLO_TIMEAPPID_SIZE] = {};
    if (sqlotimeappid(stamp) != 0) {
        trace.error(20, SQLCC_RC_OTHER_FAILURE);
        return trace.result(SQLCC_RC_OTHER_FAILURE);
    }
    // The port field as it lies in memory, read as a little-endian number.
    uint8_t port[2];
    std::memcpy(port, &address.sin_port, 2);
    char host[9], portText[5];
    std::snprintf(host, sizeof host, "%08X", static_cast<unsigned>(ntohl(address.sin_addr.s_addr)));
    std::snprintf(portText, sizeof portText, "%04X", static_cast<unsigned>(port[0] | (port[1] << 8)));
    std::memset(id, 0, SQLCC_CONNID_SIZE);
    std::snprintf(id, SQLCC_CONNID_SIZE, "%8.8s.%4.4s.%12.12s", host, portText, stamp);
    id[26] = '\0';
    return trace.result(SQLCC_RC_OK);
}

extern "C" int16_t sqlcctcpsetlocation(sqlcc_comm_cb* cb, const char* id) {
    Trace trace(Component::TcpIp, FN_SET_LOCATION);
    char copy[10] = {};
    std::strncpy(copy, id ? id : "", 9);
    // An id whose address begins with a letter G to P stands for the digit 0 to 9.
    if (copy[0] >= 'G' && copy[0] <= 'P') copy[0] = static_cast<char>(copy[0] - 23);
    uint32_t value = 0;
    for (int i = 0; i < 8 && isHexDigit(copy[i]); ++i) value = (value << 4) | hexValue(copy[i]);
    in_addr address{htonl(value)};
    std::memset(cb->handle->location, 0, sizeof cb->handle->location);
    std::strncpy(cb->handle->location, wsa::inet_ntoa(address), sizeof cb->handle->location - 1);
    return trace.result(SQLCC_RC_OK);
}

extern "C" int16_t sqlcctcplogpeer(sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    Trace trace(Component::Socks, FN_LOG_PEER);
    sockaddr_in address{};
    int length = sizeof address;
    if (wsa::getpeername(cb->handle->socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), cb->handle, "getpeername");
        return trace.result(SQLCC_RC_COMM_ERROR);
    }
    logMessage(Component::Socks, FN_LOG_PEER, 50, 3220, kLevelWarning,
               {wsa::inet_ntoa(address.sin_addr), static_cast<int>(address.sin_port)});
    return trace.result(SQLCC_RC_OK);
}

extern "C" int16_t sqlcctcpcheckpeer(sqlcc_comm_cb* cb) {
    Trace trace(Component::TcpIp, FN_CHECK_PEER);
    sockaddr_in address{};
    int length = sizeof address;
    if (wsa::getpeername(cb->handle->socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        trace.error(10, wsa::WSAGetLastError());
        return trace.result(SQLCC_RC_COMM_ERROR);
    }
    return trace.result(SQLCC_RC_OK);
}

extern "C" int16_t sqlcctcpallocbuf(sqlcc_comm_cb* cb) {
    Trace trace(Component::TcpIp, FN_ALLOC_BUFFER);
    const uint32_t size = std::min<uint32_t>(cb->allocSize, SQLCC_MAX_RECEIVE_BUFFER);
    if (!cb->allocCell) {
        cb->allocated = 0;
        return trace.result(SQLCC_RC_OTHER_FAILURE);
    }
    // The driver's blocks come from the calling thread's default pool.
    if (int rc = sqlogmblk(nullptr, size, 0, cb->allocCell)) {
        trace.error(10, rc);
        cb->allocated = 0;
        return trace.result(sqlzClass(rc) == SQLZ_CLASS_MEMORY ? SQLCC_RC_NO_MEMORY : SQLCC_RC_OTHER_FAILURE);
    }
    cb->bufferAllocated = 1;
    cb->allocated = size;
    return trace.result(SQLCC_RC_OK);
}

extern "C" int16_t sqlcctcpfreebuf(sqlcc_comm_cb* cb) {
    Trace trace(Component::TcpIp, FN_FREE_BUFFER);
    if (cb->bufferToFree) sqlofmblkEx(cb->bufferToFree);
    cb->bufferToFree = nullptr;
    cb->allocated = 0;
    return trace.result(SQLCC_RC_OK);
}

extern "C" int16_t sqlcctcpunsupported(void) {
    Trace trace(Component::TcpIp, FN_UNSUPPORTED);
    trace.error(10, -1);
    return trace.result(SQLCC_RC_WAIT_FAILED);
}
