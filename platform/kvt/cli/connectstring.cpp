/*
 * Turns a connect string into an ordered list of pairs and writes that list out again, for the
 * driver or for the recorder. Parsing is the one step that fills the list; the lookups and both
 * writers then walk it in the order of the text, so the first of two equal keys wins a lookup
 * while both are written out. Braces are taken off on reading and put back on writing, so a stored
 * value is the plain one. The text for a driver is built in SecretText with its room worked out
 * beforehand.
 */
#include "connectstring.h"

#include <strings.h>

#include <algorithm>

namespace kvt::cli {

namespace {

bool sameKey(std::string_view a, std::string_view b) {
    // The sizes are compared first, so "PWD" does not match the start of "PWDX" and neither view
    // needs a terminator.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isPassword(std::string_view key) { return sameKey(key, "PWD") || sameKey(key, "PASSWORD"); }

std::string_view trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    // A string of blanks has no first character to keep; substr would throw on npos.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A value that a reader would not take back as written without braces.
bool needsBraces(std::string_view value) {
    return value.find_first_of(";{}") != std::string_view::npos ||
           (!value.empty() && (value.front() == ' ' || value.back() == ' '));
}

// The braced form's length: two braces and one more byte per '}'.
size_t bracedSize(std::string_view value) {
    // For "a}b" this is 3 + 2 + 1 = 6, the length of "{a}}b}".
    return value.size() + 2 + static_cast<size_t>(std::count(value.begin(), value.end(), '}'));
}

// Into a SecretText or a std::string.
template <class Text>
void appendBraced(Text& out, std::string_view value) {
    out.append(std::string_view("{"));
    for (char c : value) out.append(c == '}' ? std::string_view("}}") : std::string_view(&c, 1));
    out.append(std::string_view("}"));
}

// Reads a braced value from text[at] == '{': its end (after the closing
// brace) or npos when the brace is left open.
size_t readBraced(std::string_view text, size_t at, SecretText& value) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] != '}') {
            value.append(text.substr(i, 1));
            continue;
        }
        // A doubled brace is one '}' of the value and a single one ends it: "{a}}b};" read from 0
        // gives "a}b" and returns 6, the index of the ';'.
        if (i + 1 < text.size() && text[i + 1] == '}') {
            value.append("}");
            ++i;
            continue;
        }
        return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<ConnectString> ConnectString::parse(std::string_view text) {
    ConnectString parsed;
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        const size_t semicolon = text.find(';', at);
        // npos is the largest size_t, so a missing '=' counts as lying beyond any ';'. In
        // "DSN=a;;UID=b" the empty part between the two semicolons is skipped here.
        if (semicolon < equals) {
            // Only an empty part may stand without '='.
            if (!trimmed(text.substr(at, semicolon - at)).empty()) return std::nullopt;
            at = semicolon + 1;
            continue;
        }
        if (equals == std::string_view::npos) {
            if (!trimmed(text.substr(at)).empty()) return std::nullopt;
            break;
        }
        // The whole text's length is room enough for any value in it, since taking off braces only
        // shortens one.
        Attribute attribute{std::string(trimmed(text.substr(at, equals - at))), SecretText(text.size())};
        // Blanks are skipped only to look for an opening brace; an unbraced value is taken from
        // just after the '=' and keeps them, so "UID= x" gives " x".
        size_t valueAt = equals + 1;
        while (valueAt < text.size() && text[valueAt] == ' ') ++valueAt;
        if (valueAt < text.size() && text[valueAt] == '{') {
            size_t end = readBraced(text, valueAt, attribute.value);
            if (end == std::string_view::npos) return std::nullopt;
            const size_t next = text.find(';', end);
            if (!trimmed(text.substr(end, next == std::string_view::npos ? next : next - end)).empty())
                return std::nullopt;
            at = next == std::string_view::npos ? text.size() : next + 1;
        } else {
            const size_t end = std::min(text.find(';', valueAt), text.size());
            attribute.value.append(text.substr(equals + 1, end - equals - 1));
            // With no ';' left this is one past the text's size, which ends the loop just as well.
            at = end + 1;
        }
        if (attribute.key.empty()) return std::nullopt;
        parsed.attributes_.push_back(std::move(attribute));
    }
    return parsed;
}

// A key that is absent and a key with an empty value give the same answer. The view points into
// this object's list and must not outlive it.
std::string_view ConnectString::value(std::string_view key) const {
    for (const Attribute& a : attributes_)
        if (sameKey(a.key, key)) return a.value.view();
    return {};
}

// The string's own order decides, not that of the keywords. The keyword comes back in capitals
// however it was written: "driver=x" gives "DRIVER".
std::string_view ConnectString::loadingKeyword() const {
    for (const Attribute& a : attributes_)
        for (std::string_view keyword : {"DRIVER", "FILEDSN", "SAVEFILE"})
            if (sameKey(a.key, keyword)) return keyword;
    return {};
}

SecretText ConnectString::forDriver() const {
    size_t room = 0;
    // Each value is counted as if braced, with 2 more for '=' and ';', so the room is an upper
    // bound: "DSN=x;" takes 6 bytes of the 8 counted.
    for (const Attribute& a : attributes_) room += a.key.size() + bracedSize(a.value.view()) + 2;
    SecretText out(room);
    for (const Attribute& a : attributes_) {
        out.append(a.key);
        out.append("=");
        if (needsBraces(a.value.view()))
            appendBraced(out, a.value.view());
        else
            out.append(a.value.view());
        out.append(";");
    }
    return out;
}

std::string ConnectString::masked() const {
    std::string out;
    for (const Attribute& a : attributes_) {
        out += a.key + "=";
        // This test comes first, so a password's bytes never enter the std::string. The stars
        // count the plain value: "{a}}b}" shows three.
        if (isPassword(a.key))
            out.append(a.value.view().size(), '*');
        else if (needsBraces(a.value.view()))
            appendBraced(out, a.value.view());
        else
            out += a.value.view();
        out += ';';
    }
    return out;
}

SecretText quotedConnectString(std::string_view dsn, std::string_view uid, std::string_view pwd) {
    // The 15 is the fixed text: "DSN=" 4, ";UID=" and ";PWD=" 5 each, and the last ";" 1.
    SecretText out(bracedSize(dsn) + bracedSize(uid) + bracedSize(pwd) + 15);
    out.append("DSN=");
    appendBraced(out, dsn);
    out.append(";UID=");
    appendBraced(out, uid);
    out.append(";PWD=");
    appendBraced(out, pwd);
    out.append(";");
    return out;
}

}  // namespace kvt::cli
