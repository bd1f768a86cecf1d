#include "utf8.h"

namespace rw {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one code point from UTF-8 at in[i], advancing i. Malformed input
// consumes the longest valid prefix (at least one byte) and yields U+FFFD, as
// the Unicode "maximal subpart" practice recommends.
char32_t decodeUtf8(std::string_view in, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(in[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) { extra = 1; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2; cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;        // no overlong three-byte forms
        if (b0 == 0xED) hi = 0x9F;        // no encoded surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3; cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;        // no overlong four-byte forms
        if (b0 == 0xF4) hi = 0x8F;        // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= in.size()) return kReplacement;
        const auto b = static_cast<unsigned char>(in[i]);
        if (k == 0 ? (b < lo || b > hi) : !isContinuation(b)) return kReplacement;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// Decodes one code point from UTF-16 at in[i], advancing i.
char32_t decodeUtf16(std::u16string_view in, std::size_t& i) {
    const char32_t u = in[i++];
    if (isHighSurrogate(u)) {
        if (i < in.size() && isLowSurrogate(in[i])) {
            const char32_t low = in[i++];
            return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
        return kReplacement;
    }
    return isLowSurrogate(u) ? kReplacement : u;
}

std::size_t utf8Width(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

char* encodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The number of leading 7-bit bytes or units: the part of a text that is
// the same in UTF-8 and UTF-16, one unit for one byte.
std::size_t asciiRun(std::string_view in) {
    std::size_t n = 0;
    while (n < in.size() && static_cast<unsigned char>(in[n]) < 0x80) ++n;
    return n;
}

std::size_t asciiRun(std::u16string_view in) {
    std::size_t n = 0;
    while (n < in.size() && in[n] < 0x80) ++n;
    return n;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view in) {
    // Most texts are plain ASCII (names, statements): the leading run widens
    // in one go, and only the rest is decoded character by character.
    const std::size_t ascii = asciiRun(in);
    std::u16string out(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(ascii));
    if (ascii == in.size()) return out;
    out.reserve(in.size());
    for (std::size_t i = ascii; i < in.size();) {
        // Plain ASCII runs are by far the common case: copy them directly.
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            out.push_back(static_cast<char16_t>(in[i++]));
            continue;
        }
        const char32_t cp = decodeUtf8(in, i);
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::size_t utf8Length(std::u16string_view in) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < in.size();) n += utf8Width(decodeUtf16(in, i));
    return n;
}

std::u16string_view prefixWithinUtf8Bytes(std::u16string_view in, std::size_t bytes) {
    std::size_t used = 0;
    std::size_t end = 0;
    while (end < in.size()) {
        std::size_t next = end;
        const std::size_t width = utf8Width(decodeUtf16(in, next));
        if (used + width > bytes) break;
        used += width;
        end = next;
    }
    return in.substr(0, end);
}

std::string utf16ToUtf8(std::u16string_view in) {
    if (asciiRun(in) == in.size()) return std::string(in.begin(), in.end());  // one byte a unit
    std::string out(utf8Length(in), '\0');
    char* p = out.data();
    for (std::size_t i = 0; i < in.size();) p = encodeUtf8(decodeUtf16(in, i), p);
    return out;
}

std::size_t utf16ToUtf8(std::u16string_view in, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < in.size();) {
        const char32_t cp = decodeUtf16(in, i);
        if (used + utf8Width(cp) > capacity - 1) break;  // keep room for the zero
        used = static_cast<std::size_t>(encodeUtf8(cp, out + used) - out);
    }
    out[used] = '\0';
    return used;
}

}  // namespace rw
