// Whole small files as text for the instance's readers, through the
// layer's file calls (paths with '/' or '\').
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvt::inst {

// Reads the file whole: SQLO_NOT_FOUND when it is missing, SQLO_CALL_FAILED
// when it holds more than `limit` bytes (never read in part).
int32_t readWholeFile(const std::string& path, size_t limit, std::string& content);

// Whether a text may go into a line-based file as it stands: no CR, LF or NUL.
bool isLineSafe(std::string_view text);

}  // namespace kvt::inst
