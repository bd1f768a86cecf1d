#include "crc32c.h"

#include <array>
#include <cstring>

namespace kvt::storage {

namespace {

constexpr uint32_t kPolynomial = 0x82F63B78;  // reflected

// Eight tables: the bytes of a 64-bit word are folded in one step
// ("slicing by eight").
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? kPolynomial : 0);
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = makeTables();

uint32_t tableUpdate(uint32_t crc, const uint8_t* p, size_t n) {
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        word ^= crc;  // little-endian: the low bytes meet the CRC
        crc = kTables[7][word & 0xFF] ^ kTables[6][(word >> 8) & 0xFF] ^ kTables[5][(word >> 16) & 0xFF] ^
              kTables[4][(word >> 24) & 0xFF] ^ kTables[3][(word >> 32) & 0xFF] ^ kTables[2][(word >> 40) & 0xFF] ^
              kTables[1][(word >> 48) & 0xFF] ^ kTables[0][word >> 56];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#if defined(__x86_64__)
// The CRC of `bytes` zero bytes fed behind a register, as four tables of
// its bytes: the register's CRC is linear in it, so a block's CRC started
// from 0 and its predecessor's CRC shifted by the block's length give the
// CRC of the two together.
struct ZeroShift {
    size_t bytes;
    std::array<std::array<uint32_t, 256>, 4> t;

    uint32_t apply(uint32_t crc) const {
        return t[0][crc & 0xFF] ^ t[1][(crc >> 8) & 0xFF] ^ t[2][(crc >> 16) & 0xFF] ^ t[3][crc >> 24];
    }
};

ZeroShift makeShift(size_t bytes) {
    ZeroShift z{bytes, {}};
    // The shift of each of the register's 32 bits, then every byte value's
    // as the sum of its bits' shifts.
    uint32_t bit[32];
    for (int b = 0; b < 32; ++b) {
        uint32_t c = uint32_t(1) << b;
        for (size_t i = 0; i < bytes; ++i) c = (c >> 8) ^ kTables[0][c & 0xFF];
        bit[b] = c;
    }
    for (int k = 0; k < 4; ++k)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t r = 0;
            for (int b = 0; b < 8; ++b)
                if (v & (1u << b)) r ^= bit[8 * k + b];
            z.t[k][v] = r;
        }
    return z;
}

// The instruction's result takes three cycles and a new one starts every
// cycle, so three independent streams over three neighbouring blocks keep
// it busy; the block lengths, longest first, fit 32 KB and 4 KB pages with
// little left over for the single stream.
constexpr size_t kBlockBytes[] = {8192, 1344, 256};
constexpr size_t kLevels = sizeof kBlockBytes / sizeof kBlockBytes[0];

const std::array<ZeroShift, kLevels>& shifts() {
    static const std::array<ZeroShift, kLevels> levels = [] {
        std::array<ZeroShift, kLevels> l{};
        for (size_t i = 0; i < kLevels; ++i) l[i] = makeShift(kBlockBytes[i]);
        return l;
    }();
    return levels;
}

inline uint64_t load64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

__attribute__((target("sse4.2"))) uint32_t hardwareUpdate(uint32_t crc, const uint8_t* p, size_t n) {
    uint64_t c = crc;
    if (n >= 3 * kBlockBytes[kLevels - 1]) {
        for (const ZeroShift& level : shifts()) {
            const size_t k = level.bytes;
            while (n >= 3 * k) {
                uint64_t c1 = 0, c2 = 0;
                for (size_t i = 0; i < k; i += 8) {
                    c = __builtin_ia32_crc32di(c, load64(p + i));
                    c1 = __builtin_ia32_crc32di(c1, load64(p + k + i));
                    c2 = __builtin_ia32_crc32di(c2, load64(p + 2 * k + i));
                }
                c = level.apply(static_cast<uint32_t>(c)) ^ static_cast<uint32_t>(c1);
                c = level.apply(static_cast<uint32_t>(c)) ^ static_cast<uint32_t>(c2);
                p += 3 * k;
                n -= 3 * k;
            }
        }
    }
    while (n >= 8) {
        c = __builtin_ia32_crc32di(c, load64(p));
        p += 8;
        n -= 8;
    }
    auto c32 = static_cast<uint32_t>(c);
    while (n--) c32 = __builtin_ia32_crc32qi(c32, *p++);
    return c32;
}

// Asked once the library loads; the processor model is read first, as a
// static initialiser may run before the runtime has read it.
const bool kHardware = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2") != 0;
}();
#else
const bool kHardware = false;
#endif

}  // namespace

uint32_t crc32cTable(uint32_t crc, const void* data, size_t length) {
    return ~tableUpdate(~crc, static_cast<const uint8_t*>(data), length);
}

uint32_t crc32c(uint32_t crc, const void* data, size_t length) {
#if defined(__x86_64__)
    if (kHardware) return ~hardwareUpdate(~crc, static_cast<const uint8_t*>(data), length);
#endif
    return crc32cTable(crc, data, length);
}

bool crc32cInHardware() { return kHardware; }

}  // namespace kvt::storage
