// One input for the frame reader of the transport between nodes
// (partwire.h), and the properties it must keep.
//
// Byte 0: bit 0 picks the side (0 the node's, 1 the requester's). The rest
// is a stream of frames as they leave a socket: {u32 announced length, u32
// kind, body}, little-endian; a frame whose body would pass the input's end
// is a truncated packet, which the socket layer refuses before the reader
// sees it (the stream then ends, as its connection does). Kinds are taken
// modulo 12 so that every kind and a few unknown ones come up. Before each
// frame one byte says how many of the bytes held the reader should hand
// out first (0 to 255, or all with 255), so that receives split the data
// anywhere.
//
// Properties: a body longer than a frame is refused before anything is
// copied; once a frame is refused every later one is; the bytes handed out
// are, in order, the bodies of the DATA and CONV frames accepted; the bytes
// held never pass two frames; a HELLO or REQUEST accepted writes back to
// its body; a REPLY is accepted once at most and before any data on the
// requester's side; nothing but HELLO comes first on the node's side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PartFramesCheck {
    bool accepted = false;  // the whole stream was read without a refusal
    std::string failure;    // empty when every property held
};

PartFramesCheck checkPartFramesInput(const std::uint8_t* data, std::size_t size);
