// One input for the reader of bind files and lists, and the properties it
// must keep.
//
// The input's first byte chooses the reader (even a bind file, odd a bind
// list); the rest is the file's text, handed over in a buffer of exactly
// its size, so that a read past its end is a sanitizer's report. A file
// that is taken keeps the format's bounds (a package name of 1 to 8 and a
// token of 8 characters, sections numbered once from 0 to 32767 within the
// section count, texts within their length, a dynamic section without
// text, no NUL) and reads back as the same file when written out again; a
// list that is taken has entries without a folder part; a refusal names
// a line of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct BindFileCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

BindFileCheck checkBindFileInput(const std::uint8_t* data, std::size_t size);
