// Bitmaps of allocation pages, a bit per unit (LOB block, long-field
// sector), lowest bit of byte 0 first.
#pragma once

#include <cstdint>

namespace kvt::lob {

inline bool bitAt(const uint8_t* map, uint32_t i) { return (map[i >> 3] >> (i & 7)) & 1; }
inline void setBits(uint8_t* map, uint32_t first, uint32_t count, bool on) {
    for (uint32_t i = first; i < first + count; ++i) {
        if (on) map[i >> 3] = uint8_t(map[i >> 3] | 1u << (i & 7));
        else map[i >> 3] = uint8_t(map[i >> 3] & ~(1u << (i & 7)));
    }
}
inline uint32_t countBits(const uint8_t* map, uint32_t bits) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < bits / 8; ++i) n += uint32_t(__builtin_popcount(map[i]));
    return n;
}
// The first run of `count` bits clear in both maps within [0, limit); false when none.
inline bool findClearRun(const uint8_t* used, const uint8_t* freed, uint32_t limit, uint32_t count, uint32_t& at) {
    uint32_t run = 0;
    for (uint32_t i = 0; i < limit; ++i) {
        if ((i & 7) == 0 && i + 8 <= limit && (used[i >> 3] | freed[i >> 3]) == 0xFF) {
            run = 0;
            i += 7;
            continue;
        }
        if (bitAt(used, i) || bitAt(freed, i)) {
            run = 0;
            continue;
        }
        if (++run == count) {
            at = i + 1 - count;
            return true;
        }
    }
    return false;
}
// Blocks freed by a unit that has ended become free.
inline void mergeFreed(uint8_t* used, uint8_t* freed, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) {
        used[i] = uint8_t(used[i] & ~freed[i]);
        freed[i] = 0;
    }
}

}  // namespace kvt::lob
