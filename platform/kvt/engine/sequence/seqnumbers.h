// The numbers of sequences: 128-bit integers as DECIMAL(31,0) packed bytes
// and as signed digits (the catalog's texts), and the range of values an
// identity column's type holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvt::sequence {

using Number = __int128;

// 16 bytes: 31 digits, the sign in the last low nibble (0xC plus, 0xD minus).
void toPacked(Number n, uint8_t* packed);
// n into `packed`, which holds n - 1: a positive n by adding one to the
// digits in place (a cache's next value after each value handed out),
// another anew.
void toPackedAfter(Number n, uint8_t* packed);
// False for a nibble that is no digit or sign.
bool fromPacked(const uint8_t* packed, Number& n);
std::string toText(Number n);
// An optional sign and 1 to 31 digits.
std::optional<Number> fromText(const std::string& text);

struct Limits {
    Number min = 0, max = 0;
};
// The values of SMALLINT, INTEGER, BIGINT, DECIMAL(p,0); false for another type.
bool limitsOf(uint16_t type, int64_t precision, Limits& limits);

}  // namespace kvt::sequence
