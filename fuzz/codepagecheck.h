// One input for the code-page conversion, and the properties it must keep.
//
// Byte 0 and byte 1 pick the source and target code page (modulo the rows of
// ccsid.def and one code page without a row), bytes 2-3 the room
// (little-endian), byte 4 the call's flags (1 a null target, 2 more of the
// value follows, 4 the source stands in double-byte mode, 8 the target
// does); the rest is the source text. The converter must answer one of its
// codes, refuse a null target with room and nothing else, never write past
// its room nor move the source pointer, and account for what it wrote and
// left. A call with room 0 tells the size: a room that then takes the
// whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CodePageCheck {
    int result = 0;       // sqlocpcv's answer (of the size query, for room 0)
    std::string failure;  // empty when every property held
};

CodePageCheck checkCodePageInput(const std::uint8_t* data, std::size_t size);
