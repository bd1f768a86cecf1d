// One input for the precompiler's reader of module sources, and the
// properties it must keep.
//
// The input is the source's text, handed over in a buffer of exactly its
// size, so that a read past its end is a sanitizer's report. A source that
// is taken keeps the format's bounds (a module name of 1 to 8 of A-Z 0-9 _,
// sections numbered once from 0 to 32767, host variables of known type codes
// within the lengths of their forms, at most 255 a list, a dynamic section
// without text); its token is 8 of A-Z 0-9; its bind file reads back through
// the bind's reader as the same package, token and sections; its header
// carries that token. A refusal names a line of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SqlModuleCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

SqlModuleCheck checkSqlModuleInput(const std::uint8_t* data, std::size_t size);
