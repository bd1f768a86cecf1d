/*
 * Splits a number's text by taking sign, digits, point and exponent off the front of one view in
 * turn, so that anything left over at the end makes the text invalid. The digit parts of the
 * result are views into the caller's text and must not outlive it. The exponent is the one part
 * turned into a value.
 */
#include "numbertext.h"

#include <algorithm>

#include "fieldtext.h"

namespace kvt::values {
namespace {

// The run of digits at the start of `text`, taken off it.
std::string_view takeDigits(std::string_view& text) {
    size_t n = 0;
    while (n < text.size() && isDigit(text[n])) ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

// A sign at the start of `text`, taken off it: true for '-'.
bool takeSign(std::string_view& text) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
    const bool negative = text[0] == '-';
    text.remove_prefix(1);
    return negative;
}

}  // namespace

std::optional<NumberText> readNumber(std::string_view text) {
    NumberText n;
    n.negative = takeSign(text);
    n.whole = takeDigits(text);
    if (!text.empty() && text[0] == '.') {
        n.hasPoint = true;
        text.remove_prefix(1);
        n.fraction = takeDigits(text);
    }
    if (n.whole.empty() && n.fraction.empty()) return std::nullopt;
    if (!text.empty() && (text[0] == 'E' || text[0] == 'e')) {
        text.remove_prefix(1);
        n.hasExponent = true;
        const bool negative = takeSign(text);
        const std::string_view digits = takeDigits(text);
        if (digits.empty()) return std::nullopt;
        // Held at the bound in each step, so that no run of digits overflows the long: 99999 and
        // one more digit give 100000.
        for (char c : digits) n.exponent = std::min(n.exponent * 10 + (c - '0'), kExponentBound);
        if (negative) n.exponent = -n.exponent;
    }
    if (!text.empty()) return std::nullopt;
    return n;
}

}  // namespace kvt::values
