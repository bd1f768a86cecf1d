#include "packeddecimal.h"

#include <array>
#include <cstddef>

#include "kvtnumbers.h"

namespace kvt::values {
namespace {

constexpr std::array<Magnitude, kMaxMagnitudeDigits + 1> kPowers = [] {
    std::array<Magnitude, kMaxMagnitudeDigits + 1> powers{};
    Magnitude p = 1;
    for (auto& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

}  // namespace

Magnitude powerOfTen(int n) { return kPowers[static_cast<std::size_t>(n)]; }

namespace {

// The digits of the packed bytes read into a magnitude of type M (one of 64
// bits takes up to 19 digits).
template <class M>
int unpackDigits(const uint8_t* bytes, int count, int scale, Exact& value) {
    M magnitude = 0;
    // Every nibble but the last is a digit (with an even precision the first
    // one pads); the last is the sign.
    for (int i = 0; i < count; ++i) {
        const int high = bytes[i] >> 4, low = bytes[i] & 0x0F;
        if (high > 9) return SQLR_NOT_A_NUMBER;
        magnitude = magnitude * 10 + static_cast<M>(high);
        if (i + 1 == count) {
            if (!isSignNibble(low)) return SQLR_NOT_A_NUMBER;
            value = Exact{magnitude, isMinusNibble(low), scale};
            return 0;
        }
        if (low > 9) return SQLR_NOT_A_NUMBER;
        magnitude = magnitude * 10 + static_cast<M>(low);
    }
    return SQLR_NOT_A_NUMBER;  // not reached: count is at least 1
}

}  // namespace

int readPacked(const uint8_t* bytes, int precision, int scale, Exact& value) {
    const int count = packedBytes(precision);
    // An even precision leaves the first nibble over: it must be 0, or the
    // bytes hold more digits than the precision.
    if (precision % 2 == 0 && (bytes[0] >> 4) != 0) return SQLR_NOT_A_NUMBER;
    // 2 * count - 1 digit nibbles: up to 19 fit 64 bits.
    if (2 * count - 1 <= 19) return unpackDigits<uint64_t>(bytes, count, scale, value);
    return unpackDigits<Magnitude>(bytes, count, scale, value);
}

namespace {

// The digits of `rest` into the packed bytes, from the last byte backwards:
// its high nibble is the last digit, its low nibble the sign; each earlier
// byte holds two digits. A magnitude within 64 bits divides in 64 bits.
template <class M>
void packDigits(M rest, bool negative, int count, uint8_t* bytes) {
    bytes[count - 1] = static_cast<uint8_t>(static_cast<int>(rest % 10) << 4 | (negative ? 0xD : 0xC));
    rest /= 10;
    for (int i = count - 2; i >= 0; --i) {
        const int low = static_cast<int>(rest % 10);
        rest /= 10;
        const int high = static_cast<int>(rest % 10);
        rest /= 10;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
}

template <class M>
int writeDigits(M magnitude, char* digits) {
    char reversed[40];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    return n;
}

constexpr Magnitude kWord = ~uint64_t{0};

}  // namespace

void writePacked(const Exact& value, int precision, uint8_t* bytes) {
    const int count = packedBytes(precision);
    if (value.magnitude <= kWord) return packDigits(static_cast<uint64_t>(value.magnitude), value.negative, count, bytes);
    packDigits(value.magnitude, value.negative, count, bytes);
}

bool rescale(Exact& value, int precision, int scale) {
    if (scale > value.scale) {
        // The new places need room: the digits before the point must still fit.
        const int places = scale - value.scale;
        if (value.magnitude >= powerOfTen(precision - places)) return false;
        value.magnitude *= powerOfTen(places);
    } else if (scale < value.scale) {
        // A value with more places than any power holds is below every unit kept.
        const int places = value.scale - scale;
        const bool nonZero = value.magnitude != 0;
        value.magnitude = places < static_cast<int>(kPowers.size()) ? value.magnitude / powerOfTen(places) : 0;
        // A value cut down to zero is zero, not minus zero.
        if (nonZero && value.magnitude == 0) value.negative = false;
    }
    value.scale = scale;
    return value.magnitude < powerOfTen(precision);
}

int digitsOf(Magnitude magnitude, char* digits) {
    if (magnitude <= kWord) return writeDigits(static_cast<uint64_t>(magnitude), digits);
    return writeDigits(magnitude, digits);
}

}  // namespace kvt::values
