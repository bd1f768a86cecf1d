// One input for the command line's lexer, and the properties it must keep.
//
// Byte 0 picks the mode (bit 0: name mode) and the class table (bit 1: the
// built-in one with code page 850, else the UTF-8 map); the rest, up to a
// zero byte, is the statement text. Every call of the token callback answers
// 0, 5, 8, 10 or 11; a token's code is a keyword or one of the mode's own
// codes, its length within its limit, its text closed with a zero, a word's
// text the bytes it was read from; the text position stays inside the text
// and its zero; the end comes within one call per byte, and a call after it
// answers 8 without moving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ClpLexCheck {
    int tokens = 0;       // tokens read (blank runs of name mode included)
    int result = 0;       // the last call's result (8 after a clean end)
    std::string failure;  // empty when every property held
};

ClpLexCheck checkClpLexInput(const std::uint8_t* data, std::size_t size);
