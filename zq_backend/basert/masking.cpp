#include "masking.h"

#include <algorithm>
#include <string>

namespace {

char maskOf(char c) {
    if (c >= '0' && c <= '9') return 'N';
    if (c >= 'A' && c <= 'Z') return 'X';
    if (c >= 'a' && c <= 'z') return 'x';
    return '-';
}

// The position of the nearest "PWD=" or "PASSWD=" at or after from, any
// letter case, with the length of the key found; npos when there is none.
std::size_t findPasswordKey(const std::string& upper, std::size_t from, std::size_t& keyLength) {
    const std::size_t pwd = upper.find("PWD=", from);
    const std::size_t passwd = upper.find("PASSWD=", from);
    if (passwd <= pwd && passwd != std::string::npos) {
        keyLength = 7;
        return passwd;
    }
    keyLength = 4;
    return pwd;
}

}  // namespace

RWCString printConnectStr(const ZQSTRING& connectString) {
    std::string text = connectString.toAscii();
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });

    std::size_t scan = 0;
    for (;;) {
        std::size_t keyLength = 0;
        const std::size_t key = findPasswordKey(upper, scan, keyLength);
        if (key == std::string::npos) break;
        const std::size_t begin = key + keyLength;
        // The value ends at the first terminator of the first kind that occurs.
        std::size_t end = text.find(';', begin);
        if (end == std::string::npos) end = text.find('"', begin);
        if (end == std::string::npos) end = text.find(' ', begin);
        std::transform(text.begin() + static_cast<std::ptrdiff_t>(begin),
                       end == std::string::npos ? text.end()
                                                : text.begin() + static_cast<std::ptrdiff_t>(end),
                       text.begin() + static_cast<std::ptrdiff_t>(begin), maskOf);
        if (end == std::string::npos) break;
        scan = end + 1;
    }
    return text;
}

char* MaskaString(char* text) {
    if (text) {
        for (char* p = text; *p; ++p) *p = maskOf(*p);
    }
    return text;
}

ZQSTRING maskText(const ZQSTRING& text) {
    ZQSTRING out(text);
    for (auto& c : out) c = static_cast<char16_t>(c < 0x80 ? maskOf(static_cast<char>(c)) : '-');
    return out;
}
