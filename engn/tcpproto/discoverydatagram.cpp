// The discovery datagrams, written field by field.
#include <algorithm>
#include <cstring>

#include "tcpshared.h"

namespace tcpproto {

namespace {

// Copies at most `room` - 1 bytes of `text` to `at`; the rest of the field
// is zero already.
void putText(char* at, size_t room, std::string_view text) {
    std::memcpy(at, text.data(), std::min(text.size(), room - 1));
}

void putHeader(char* datagram, std::string_view first) {
    putText(datagram, SQLCC_DISCOVER_LEVEL_OFFSET, first);
    putText(datagram + SQLCC_DISCOVER_LEVEL_OFFSET, SQLCC_DISCOVER_REQUEST_SIZE - SQLCC_DISCOVER_LEVEL_OFFSET,
            SQLCC_DISCOVER_LEVEL_TEXT);
}

}  // namespace

std::string_view datagramText(const char* data, size_t length) { return {data, strnlen(data, length)}; }

void buildDiscoverRequest(char* request) {
    std::memset(request, 0, SQLCC_DISCOVER_REQUEST_SIZE);
    putHeader(request, SQLCC_DISCOVER_REQUEST_TEXT);
}

void buildDiscoverReply(char* reply, std::string_view system, std::string_view host) {
    std::memset(reply, 0, SQLCC_DISCOVER_REPLY_SIZE);
    putHeader(reply, SQLCC_DISCOVER_REPLY_TEXT);
    putText(reply + SQLCC_DISCOVER_SYSTEM_OFFSET, SQLCC_DISCOVER_SYSTEM_SIZE, system);
    putText(reply + SQLCC_DISCOVER_HOST_OFFSET, SQLCC_DISCOVER_HOST_SIZE, host);
}

}  // namespace tcpproto
