/*
 * Converts text between UTF-16 and UTF-8 and carries it over JNI. encodeUtf8 and decodeUtf8 do the
 * work in the caller's buffer without checking its size; the string versions allocate for the
 * worst case, convert, then shrink to the returned count. createJavaString and Utf8Chars build on
 * those, one for each direction. Malformed input does not stop a conversion: it turns into
 * replacement characters and the loop goes on.
 */
#include "JavaText.h"

#include <cstdint>
#include <cstring>

namespace jni {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes the character as UTF-8 at out; the bytes written.
std::size_t putUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Writes the character as UTF-16 at out; the units written.
std::size_t putUnits(char16_t* out, char32_t c) {
    if (c < 0x10000) {
        out[0] = static_cast<char16_t>(c);
        return 1;
    }
    // U+1F600 leaves 0xF600 here: its high bits 0x3D give 0xD83D, its low ten bits 0x200 give
    // 0xDE00.
    c -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 | (c >> 10));
    out[1] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    return 2;
}

// The character that starts at text[at] and its length in bytes (1 for an
// invalid sequence, which gives U+FFFD): overlong forms, surrogates and
// values past U+10FFFF are invalid.
char32_t decodeOne(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    // Stays 1 on every failing return, so the caller moves on by one byte and tries again there: a
    // cut-off E2 82 gives two replacement characters.
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t need;
    char32_t c, least;
    if ((lead & 0xE0) == 0xC0) {
        need = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    // Must come before the loop, which reads the continuation bytes without a bounds check of its
    // own.
    if (at + need > text.size()) return kReplacement;
    for (std::size_t i = 1; i < need; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return kReplacement;
        c = c << 6 | (byte(i) & 0x3F);
    }
    // C0 80 decodes to 0, below the 0x80 that two bytes must reach; ED A0 80 gives the surrogate
    // 0xD800; F4 90 80 80 gives 0x110000.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    length = need;
    return c;
}

}  // namespace

std::size_t encodeUtf8(std::u16string_view units, char* out) {
    std::size_t written = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {  // the common case first
            out[written++] = static_cast<char>(u);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                   units[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the second unit is
            // skipped below.
            written += putUtf8(out + written, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            written += putUtf8(out + written, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
        }
    }
    return written;
}

std::size_t decodeUtf8(std::string_view utf8, char16_t* out) {
    std::size_t written = 0;
    for (std::size_t at = 0, length = 0; at < utf8.size(); at += length) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            out[written++] = static_cast<char16_t>(utf8[at]);
            length = 1;
            continue;
        }
        written += putUnits(out + written, decodeOne(utf8, at, length));
    }
    return written;
}

std::string utf8FromUnits(std::u16string_view units) {
    // Room for all: no reallocation leaves a copy of the text behind.
    std::string out(units.size() * 3, '\0');
    out.resize(encodeUtf8(units, out.data()));
    return out;
}

std::u16string unitsFromUtf8(std::string_view utf8) {
    // One unit a byte is enough: only a 4-byte sequence gives two units.
    std::u16string out(utf8.size(), u'\0');
    out.resize(decodeUtf8(utf8, out.data()));
    return out;
}

std::size_t utf8CutLength(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // text[limit] exists, as the text is longer than the limit. With 61 C3 A9 and a limit of 2,
    // text[2] is a continuation byte, so the cut moves back to 1.
    std::size_t cut = limit;
    // Back over the continuation bytes of a character that the limit cuts.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

jstring createJavaString(JNIEnv* env, std::string_view utf8) {
    const std::u16string units = unitsFromUtf8(utf8);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

jstring createJavaString(JNIEnv* env, const char* utf8) {
    // A string_view must not be built from a null pointer, hence the explicit empty view.
    return createJavaString(env, utf8 ? std::string_view(utf8) : std::string_view());
}

Utf8Chars::Utf8Chars(JNIEnv* env, jstring string) {
    if (!string) return;
    // Set for an empty string too, so c_str() then gives "" and not nullptr.
    null_ = false;
    std::u16string units(static_cast<std::size_t>(env->GetStringLength(string)), u'\0');
    env->GetStringRegion(string, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    text_ = utf8FromUnits(units);
    // This UTF-16 copy holds the same text, and freeing its memory would not clear it.
    explicit_bzero(units.data(), units.size() * sizeof(char16_t));
}

Utf8Chars::~Utf8Chars() {
    // explicit_bzero: a wipe of a dying string that the compiler keeps.
    explicit_bzero(text_.data(), text_.size());
}

}  // namespace jni
