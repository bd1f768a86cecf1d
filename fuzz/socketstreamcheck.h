// The rules that socket streams must keep for arbitrary bytes.
//
// checkChunkCarryInput: byte 0 and 1 pick the room of every fill (1 to
// 4096, and byte 1 varies it per call); the rest is a stream of chunks (an
// 8-byte header: tag, length; then the data) in a memory file read through
// the media controller's local device. Every fill must deliver bytes of one
// chunk only, all delivered bytes together must be the chunks' data in
// order (a chunk cut by the end of the stream: the bytes that came), and
// nothing may be written in front of the room the carry may use or behind
// the buffer's end.
//
// checkSocketReadInput: the buffer-tag input (see buffertagcheck.h) sent
// over socketpairs to a receiving sqluSocket read by FormattedDataBuffer:
// the answer and the bytes delivered per sender must be those of the same
// media held in memory, and each medium's blocks those it gives read alone
// (in order; all of them when the read ended every medium).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SocketStreamCheck {
    int fills = 0;        // fills or reads that delivered bytes
    int result = 0;       // the last answer
    std::string failure;  // empty when every rule held
};

SocketStreamCheck checkChunkCarryInput(const std::uint8_t* data, std::size_t size);
SocketStreamCheck checkSocketReadInput(const std::uint8_t* data, std::size_t size);
