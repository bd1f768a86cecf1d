// The socket buffer sizes: read from their registry variables when a
// library loads, and set on each new connection.
#include <algorithm>
#include <climits>

#include "sqloenv.h"
#include "tcpshared.h"
#include "wsa.h"

namespace tcpproto {

namespace {

struct BufferOption {
    int option;
    const char* call;
    const char* variable;
    uint32_t refused, retryRefused, retry, accepted;  // the probes of its records
};
constexpr BufferOption kSendBuffer{SO_SNDBUF, "setsockopt(SO_SNDBUF)", "KVTSOSNDBUF", 90, 92, 93, 94};
constexpr BufferOption kReceiveBuffer{SO_RCVBUF, "setsockopt(SO_RCVBUF)", "KVTSORCVBUF", 96, 97, 98, 99};

}  // namespace

int bufferSizeOf(int variable) {
    const char* value = nullptr;
    if (sqloGetEnvInternal(variable, &value) != 0 || !value) return SQLCC_DEFAULT_BUFFER_SIZE;
    const char* at = value;
    while (*at == ' ' || *at == '\t') ++at;
    if (*at == '-') return SQLCC_DEFAULT_BUFFER_SIZE;  // reads as below 1024
    if (*at == '+') ++at;
    long long size = 0;
    for (; *at >= '0' && *at <= '9'; ++at) size = std::min<long long>(size * 10 + (*at - '0'), INT_MAX);
    return size >= SQLCC_MIN_BUFFER_SIZE ? static_cast<int>(size) : SQLCC_DEFAULT_BUFFER_SIZE;
}

void setBufferSize(int socket, int size, bool sendBuffer, Function function) {
    const BufferOption& b = sendBuffer ? kSendBuffer : kReceiveBuffer;
    if (wsa::setsockopt(socket, SOL_SOCKET, b.option, &size, sizeof size) == 0) {
        logMessage(Component::TcpIp, function, b.accepted, 3421, kLevelInfo, {"TCPIP", b.variable, size, "accepted"});
        return;
    }
    logMessage(Component::TcpIp, function, b.refused, 3202, kLevelWarning, {b.call, wsa::WSAGetLastError()});
    if (size == SQLCC_DEFAULT_BUFFER_SIZE) return;
    const int fallback = SQLCC_DEFAULT_BUFFER_SIZE;
    if (wsa::setsockopt(socket, SOL_SOCKET, b.option, &fallback, sizeof fallback) == 0) {
        logMessage(Component::TcpIp, function, b.retry, 3421, kLevelInfo, {"TCPIP", b.variable, fallback, "accepted"});
        return;
    }
    logMessage(Component::TcpIp, function, b.retryRefused, 3202, kLevelWarning, {b.call, wsa::WSAGetLastError()});
    logMessage(Component::TcpIp, function, b.retry, 3423, kLevelInfo,
               {"TCPIP", b.variable, fallback, "not accepted", "[system default]"});
}

}  // namespace tcpproto
