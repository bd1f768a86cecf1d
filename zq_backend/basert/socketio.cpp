/*
 * Turns 16-bit payload units between host and network order, turns a host text into an IPv4
 * address, and traces the start of longer payloads. The three functions share no state; the trace
 * wants units already in host order.
 */
#include "socketio.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "socketerror.h"
#include "trace.h"

void swapUnits(unsigned char* data, std::size_t bytes) {
    for (std::size_t i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
}

int resolveHost(const std::string& host, in_addr& address) {
    // inet_aton returns 0 for text that is no address, and then the name is looked up.
    if (inet_aton(host.c_str(), &address) != 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int eai = getaddrinfo(host.c_str(), nullptr, &hints, &found); eai != 0)
        return resolverError(eai);
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

void traceMessageText(std::string_view prefix, std::string_view head, const unsigned char* data,
                      std::size_t bytes, std::size_t maxUnits) {
    if (bytes <= 200) return;
    // With 300 bytes and maxUnits 100, 100 of the 150 units are copied.
    std::u16string text(std::min(bytes / 2, maxUnits), u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    std::string line(head);
    line += " (200) Message: ";
    line += ZQSTRING(text).toAscii();
    traceDetail(prefix, line);
}
