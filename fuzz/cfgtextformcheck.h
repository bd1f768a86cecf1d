// One input for the text forms' readers, and the properties they must
// keep. The first byte chooses the reader: a class's toObject (below
// kTextFormClasses) or, after them, a list task's cfgToObjectList; the
// rest is the text, read up to its end (it may hold NUL bytes). The reader
// stops within the text; a refused text leaves the record as it was; an
// accepted record or list writes a text that reads back whole to the same
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TextFormCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

TextFormCheck checkTextFormInput(const std::uint8_t* data, std::size_t size);
