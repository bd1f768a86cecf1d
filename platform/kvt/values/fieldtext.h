// The text of a field as the value conversions read it: `length` bytes, no
// terminator needed, blanks around it not counted.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvt::values {

inline std::string_view trimmedField(const char* text, uint32_t length) {
    std::string_view field = text ? std::string_view(text, length) : std::string_view();
    const size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace kvt::values
