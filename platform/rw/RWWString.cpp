#include "RWWString.h"

#include "utf8.h"

RWWString::RWWString(std::string_view text, multiByte_) : std::u16string(rw::utf8ToUtf16(text)) {}

RWWString::RWWString(std::string_view text, ascii_) {
    // 7-bit text widens unit by unit; anything above 0x7F is not ASCII and
    // would otherwise pass through as a Latin-1 guess, so decode it as UTF-8.
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            assign(rw::utf8ToUtf16(text));
            return;
        }
    }
    assign(text.begin(), text.end());
}

RWCString RWWString::toMultiByte() const { return rw::utf16ToUtf8(*this); }

namespace {
// Latin Extended-A letters come in upper/lower pairs on neighbouring code
// points: 1 when c is the upper one of a pair, -1 the lower one, 0 no pair.
int latinExtACase(char16_t c) {
    if (c < 0x100 || c > 0x17E || c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178)
        return 0;
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return (c % 2 == 1) == oddUpper ? 1 : -1;
}
}  // namespace

char16_t RWWString::upperOf(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 32;
    if (c < 0xE0) return c == 0xB5 ? 0x39C : c;                        // micro sign
    if (c <= 0xFE) return c == 0xF7 ? c : c - 32;                      // Latin-1 letters
    if (c == 0xFF) return 0x178;
    if (latinExtACase(c) < 0) return c - 1;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;         // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 32;                       // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

char16_t RWWString::lowerOf(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if (latinExtACase(c) > 0) return c + 1;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

void RWWString::toUpper() {
    for (auto& c : *this) c = upperOf(c);
}

void RWWString::toLower() {
    for (auto& c : *this) c = lowerOf(c);
}

std::size_t RWWString::index(std::u16string_view pattern, std::size_t start,
                             caseCompare cmp) const {
    if (cmp == exact) return find(pattern.data(), start, pattern.size());
    if (pattern.size() > size()) return RW_NPOS;
    for (std::size_t i = start; i + pattern.size() <= size(); ++i) {
        std::size_t k = 0;
        while (k < pattern.size() && upperOf((*this)[i + k]) == upperOf(pattern[k])) ++k;
        if (k == pattern.size()) return i;
    }
    return RW_NPOS;
}

RWWString RWWString::operator()(std::size_t start, std::size_t len) const {
    if (start >= size()) return RWWString();
    return RWWString(substr(start, len));
}

int RWWString::compareTo(std::u16string_view other, caseCompare cmp) const {
    const std::size_t n = std::min(size(), other.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t a = (*this)[i], b = other[i];
        if (cmp == ignoreCase) { a = upperOf(a); b = upperOf(b); }
        if (a != b) return a < b ? -1 : 1;
    }
    return size() == other.size() ? 0 : (size() < other.size() ? -1 : 1);
}
