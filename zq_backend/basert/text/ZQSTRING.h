// ZQSTRING: the system's text type. 16-bit units (UTF-16, as the wire format,
// ODBC's wide type and JNI count), with UTF-8 as its 8-bit form whatever the
// process locale. Equality is exact: same length, same units, case counts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "RWCString.h"
#include "RWWString.h"

class ZQSTRING : public RWWString {
public:
    using RWWString::RWWString;
    ZQSTRING() = default;
    ZQSTRING(const RWWString& s) : RWWString(s) {}                 // NOLINT: implicit by design
    ZQSTRING(const std::u16string& s) : RWWString(s) {}            // NOLINT: implicit by design
    ZQSTRING(std::u16string&& s) : RWWString(std::move(s)) {}      // NOLINT: implicit by design
    // 8-bit literals and texts (method names, SQL, trace names) are UTF-8.
    ZQSTRING(const char* utf8) : RWWString(std::string_view(utf8 ? utf8 : ""), multiByte) {}  // NOLINT
    ZQSTRING(const std::string& utf8) : RWWString(std::string_view(utf8), multiByte) {}       // NOLINT

    // The text as 8-bit (UTF-8) text.
    RWCString toAscii() const { return toMultiByte(); }
    // Replaces the text by the conversion of 8-bit (UTF-8) text; null empties it.
    void fromAscii(const char* utf8);
    // Replaces the text by the decimal form of n (minus sign, no padding).
    void fromLong(long n);

    // The decimal form of n as a new text.
    static ZQSTRING number(long n);
};

template <>
struct std::hash<ZQSTRING> {
    std::size_t operator()(const ZQSTRING& s) const noexcept {
        return std::hash<std::u16string_view>{}(s);
    }
};

// Concatenation with 8-bit (UTF-8) literals, as the system's messages are built.
inline ZQSTRING operator+(const ZQSTRING& a, const char* b) {
    ZQSTRING r(a);
    r += ZQSTRING(b);
    return r;
}
inline ZQSTRING operator+(const char* a, const ZQSTRING& b) {
    ZQSTRING r(a);
    r += b;
    return r;
}
