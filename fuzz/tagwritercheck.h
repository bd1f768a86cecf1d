// One input for the export's tag file writer, and the properties it must
// keep.
//
// The input is a list of parameters, each a form byte (the five value forms
// of the import) and a value: a text of up to 65535 bytes of UTF-8 for the
// text forms, eight bytes for a number, one for a flag. The writer writes
// them as the parameter lines of an object instance, then as the key lists
// of a relation record, then the whole input as a side file; the import's
// reader gives every tag set back, and the decoders every value: the same
// lists, but for two losses of the language itself (a value's leading
// blanks, which the grammar drops, and a text that holds ":NL. " or
// ":TAB. ", which reads back as a line feed or a tab in the long-text
// form). The writer refuses only what the grammar cannot carry (a
// parenthesis or a line feed in the raw form, a line feed in the text
// form), with 13106, and then writes no part of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TagWriterCheck {
    int written = 0;      // parameter lines written
    int refused = 0;      // values refused with 13106
    std::string failure;  // empty when every property held
};

// Writes the tag file and its side file in folder, which it leaves empty.
TagWriterCheck checkTagWriterInput(const std::uint8_t* data, std::size_t size, const std::string& folder);
