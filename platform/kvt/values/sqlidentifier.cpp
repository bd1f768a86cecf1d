/*
 * Measures the SQL identifier at the start of a text and builds the checks on that length: a name
 * is accepted when the identifier found covers all of it. An ordinary form is tried first, then a
 * delimited one, and 0 stands for neither. identifierName does no checking and expects an
 * identifier that has passed.
 */
#include "sqlidentifier.h"

namespace kvt::values {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t ordinaryLength(std::string_view text) {
    if (text.empty() || !isLetter(text[0])) return 0;
    size_t n = 1;
    while (n < text.size() && (isLetter(text[n]) || isDigit(text[n]) || text[n] == '_')) ++n;
    // A name that is too long is refused whole, not cut to its first 128 bytes.
    return n <= kMaxIdentifier ? n : 0;
}

// A delimited identifier: '"', its characters with '"' doubled, '"'.
size_t delimitedLength(std::string_view text) {
    if (text.empty() || text[0] != '"') return 0;
    size_t n = 1;
    size_t characters = 0;
    while (n < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        if (c < 0x20 || c == 0x7F) return 0;
        if (c == '"') {
            if (n + 1 < text.size() && text[n + 1] == '"') {
                n += 2;
                ++characters;
                continue;
            }
            // n - 1 is the byte count between the quotes, where a doubled quote counts as two. The
            // empty name "" is refused.
            return characters > 0 && n - 1 <= kMaxIdentifier ? n + 1 : 0;
        }
        ++n;
        ++characters;
    }
    return 0;
}

}  // namespace

bool isOrdinaryIdentifier(std::string_view name) { return !name.empty() && ordinaryLength(name) == name.size(); }

size_t identifierLength(std::string_view text) {
    const size_t ordinary = ordinaryLength(text);
    return ordinary ? ordinary : delimitedLength(text);
}

std::optional<std::string> checkedIdentifier(std::string_view name) {
    if (name.empty() || identifierLength(name) != name.size()) return std::nullopt;
    return std::string(name);
}

std::string identifierName(std::string_view identifier) {
    std::string name;
    if (!identifier.empty() && identifier[0] == '"') {
        for (size_t i = 1; i + 1 < identifier.size(); ++i) {
            // The last character, the closing quote, is left out by the loop's bound.
            name += identifier[i];
            if (identifier[i] == '"') ++i;  // a doubled quote stands for one
        }
        return name;
    }
    for (char c : identifier) name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
}

}  // namespace kvt::values
