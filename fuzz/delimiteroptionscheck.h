// One input for the delimiter options of delimited files, and the rule a
// non-negative answer must keep.
//
// Byte 0 picks the code-page class (0 to 8), byte 1 the code pages, the
// rest is the modifier text. A result of 0 or a warning leaves delimiters
// that pass the checks themselves: the column delimiter, the character
// delimiter and the decimal point distinct (the first two equal only under
// NOCHARDEL), none of them NUL, a line end or a blank, the character
// delimiter not the class's period, and neither delimiter in the date
// format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DelimiterOptionsCheck {
    bool accepted = false;
    std::string failure;  // empty when the rule held
};

DelimiterOptionsCheck checkDelimiterOptionsInput(const std::uint8_t* data, std::size_t size);
