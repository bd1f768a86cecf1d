// The two-key paths of the authority classes.
#include "authorities.h"

#include <cstring>
#include <string>

#include "objectpath.h"
#include "oleauto.h"

namespace {

// Only A to Z are folded, so the result does not depend on a locale.
bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The value in the ANSI code page into size bytes; empty when it does not fit.
void convert(std::u16string_view value, char* out, size_t size) {
    // An explicit length makes WideCharToMultiByte write no terminator, so size - 1 keeps a byte
    // for the one added below. A value that does not fit gives 0, and the text ends up empty
    // rather than cut short.
    const int n = value.empty() ? 0
                                : WideCharToMultiByte(CP_ACP, 0, value.data(), int(value.size()), out, int(size - 1),
                                                      nullptr, nullptr);
    out[n > 0 ? n : 0] = '\0';
}

}  // namespace

bool wmiParseAuthorityPath(const OLECHAR* path, OLECHAR* className, char* name, char* user) {
    // Both are cleared before the first return, so they are empty even on false; className is then
    // left untouched.
    if (name) name[0] = '\0';
    if (user) user[0] = '\0';
    if (!path) return false;
    const size_t length = wmiPathLength(path);
    if (length >= kPathWorkUnits) return false;
    const std::u16string_view text(path, length);
    size_t classEnd = length, keyStart = 0, valueStart = 0;
    int quotes = 0;
    std::u16string_view key;
    // For C.Name="A.B",UserName="U" the stop at 1 ends the class and starts a key at 2, the equals
    // sign at 6 makes the key Name, and the quotes at 7 and 11 enclose A.B, whose own stop is
    // skipped. The comma at 12 starts the next key at 13.
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            if (++quotes == 1) {
                valueStart = i + 1;
            } else if (quotes == 2) {
                const std::u16string_view value = text.substr(valueStart, i - valueStart);
                if (name && sameName(key, u"Name")) convert(value, name, kAuthNameBytes);
                if (user && sameName(key, u"UserName")) convert(value, user, kAuthUserBytes);
            }
        } else if (quotes == 1) {
            continue;  // inside a value
        } else if (c == u',') {
            keyStart = i + 1;
            quotes = 0;
        } else if (c == u'=') {
            key = text.substr(keyStart, i - keyStart);
        } else if (c == u'.' && quotes == 0) {
            // classEnd still equal to length means that no stop was found yet, so later stops move
            // only the key's start.
            if (classEnd == length) classEnd = i;
            keyStart = i + 1;
        }
    }
    if (className) {
        // Without a stop the whole path is copied; the length check above keeps it and its
        // terminator within the buffer.
        std::memcpy(className, path, std::min(classEnd, length) * sizeof(OLECHAR));
        className[std::min(classEnd, length)] = 0;
    }
    return true;
}
