// One input for the DSS chain tracker, and the properties it must keep.
//
// Byte 0 gives the number k of chunk sizes (its low four bits); the next k
// bytes are the sizes (each byte modulo 64, plus 1), used in turn; the
// rest is the byte stream, fed to the tracker in chunks of those sizes (one
// chunk when k is 0), as reads would bring it. After every chunk the
// tracker's answer, its "more" flag and the chain state must be those of a
// reference that follows the framing byte by byte; feeding stops at the
// first 68.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DssTrackerCheck {
    int chunks = 0;        // chunks fed
    bool rejected = false;  // the stream ended in a 68
    bool endedMore = false; // the last chunk left the chain asking for more
    std::string failure;    // empty when every property held
};

DssTrackerCheck checkDssTrackerInput(const std::uint8_t* data, std::size_t size);
