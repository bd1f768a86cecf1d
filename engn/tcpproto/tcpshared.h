// What the TCP/IP driver and its listener (libtcplisten.so) share, each
// linking its own copy: the load-time rule of the socket buffer sizes, the
// buffer-size step of a new connection, and the discovery datagrams that
// the driver's discovery client sends and the listener's responder answers.
#pragma once

#include <cstddef>
#include <string_view>

#include "tcpreport.h"

namespace tcpproto {

// The size that registry variable `variable` (KVTSOSNDBUF, KVTSORCVBUF) sets:
// its decimal text when that reads as at least 1024 (a text that is no
// number reads as 0), else 65536; one above the largest int is the largest.
int bufferSizeOf(int variable);

// Sets the socket's send (or receive) buffer to `size`: 3421 when taken; a
// refusal is logged (3202, a warning) and a size other than 65536 is tried
// again as 65536 (3421, or 3202 and 3423). The records carry `function`.
void setBufferSize(int socket, int size, bool sendBuffer, Function function = FN_CONNECT);

// The text of a datagram: its bytes up to the first zero, within `length`.
std::string_view datagramText(const char* data, size_t length);

// The 20-byte request: "KVTGETADDR", a zero, "SQL08015", a zero.
void buildDiscoverRequest(char* request);

// The 298-byte reply: "KVTRETADDR" and "SQL08015" as in the request, the
// system name (at most 21 characters) at 20 and the host name (at most 255)
// at 42, each ended by zero bytes.
void buildDiscoverReply(char* reply, std::string_view system, std::string_view host);

}  // namespace tcpproto
