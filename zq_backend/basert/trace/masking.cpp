#include "masking.h"

#include <algorithm>
#include <string>
#include <type_traits>

namespace {

// The mask of one character or unit; anything outside ASCII (a byte of a
// UTF-8 sequence, a unit above 0x7F) is '-'.
char maskOf(char32_t c) {
    if (c >= '0' && c <= '9') return 'N';
    if (c >= 'A' && c <= 'Z') return 'X';
    if (c >= 'a' && c <= 'z') return 'x';
    return '-';
}

template <class Char>
char32_t codeOf(Char c) {
    return static_cast<std::make_unsigned_t<Char>>(c);
}

// The position of the nearest "PWD=" or "PASSWD=" at or after from, any
// letter case, with the length of the key found; npos when there is none.
template <class String>
std::size_t findPasswordKey(const String& upper, std::size_t from, std::size_t& keyLength) {
    using Char = typename String::value_type;
    static const Char pwdKey[] = {'P', 'W', 'D', '=', 0};
    static const Char passwdKey[] = {'P', 'A', 'S', 'S', 'W', 'D', '=', 0};
    const std::size_t pwd = upper.find(pwdKey, from);
    const std::size_t passwd = upper.find(passwdKey, from);
    if (passwd <= pwd && passwd != String::npos) {
        keyLength = 7;
        return passwd;
    }
    keyLength = 4;
    return pwd;
}

// Masks the value of every password key of a connect string in place, one
// mask character per character (8-bit text) or unit (16-bit text).
template <class String>
void maskConnectValues(String& text) {
    using Char = typename String::value_type;
    // Every key ends in '=': most texts hold none and are left at once.
    if (text.find(Char('=')) == String::npos) return;
    String upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](Char c) { return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 32) : c; });

    std::size_t scan = 0;
    for (;;) {
        std::size_t keyLength = 0;
        const std::size_t key = findPasswordKey(upper, scan, keyLength);
        if (key == String::npos) break;
        const std::size_t begin = key + keyLength;
        // The value ends at the first terminator of the first kind that occurs.
        std::size_t end = text.find(Char(';'), begin);
        if (end == String::npos) end = text.find(Char('"'), begin);
        if (end == String::npos) end = text.find(Char(' '), begin);
        const auto last = end == String::npos ? text.end() : text.begin() + static_cast<std::ptrdiff_t>(end);
        std::transform(text.begin() + static_cast<std::ptrdiff_t>(begin), last,
                       text.begin() + static_cast<std::ptrdiff_t>(begin),
                       [](Char c) { return static_cast<Char>(maskOf(codeOf(c))); });
        if (end == String::npos) break;
        scan = end + 1;
    }
}

}  // namespace

RWCString printConnectStr(const ZQSTRING& connectString) {
    std::string text = connectString.toAscii();
    maskConnectValues(text);
    return text;
}

ZQSTRING maskConnectString(const ZQSTRING& connectString) {
    std::u16string text = connectString;
    maskConnectValues(text);
    return text;
}

char* MaskaString(char* text) {
    if (text) {
        for (char* p = text; *p; ++p) *p = maskOf(codeOf(*p));
    }
    return text;
}

ZQSTRING maskText(const ZQSTRING& text) {
    ZQSTRING out(text);
    for (auto& c : out) c = static_cast<char16_t>(maskOf(c));
    return out;
}
