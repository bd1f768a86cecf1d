// Wide string in place of the Rogue Wave wide string: 16-bit units over
// std::u16string, with the members the system calls by their Rogue Wave names.
// Its 8-bit form is UTF-8 (see utf8.h), never the process locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "RWCString.h"

inline constexpr std::size_t RW_NPOS = std::u16string::npos;

class RWWString : public std::u16string {
public:
    enum multiByte_ { multiByte };  // the 8-bit argument is multibyte (UTF-8) text
    enum ascii_ { ascii };          // the 8-bit argument is plain 7-bit text
    enum caseCompare { exact, ignoreCase };

    using std::u16string::u16string;
    RWWString() = default;
    RWWString(const std::u16string& s) : std::u16string(s) {}       // NOLINT: implicit by design
    RWWString(std::u16string&& s) : std::u16string(std::move(s)) {}  // NOLINT: implicit by design
    RWWString(std::string_view text, multiByte_);
    RWWString(std::string_view text, ascii_);

    bool isNull() const { return empty(); }
    RWCString toMultiByte() const;

    // Position of the first occurrence at or after start, or RW_NPOS.
    std::size_t index(std::u16string_view pattern, std::size_t start = 0,
                      caseCompare cmp = exact) const;
    bool contains(std::u16string_view pattern, caseCompare cmp = exact) const {
        return index(pattern, 0, cmp) != RW_NPOS;
    }
    std::size_t first(char16_t c) const { return find(c); }
    std::size_t last(char16_t c) const { return rfind(c); }

    // Sub-string of at most len units from start; empty when start is past the end.
    RWWString operator()(std::size_t start, std::size_t len) const;
    RWWString subString(std::size_t start, std::size_t len = RW_NPOS) const {
        return (*this)(start, len);
    }

    // Negative, zero or positive as this text sorts before, with or after other.
    int compareTo(std::u16string_view other, caseCompare cmp = exact) const;

    RWWString& prepend(std::u16string_view s) { insert(0, s); return *this; }
    RWWString& remove(std::size_t pos, std::size_t n = RW_NPOS) {
        if (pos < size()) erase(pos, n);
        return *this;
    }

    // Change letter case in place (ASCII, Latin-1, Greek and Cyrillic letters).
    void toUpper();
    void toLower();

    static char16_t upperOf(char16_t c);
    static char16_t lowerOf(char16_t c);
};
