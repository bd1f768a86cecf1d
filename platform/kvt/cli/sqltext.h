// The texts that the calls take: a pointer and a length, SQL_NTS (-3) for
// a terminated text.
#pragma once

#include <sql.h>

#include <cstring>
#include <string_view>

namespace kvt::cli {

// The text; empty for a null pointer or a negative length other than SQL_NTS.
inline std::string_view sqlText(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    const char* chars = reinterpret_cast<const char*>(text);
    if (length == SQL_NTS) return chars;
    return length < 0 ? std::string_view() : std::string_view(chars, static_cast<size_t>(length));
}

}  // namespace kvt::cli
