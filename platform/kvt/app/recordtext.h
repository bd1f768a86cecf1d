// Names and texts of the administration records: the rule of directory
// names, the texts of fixed record fields and the fields of the entries
// the scans hand out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvt::app {

inline constexpr size_t kNameWidth = 8;

// The name upper-cased when it is 1 to 8 letters, digits, '@', '#', '$' or
// '_' not beginning with a digit; nullopt otherwise (also for null).
std::optional<std::string> directoryName(const char* text);

// A caller's text of at most `limit` bytes (null: empty); nullopt when longer.
std::optional<std::string> boundedText(const char* text, size_t limit);

// The text of a record field of `width` bytes, the value then zero bytes:
// nullopt when no zero byte ends it within the field.
std::optional<std::string> fieldText(const char* field, size_t width);

// Writes the text into a field of `width` bytes, blank-padded (not
// terminated) or zero-padded; a text that does not fit is cut.
void putPadded(char* field, size_t width, std::string_view text);
void putTerminated(char* field, size_t width, std::string_view text);

// The text of a blank-padded field without its trailing blanks.
std::string paddedText(const char* field, size_t width);

}  // namespace kvt::app
