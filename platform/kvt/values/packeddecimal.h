// Packed decimals read into and written from one exact form: a magnitude of
// at most 31 digits (which needs 103 bits, so an unsigned 128-bit integer)
// with its sign and scale. Every conversion of exact numbers goes through it.
#pragma once

#include <cstdint>

namespace kvt::values {

using Magnitude = unsigned __int128;

inline constexpr int kMaxPrecision = 31;
// The most decimal digits a magnitude holds (10^38 is below 2^128).
inline constexpr int kMaxMagnitudeDigits = 38;

struct Exact {
    Magnitude magnitude = 0;
    bool negative = false;  // kept for zero too: -0 stays -0 between decimals
    int scale = 0;
};

// The precision and scale of a DECIMAL's length word.
inline int precisionOf(int16_t length) { return static_cast<uint16_t>(length) & 0xFF; }
inline int scaleOf(int16_t length) { return static_cast<uint16_t>(length) >> 8; }
inline int16_t decimalLength(int precision, int scale) { return static_cast<int16_t>(scale << 8 | precision); }
inline bool isDecimalShape(int precision, int scale) {
    return precision >= 1 && precision <= kMaxPrecision && scale >= 0 && scale <= precision;
}
inline int packedBytes(int precision) { return (precision + 2) / 2; }

// 10 to the power n, n from 0 to 38.
Magnitude powerOfTen(int n);

// Sign nibbles: 0xB and 0xD are minus, 0xA, 0xC, 0xE and 0xF plus; a digit
// there is no sign.
inline bool isSignNibble(int nibble) { return nibble >= 0xA; }
inline bool isMinusNibble(int nibble) { return nibble == 0xB || nibble == 0xD; }

// The value of (precision + 2) / 2 packed bytes (the shape is valid): 0, or
// SQLR_NOT_A_NUMBER for a digit nibble above 9 or a sign nibble that is a
// digit.
int readPacked(const uint8_t* bytes, int precision, int scale, Exact& value);

// Writes `value` (whose magnitude has at most `precision` digits) as
// (precision + 2) / 2 packed bytes with the sign 0xC or 0xD.
void writePacked(const Exact& value, int precision, uint8_t* bytes);

// `value` at `scale`: digits beyond it cut off toward zero. Answers false
// when the result has more than `precision` digits.
bool rescale(Exact& value, int precision, int scale);

// The decimal digits of a magnitude, most significant first, without
// leading zeros ("0" for zero), into `digits` (room for 40); their count.
int digitsOf(Magnitude magnitude, char* digits);

}  // namespace kvt::values
