// The parts of a number's text, read by one grammar for the integer,
// floating-point and decimal conversions: an optional sign, digits with at
// most one '.', at least one digit, then an optional exponent ('E' or 'e',
// an optional sign, digits).
#pragma once

#include <optional>
#include <string_view>

namespace kvt::values {

struct NumberText {
    bool negative = false;
    std::string_view whole;     // the digits before the point
    std::string_view fraction;  // the digits after it
    bool hasPoint = false;
    bool hasExponent = false;
    long exponent = 0;  // held at +-kExponentBound: beyond it every value overflows or vanishes
};

inline constexpr long kExponentBound = 100000;

// The parts of `text` (trimmed already); none when it is not of the form.
std::optional<NumberText> readNumber(std::string_view text);

}  // namespace kvt::values
