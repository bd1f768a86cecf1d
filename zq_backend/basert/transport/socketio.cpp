/*
 * Resolves host names to IPv4 addresses and traces message payloads. A TracedPayload takes its
 * masked copy once, at construction, and text and hex traces read only that copy; without one they
 * log just the byte count. The byte-swapped form for hex dumps is built on first use and kept.
 */
#include "socketio.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "framemasking.h"
#include "socketerror.h"
#include "trace.h"

// Swaps in place; of 5 bytes, the last stays as it is. Testing i + 1 avoids the wraparound that
// bytes - 1 would have at 0.
void swapUnits(unsigned char* data, std::size_t bytes) {
    for (std::size_t i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
}

int resolveHost(const std::string& host, in_addr& address) {
    // A numeric address is settled here without a resolver lookup.
    if (inet_aton(host.c_str(), &address) != 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int eai = getaddrinfo(host.c_str(), nullptr, &hints, &found); eai != 0)
        return resolverError(eai);
    // The first result wins. It is copied out because freeaddrinfo releases the whole list.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

int resolveCanonical(const std::string& host, std::string& canonical, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (const int eai = getaddrinfo(host.c_str(), nullptr, &hints, &found); eai != 0) return resolverError(eai);
    // Falls back to the name asked for when the resolver gives no canonical one.
    canonical = found->ai_canonname && *found->ai_canonname ? found->ai_canonname : host;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

TracedPayload::TracedPayload(const unsigned char* payload, std::size_t bytes)
    : bytes_(bytes), masked_(maskedFrame(payload, bytes)) {}

void TracedPayload::traceUnreadable(std::string_view prefix, std::string_view what) const {
    std::string line(what);
    line += " not shown: the ";
    line += std::to_string(bytes_);
    line += " bytes cannot be read as a message, so their secrets cannot be masked";
    traceDetail(prefix, line);
}

void TracedPayload::traceText(std::string_view prefix, std::string_view head, std::size_t maxUnits) const {
    if (bytes_ <= 200) return;
    std::string line(head);
    if (!masked_) {
        traceUnreadable(prefix, line + " message");
        return;
    }
    // Two bytes make one unit: 300 bytes with maxUnits 100 give 100 units, with 500 they give 150.
    std::u16string text(std::min(bytes_ / 2, maxUnits), u'\0');
    std::memcpy(text.data(), masked_->data(), text.size() * 2);
    line += " (200) Message: ";
    line += ZQSTRING(text).toAscii();
    traceDetail(prefix, line);
}

// offset and count are bytes and must lie within the payload; they are not checked here.
void TracedPayload::hexDump(std::size_t offset, std::size_t count, const char* title) {
    if (!masked_) {
        traceUnreadable(kBasertTs, title);
        return;
    }
    if (wire_.empty()) {
        wire_ = *masked_;
        swapUnits(wire_.data(), wire_.size());
    }
    hexTrace(wire_.data() + offset, count, 0, title);
}

void TracedPayload::hexDumpBlocks(const std::vector<std::size_t>& blocks) {
    if (blocks.empty()) return;
    // Checked before the loop, so an unreadable payload is reported once and not twice per block.
    if (!masked_) {
        traceUnreadable(kBasertTs, "Received blocks");
        return;
    }
    std::size_t end = 0;
    // Blocks of 100 and 50 bytes dump 0-99 alone and as the total, then 100-149 and the total
    // 0-149.
    for (const std::size_t block : blocks) {
        hexDump(end, block, "Block of unicode data received from socket:");
        end += block;
        hexDump(0, end, "************ Receiving unicode message in chunks ... ***********");
    }
}
