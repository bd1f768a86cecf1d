// zlib's CRC-32 (the reflected polynomial 0xEDB88320, all ones in and
// out) of a partitioning key's bytes. Keys are short, where zlib's crc32
// goes a byte at a time: here eight bytes are looked up at once in eight
// tables (the sum of their parts is the CRC of the eight), the rest in one
// such step; long keys go to zlib.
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

// The CRC register after K bytes (1 to 8) in one step: each byte, the
// register's byte it meets added in, looked up in the table of the zero
// bytes that follow it; what is left of the register shifted on.
template <uint32_t K>
inline uint32_t crcStep(uint32_t c, const uint8_t* bytes) {
    uint32_t r = K < 4 ? uint32_t(uint64_t(c) >> (8 * K)) : 0;
    for (uint32_t i = 0; i < K; ++i) {
        const uint32_t meets = i < 4 ? (c >> (8 * i)) & 0xFF : 0;
        r ^= kCrcTables[K - 1 - i][meets ^ bytes[i]];
    }
    return r;
}

inline uint32_t keyCrc32(const uint8_t* bytes, uint32_t length) {
    constexpr uint32_t kLong = 64;  // from here on zlib's braided loop is the faster
    if (length >= kLong) return uint32_t(crc32(0L, bytes, length));
    // Byte loads: the key was just written a few bytes at a time, and a
    // wider load across those stores would wait for them.
    uint32_t c = 0xFFFFFFFFu;
    for (; length >= 8; bytes += 8, length -= 8) c = crcStep<8>(c, bytes);
    switch (length) {
    case 1: c = crcStep<1>(c, bytes); break;
    case 2: c = crcStep<2>(c, bytes); break;
    case 3: c = crcStep<3>(c, bytes); break;
    case 4: c = crcStep<4>(c, bytes); break;
    case 5: c = crcStep<5>(c, bytes); break;
    case 6: c = crcStep<6>(c, bytes); break;
    case 7: c = crcStep<7>(c, bytes); break;
    default: break;
    }
    return c ^ 0xFFFFFFFFu;
}

}  // namespace parthash
