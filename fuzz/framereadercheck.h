// One input for the transport's frame reader (the receiving side of
// ZQSocket over loopback), and the properties it must keep.
//
// Byte 0 sets the reader: its low 2 bits the queue's bound in bytes (none,
// 1 KiB, 6 KiB, 64 KiB), bit 2 a share of one open connection per peer
// address. The rest is a run of pieces: a byte naming the connection (low 3
// bits: eight connections, two from each of four peer addresses), a byte
// with the piece's length, then that many bytes (fewer at the end). The
// pieces are written to their connections in order, then every connection is
// closed. Each connection must give exactly one outcome, from its peer
// address: its frame when its bytes begin with a length from 1 to
// ZQSocket::kMaxPayload and hold that many bytes more (each 16-bit unit
// swapped to host order), else the failure that its bytes call for (6108
// with fewer than 4 bytes, 6005 for a length above the limit, 6109 naming
// the length otherwise). With a bound, a frame's room is given back as the
// check takes it, and nothing is held once every outcome is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FrameReaderCheck {
    int connections = 0;  // the connections the input opened
    int frames = 0;       // of them, those that gave a frame
    std::string failure;  // empty when every property held
};

FrameReaderCheck checkFrameReaderInput(const std::uint8_t* data, std::size_t size);
