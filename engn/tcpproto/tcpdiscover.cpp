// The discovery client: one request datagram broadcast over UDP, the
// discovery wait, then every reply that has arrived, each one datagram
// judged on its own, as an entry of the caller's list.
#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kvtexport.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "sqlotime.h"
#include "tcpproto.h"
#include "tcpreport.h"
#include "tcpshared.h"
#include "wsa.h"

namespace tcpproto {

namespace {

constexpr uint32_t kWaitUnitSeconds = 1000, kWaitUnitTenths = 100;
constexpr long kLeastWait = 1, kMostWait = 90;
// The most replies one discovery takes: each becomes an allocated entry, and
// the peers decide how many datagrams come.
constexpr int kMostReplies = 4096;

// The port the request goes to: 523, or the tests' KVT_DISCOVER_PORT.
uint16_t requestPort() {
    const char* value = nullptr;
    if (sqloGetEnvInternal(SQLO_ENV_DISCOVER_PORT, &value) == 0 && value) {
        const long port = std::strtol(value, nullptr, 10);
        if (port > 0 && port <= 65535) return static_cast<uint16_t>(port);
    }
    return SQLCC_DISCOVER_PORT;
}

// The local address of steps 5 and 6 (host byte order): the host name's
// first address, else the address the socket is bound to.
uint32_t localAddress(int socket, int16_t& rc, sqlcc_comm_err* err, const Trace& trace) {
    sockaddr_in bound{};
    int length = sizeof bound;
    if (wsa::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), nullptr, "getsockname");
        rc = SQLCC_RC_COMM_ERROR;
    } else {
        trace.data(50, &bound.sin_port, sizeof bound.sin_port);
    }
    char host[256] = {};
    if (wsa::gethostname(host, 255) == 0) {
        if (hostent* entry = wsa::gethostbyname(host); entry && entry->h_addr_list[0])
            return ntohl(reinterpret_cast<in_addr*>(entry->h_addr_list[0])->s_addr);
    }
    trace.error(60, wsa::WSAGetLastError());
    return ntohl(bound.sin_addr.s_addr);
}

// Where the request goes (network byte order): the tests' KVT_DISCOVER_ADDRESS,
// else the broadcast address of step 8.
uint32_t destination(uint32_t local) {
    const char* value = nullptr;
    if (sqloGetEnvInternal(SQLO_ENV_DISCOVER_ADDRESS, &value) == 0 && value)
        if (const unsigned long address = wsa::inet_addr(value); address != INADDR_NONE)
            return static_cast<uint32_t>(address);
    return htonl(discoverBroadcast(local, sqloAmIWin2K() != 0));
}

void copyField(char* to, size_t room, const char* from, size_t most) {
    const size_t length = strnlen(from, most);
    std::memcpy(to, from, std::min(length, room - 1));
    to[std::min(length, room - 1)] = '\0';
}

// The last entry of the list (null: the list is empty).
tcpDiscoveryEntry* lastEntry(tcpDiscoveryTable* table) {
    tcpDiscoveryEntry* last = *table->results;
    while (last && last->next) last = last->next;
    return last;
}

// Step 12: reads what has arrived, one datagram a read. A reply (its text
// "KVTRETADDR", at most 298 bytes, however short) becomes an entry; any
// other datagram is dropped.
int16_t collectReplies(int socket, tcpDiscoveryTable* table, sqlcc_comm_err* err, const Trace& trace) {
    tcpDiscoveryEntry* last = lastEntry(table);
    for (int taken = 0; taken < kMostReplies;) {
        char reply[SQLCC_DISCOVER_REPLY_SIZE] = {};
        // MSG_TRUNC: the datagram's whole length, so that a longer one is seen.
        const int count = wsa::recvfrom(socket, reply, sizeof reply, MSG_TRUNC, nullptr, nullptr);
        if (count < 0) {
            const int error = wsa::WSAGetLastError();
            if (error == wsa::WSAEWOULDBLOCK) return SQLCC_RC_OK;
            if (error == wsa::WSAEINTR_CODE) continue;
            fillSocketError(err, error, nullptr, "recvfrom");
            return SQLCC_RC_COMM_ERROR;
        }
        trace.data(120, reply, std::min<size_t>(count, sizeof reply));
        if (count > SQLCC_DISCOVER_REPLY_SIZE || datagramText(reply, sizeof reply) != SQLCC_DISCOVER_REPLY_TEXT)
            continue;
        void* block = nullptr;
        if (int rc = sqlogmblk(nullptr, sizeof(tcpDiscoveryEntry), 0, &block)) {
            trace.error(130, rc);
            return allocationFailure(rc);
        }
        auto* entry = static_cast<tcpDiscoveryEntry*>(block);
        std::memset(entry, 0, sizeof *entry);
        copyField(entry->system, sizeof entry->system, reply + SQLCC_DISCOVER_SYSTEM_OFFSET, SQLCC_DISCOVER_SYSTEM_SIZE - 1);
        copyField(entry->host, sizeof entry->host, reply + SQLCC_DISCOVER_HOST_OFFSET, SQLCC_DISCOVER_HOST_SIZE - 1);
        (last ? last->next : *table->results) = entry;
        last = entry;
        ++taken;
    }
    return SQLCC_RC_OK;
}

// Steps 2 to 12 on the open socket.
int16_t discoverOn(int s, tcpDiscoveryTable* table, sqlcc_comm_err* err, const Trace& trace) {
    const int on = 1, receiveBuffer = SQLCC_DISCOVER_RECEIVE_BUFFER;
    if (wsa::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        wsa::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), nullptr, "setsockopt");
        return SQLCC_RC_COMM_ERROR;
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (wsa::bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), nullptr, "bind");
        return SQLCC_RC_COMM_ERROR;
    }
    int16_t rc = SQLCC_RC_OK;
    const uint32_t local = localAddress(s, rc, err, trace);

    void* block = nullptr;
    if (int allocated = sqlogmblk(nullptr, SQLCC_DISCOVER_REQUEST_SIZE, 0, &block)) {
        trace.error(70, allocated);
        return allocationFailure(allocated);
    }
    char* request = static_cast<char*>(block);
    buildDiscoverRequest(request);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(requestPort());
    target.sin_addr.s_addr = destination(local);
    trace.data(90, &target.sin_addr, sizeof target.sin_addr);
    const int sent = wsa::sendto(s, request, SQLCC_DISCOVER_REQUEST_SIZE, 0, reinterpret_cast<const sockaddr*>(&target),
                                 sizeof target);
    const int sendError = sent < 0 ? wsa::WSAGetLastError() : 0;
    sqlofmblkEx(request);
    if (sent < 0) {
        fillSocketError(err, sendError, nullptr, "sendto");
        return SQLCC_RC_COMM_ERROR;
    }
    unsigned long nonBlocking = 1;
    if (wsa::ioctlsocket(s, wsa::FIONBIO_COMMAND, &nonBlocking) != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), nullptr, "ioctl");
        return SQLCC_RC_COMM_ERROR;
    }
    const char* wait = nullptr;
    sqloGetEnvInternal(SQLO_ENV_DISCOVER_WAIT, &wait);
    sqlorest(discoverWaitMs(wait));
    const int16_t collected = collectReplies(s, table, err, trace);
    return collected != SQLCC_RC_OK ? collected : rc;
}

}  // namespace

uint32_t discoverWaitMs(const char* text) {
    if (!text) return kWaitUnitSeconds;
    const bool tenths = text[0] == '.';
    const long number = std::clamp(std::atol(tenths ? text + 1 : text), kLeastWait, kMostWait);
    return static_cast<uint32_t>(number) * (tenths ? kWaitUnitTenths : kWaitUnitSeconds);
}

uint32_t discoverBroadcast(uint32_t local, bool allOnes) {
    if (allOnes) return INADDR_BROADCAST;
    if ((local & 0x80000000u) == 0) return local | 0x00FFFFFFu;            // class A
    if ((local & 0xC0000000u) == 0x80000000u) return local | 0x0000FFFFu;  // class B
    if ((local & 0xE0000000u) == 0xC0000000u) return local | 0x000000FFu;  // class C
    return INADDR_BROADCAST;
}

}  // namespace tcpproto

using namespace tcpproto;

extern "C" KVT_EXPORT int16_t sqlcctcpdiscoverinit(void* /*unused*/, tcpDiscoveryTable* table, sqlcc_comm_err* err) {
    (void)sqlo_get_static_data();
    Trace trace(Component::Socks, FN_DISCOVER_INIT);
    if (!table) return trace.result(SQLCC_RC_COMM_ERROR);
    if (int16_t rc = startSockets(err, trace)) return trace.result(rc);
    table->discover = sqlcctcpdiscover;
    table->term = sqlcctcpdiscoverterm;
    void* cell = nullptr;
    if (int rc = sqlogmblk(nullptr, sizeof(tcpDiscoveryEntry*), 0, &cell)) {
        trace.error(30, rc);
        return trace.result(allocationFailure(rc));
    }
    table->results = static_cast<tcpDiscoveryEntry**>(cell);
    *table->results = nullptr;
    return trace.result(SQLCC_RC_OK);
}

extern "C" int16_t sqlcctcpdiscover(tcpDiscoveryTable* table, sqlcc_comm_err* err) {
    Trace trace(Component::Socks, FN_DISCOVER);
    if (!table || !table->results) return trace.result(SQLCC_RC_COMM_ERROR);
    const int s = wsa::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == wsa::INVALID_SOCKET) {
        fillSocketError(err, wsa::WSAGetLastError(), nullptr, "socket");
        return trace.result(SQLCC_RC_COMM_ERROR);
    }
    int16_t rc = discoverOn(s, table, err, trace);
    if (wsa::closesocket(s) != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), nullptr, "close");
        rc = SQLCC_RC_COMM_ERROR;
    }
    return trace.result(rc);
}

extern "C" int16_t sqlcctcpdiscoverterm(tcpDiscoveryTable* table, sqlcc_comm_err* err) {
    (void)sqlo_get_static_data();
    Trace trace(Component::Socks, FN_DISCOVER_TERM);
    if (wsa::WSACleanup() != 0) {
        fillSocketError(err, wsa::WSAGetLastError(), nullptr, "WSACleanup");
        return trace.result(SQLCC_RC_COMM_ERROR);
    }
    if (table && table->results) {
        for (tcpDiscoveryEntry* entry = *table->results; entry;) {
            tcpDiscoveryEntry* next = entry->next;
            sqlofmblkEx(entry);
            entry = next;
        }
        sqlofmblkEx(table->results);
    }
    return trace.result(SQLCC_RC_OK);
}
