// zlib's CRC-32 (the reflected polynomial 0xEDB88320, all ones in and
// out) of a partitioning key's bytes. Keys are short, where zlib's crc32
// goes a byte at a time: here eight bytes are looked up at once in eight
// tables (the sum of their parts is the CRC of the eight), the rest a byte
// at a time; long keys go to zlib.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>

namespace parthash {

// kCrcTables[k][b]: the CRC of byte b followed by k zero bytes.
inline constexpr auto kCrcTables = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int i = 0; i < 8; ++i) c = (c >> 1) ^ (c & 1 ? 0xEDB88320u : 0);
        t[0][b] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}();

inline uint32_t keyCrc32(const uint8_t* bytes, uint32_t length) {
    constexpr uint32_t kLong = 64;  // from here on zlib's braided loop is the faster
    if (length >= kLong) return uint32_t(crc32(0L, bytes, length));
    const auto& t = kCrcTables;
    uint32_t c = 0xFFFFFFFFu;
    // Byte loads: the key was just written a few bytes at a time, and a
    // wider load across those stores would wait for them.
    for (; length >= 8; bytes += 8, length -= 8)
        c = t[7][(c ^ bytes[0]) & 0xFF] ^ t[6][((c >> 8) ^ bytes[1]) & 0xFF] ^ t[5][((c >> 16) ^ bytes[2]) & 0xFF] ^
            t[4][(c >> 24) ^ bytes[3]] ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
    for (; length; ++bytes, --length) c = (c >> 8) ^ t[0][(c ^ *bytes) & 0xFF];
    return c ^ 0xFFFFFFFFu;
}

}  // namespace parthash
