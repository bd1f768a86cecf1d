// UTF-8 <-> UTF-16 conversion used for every 8-bit form of the system's text.
//
// The 8-bit form is always UTF-8, whatever the process locale. Invalid input
// (bad UTF-8 sequences, overlong forms, unpaired surrogates) becomes U+FFFD.
// The bounded forms never write past the caller's buffer and cut only on a
// character boundary, so the output is always valid UTF-8 or UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rw {

std::u16string utf8ToUtf16(std::string_view in);
std::string utf16ToUtf8(std::u16string_view in);

// Writes at most capacity - 1 bytes of UTF-8 and a terminating zero; returns
// the number of bytes written without the terminator. capacity 0 writes nothing.
std::size_t utf16ToUtf8(std::u16string_view in, char* out, std::size_t capacity);

// Number of UTF-8 bytes utf16ToUtf8 produces for the text.
std::size_t utf8Length(std::u16string_view in);

// The longest leading part of the text whose UTF-8 form takes at most bytes
// bytes: a text cut to a column's width in bytes, on a character boundary.
std::u16string_view prefixWithinUtf8Bytes(std::u16string_view in, std::size_t bytes);

}  // namespace rw
