// One input for the value encodings of the tag language, and the properties
// they must keep.
//
// Byte 0 picks how the rest becomes a text: even, as UTF-8 (what a tag file
// holds); odd, as UTF-16 units, little-endian (any unit, lone surrogates
// included). The encoded text holds no line feed; as a parameter's value it
// parses back to itself (but for leading blanks, which the grammar drops),
// and the parameter after it stays whole; decoded it
// is the text again, or, where the text itself holds ":NL. " or ":TAB. ",
// the text with those decoded (the language cannot write them literally).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TagEscapeCheck {
    bool holdsEscapes = false;  // the text held ":NL. " or ":TAB. " itself
    std::string failure;        // empty when every property held
};

TagEscapeCheck checkTagEscapeInput(const std::uint8_t* data, std::size_t size);
