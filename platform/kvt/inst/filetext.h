// Whole small files as text for the instance's readers, through the
// layer's file calls (paths with '/' or '\').
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvt::inst {

// Reads the file whole: SQLO_NOT_FOUND when it is missing, SQLO_CALL_FAILED
// when it holds more than `limit` bytes (never read in part),
// SQLO_ACCESS_DENIED for a link or anything but a regular file (a FIFO
// never blocks the reader).
int32_t readWholeFile(const std::string& path, size_t limit, std::string& content);

// Whether the bytes are UTF-8: whole characters in their shortest form, no
// surrogate, nothing beyond U+10FFFF.
bool isUtf8(std::string_view text);

// Whether a text may go into a line-based file as it stands: no CR, LF or NUL.
bool isLineSafe(std::string_view text);

}  // namespace kvt::inst
