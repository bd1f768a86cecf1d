// One input for the payload-list readers, and the properties it must keep.
//
// Byte 0 picks the list kind (modulo kPayloadListKinds; the last kind is the
// result set, whose row count is the next 4 bytes, little-endian); the rest is
// the received buffer, read from its start. A refused read must leave the list
// empty and the position where it was. An accepted read must end inside the
// buffer, and the list read must size exactly as it is written, read back
// from what was written, and write the same bytes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kPayloadListKinds = 16;

struct PayloadListCheck {
    int kind = -1;          // -1: the input is too short to name one
    bool accepted = false;  // the reader took the buffer
    std::string failure;    // empty when every property held
};

PayloadListCheck checkPayloadListInput(const std::uint8_t* data, std::size_t size);
