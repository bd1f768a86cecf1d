// Helpers shared by the sending and the receiving side of ZQSocket.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <string>
#include <string_view>

// Swaps the bytes of each whole 16-bit unit in place (an odd last byte stays):
// host order to network order and back.
void swapUnits(unsigned char* data, std::size_t bytes);

// Resolves host (a dotted IPv4 address, or a name looked up for its first
// IPv4 address). Returns 0, or the Windows Sockets number of the failure.
int resolveHost(const std::string& host, in_addr& address);

// Writes "<prefix><stamp>...: <head> (<limit>) Message: <text>" with at most
// maxUnits units of the payload (host order), when the payload is longer
// than 200 bytes.
void traceMessageText(std::string_view prefix, std::string_view head, const unsigned char* data,
                      std::size_t bytes, std::size_t maxUnits);
