// Helpers shared by the sending and the receiving side of ZQSocket.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Swaps the bytes of each whole 16-bit unit in place (an odd last byte stays):
// host order to network order and back.
void swapUnits(unsigned char* data, std::size_t bytes);

// Resolves host (a dotted IPv4 address, or a name looked up for its first
// IPv4 address). Returns 0, or the Windows Sockets number of the failure.
int resolveHost(const std::string& host, in_addr& address);
// Looks host up for its canonical name (the host itself when the table
// gives none) and its first IPv4 address. Returns 0, or the Windows Sockets
// number of the failure.
int resolveCanonical(const std::string& host, std::string& canonical, in_addr& address);

// What the transport's traces show of a payload (UTF-16 units in host
// order): only its copy with every secret masked (maskedFrame), made when
// the object is built, so build it only where a trace line asks for it. A
// payload that cannot be read as a message is not shown at all: each trace
// says so instead.
class TracedPayload {
public:
    TracedPayload(const unsigned char* payload, std::size_t bytes);

    // Writes "<prefix><stamp>...: <head> (200) Message: <text>" with at most
    // maxUnits units of the masked copy, when the payload is longer than 200
    // bytes.
    void traceText(std::string_view prefix, std::string_view head, std::size_t maxUnits) const;
    // The hexTrace under title of count bytes from offset of the masked copy,
    // in network order as on the wire.
    void hexDump(std::size_t offset, std::size_t count, const char* title);
    // The dumps of a received payload as its blocks arrived: each block,
    // then everything up to its end (the block sizes add up to at most the
    // payload). An unreadable payload gets one line.
    void hexDumpBlocks(const std::vector<std::size_t>& blocks);

private:
    void traceUnreadable(std::string_view prefix, std::string_view what) const;

    std::size_t bytes_;
    std::optional<std::vector<unsigned char>> masked_;  // host order
    std::vector<unsigned char> wire_;                   // network order, made for the first dump
};
