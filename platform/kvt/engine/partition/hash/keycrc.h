// zlib's CRC-32 (the reflected polynomial 0xEDB88320, all ones in and
// out) of a partitioning key's bytes. Keys are short, where zlib's crc32
// goes a byte at a time: here eight bytes are looked up at once in eight
// tables (the sum of their parts is the CRC of the eight), the rest a byte
// at a time; long keys go to zlib.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>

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
    for (; length >= 8; bytes += 8, length -= 8) {
        uint32_t low, high;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + 4, 4);
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) low = __builtin_bswap32(low), high = __builtin_bswap32(high);
        low ^= c;
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
            t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; length; ++bytes, --length) c = (c >> 8) ^ t[0][(c ^ *bytes) & 0xFF];
    return c ^ 0xFFFFFFFFu;
}

}  // namespace parthash
