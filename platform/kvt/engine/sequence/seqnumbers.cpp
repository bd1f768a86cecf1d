#include "seqnumbers.h"

#include <cstring>

#include "kvtnumbers.h"

namespace kvt::sequence {

namespace {

constexpr int kDigits = 31;

Number powerOfTen(int n) {
    Number p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

}  // namespace

void toPacked(Number n, uint8_t* packed) {
    const bool negative = n < 0;
    unsigned __int128 m = negative ? (unsigned __int128)(-(n + 1)) + 1 : (unsigned __int128)n;
    std::memset(packed, 0, 16);
    packed[15] = negative ? 0x0D : 0x0C;
    // Digit i counts from the last (the ones) leftward: nibble 30 - i of the 31.
    // The digits of a magnitude below 2^64 (every value a cache hands out
    // but the widest DECIMAL's) come by 64-bit division, which the compiler
    // turns into a multiplication; the 128-bit one is a library call.
    int i = 0;
    for (; i < kDigits && m > UINT64_MAX; ++i, m /= 10) {
        const int nibble = kDigits - 1 - i;  // 0 is the first digit's high nibble
        const uint8_t d = uint8_t(m % 10);
        if (nibble % 2 == 0) packed[nibble / 2] = uint8_t(packed[nibble / 2] | d << 4);
        else packed[nibble / 2] = uint8_t(packed[nibble / 2] | d);
    }
    for (uint64_t small = uint64_t(m); i < kDigits && small; ++i, small /= 10) {
        const int nibble = kDigits - 1 - i;
        const uint8_t d = uint8_t(small % 10);
        if (nibble % 2 == 0) packed[nibble / 2] = uint8_t(packed[nibble / 2] | d << 4);
        else packed[nibble / 2] = uint8_t(packed[nibble / 2] | d);
    }
}

void toPackedAfter(Number n, uint8_t* packed) {
    // n - 1 >= 0 stands in `packed`: the ones digit goes up, a 9 carries
    // leftward; 0x0C, the sign, stays.
    if (n > 0 && (packed[15] & 0x0F) == 0x0C) {
        for (int nibble = kDigits - 1; nibble >= 0; --nibble) {
            uint8_t& b = packed[nibble / 2];
            const bool high = nibble % 2 == 0;
            const uint8_t d = high ? b >> 4 : b & 0x0F;
            if (d > 9) break;  // no digit: written anew below
            if (d < 9) {
                b = high ? uint8_t((b & 0x0F) | (d + 1) << 4) : uint8_t((b & 0xF0) | (d + 1));
                return;
            }
            b = high ? uint8_t(b & 0x0F) : uint8_t(b & 0xF0);
        }
    }
    toPacked(n, packed);
}

bool fromPacked(const uint8_t* packed, Number& n) {
    n = 0;
    for (int nibble = 0; nibble < kDigits; ++nibble) {
        const uint8_t b = packed[nibble / 2];
        const uint8_t d = nibble % 2 == 0 ? b >> 4 : b & 0x0F;
        if (d > 9) return false;
        n = n * 10 + d;
    }
    const uint8_t sign = packed[15] & 0x0F;
    if (sign < 0x0A) return false;
    if (sign == 0x0B || sign == 0x0D) n = -n;
    return true;
}

std::string toText(Number n) {
    if (n == 0) return "0";
    const bool negative = n < 0;
    std::string digits;
    for (Number m = negative ? -n : n; m; m /= 10) digits.insert(digits.begin(), char('0' + int(m % 10)));
    return negative ? "-" + digits : digits;
}

std::optional<Number> fromText(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == text.size() || text.size() - at > size_t(kDigits)) return std::nullopt;
    Number n = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return std::nullopt;
        n = n * 10 + (text[at] - '0');
    }
    return negative ? -n : n;
}

bool limitsOf(uint16_t type, int64_t precision, Limits& limits) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: limits = {-32768, 32767}; return true;
    case SQLV_TYPE_INTEGER: limits = {-Number(2147483648LL), 2147483647}; return true;
    case SQLV_TYPE_BIGINT: limits = {Number(INT64_MIN), Number(INT64_MAX)}; return true;
    case SQLV_TYPE_DECIMAL:
        if (precision < 1 || precision > kDigits) return false;
        limits.max = powerOfTen(int(precision)) - 1;
        limits.min = -limits.max;
        return true;
    }
    return false;
}

}  // namespace kvt::sequence
