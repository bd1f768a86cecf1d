// The heads of IXF records read as words: eight bytes at once, and
// decimal digits tested and summed at once.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace ixf {

// Eight bytes from `p`, the first lowest.
inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// The value of the decimal digits in the low `width` bytes of `w` (the
// first digit lowest, width 1 to 8), or -1 when one of them is no digit.
// All digits are tested and summed at once.
inline int32_t digitsIn(uint64_t w, size_t width) {
    const uint64_t keep = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
    const uint64_t threes = 0x3030303030303030ull & keep, highs = 0xF0F0F0F0F0F0F0F0ull & keep;
    w &= keep;
    // Every high nibble 3, and no low nibble above 9: with all high nibbles
    // 3, adding 6 to each byte carries into the next nibble only past 9.
    if ((w & highs) != threes || ((w + (0x0606060606060606ull & keep)) & highs) != threes) return -1;
    // Left-aligned digits, then pairs, fours and eights added up in place.
    uint64_t d = (w - threes) << (8 * (8 - width));
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
    d = (d * 10000 + (d >> 32)) & 0x00000000FFFFFFFFull;
    return int32_t(d);
}

}  // namespace ixf
