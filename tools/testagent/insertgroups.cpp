#include "insertgroups.h"

#include <cctype>

namespace {

// The end of the quoted text or name that begins at i (its closing quote
// + 1; a doubled quote stays inside); npos when it is not closed.
std::size_t pastQuoted(const std::string& s, std::size_t i) {
    const char quote = s[i];
    for (std::size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] != quote) continue;
        if (j + 1 < s.size() && s[j + 1] == quote) { ++j; continue; }
        return j + 1;
    }
    return std::string::npos;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool isValuesAt(const std::string& s, std::size_t i) {
    static constexpr char kWord[] = "VALUES";
    if (i + 6 > s.size() || (i > 0 && isWordChar(s[i - 1])) || (i + 6 < s.size() && isWordChar(s[i + 6])))
        return false;
    for (std::size_t k = 0; k < 6; ++k)
        if (std::toupper(static_cast<unsigned char>(s[i + k])) != kWord[k]) return false;
    return true;
}

}  // namespace

std::string InsertGroups::statement(std::size_t count) const {
    std::string text;
    text.reserve(head.size() + count * (row.size() + 2) + 1);
    text += head;
    for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? " " : ", ") + row;
    return text;
}

std::optional<InsertGroups> splitInsert(const std::string& insert) {
    // The one top-level VALUES outside quotes and parentheses.
    std::size_t values = std::string::npos;
    int depth = 0;
    for (std::size_t i = 0; i < insert.size();) {
        const char c = insert[i];
        if (c == '\'' || c == '"') {
            i = pastQuoted(insert, i);
            if (i == std::string::npos) return std::nullopt;
            continue;
        }
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (depth == 0 && isValuesAt(insert, i)) {
            if (values != std::string::npos) return std::nullopt;
            values = i;
        }
        ++i;
    }
    if (values == std::string::npos) return std::nullopt;
    std::size_t open = values + 6;
    while (open < insert.size() && std::isspace(static_cast<unsigned char>(insert[open]))) ++open;
    if (open >= insert.size() || insert[open] != '(') return std::nullopt;
    InsertGroups parts;
    depth = 0;
    std::size_t close = std::string::npos;
    for (std::size_t i = open; i < insert.size() && close == std::string::npos;) {
        const char c = insert[i];
        if (c == '\'' || c == '"') {
            i = pastQuoted(insert, i);
            if (i == std::string::npos) return std::nullopt;
            continue;
        }
        if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) close = i;
        else if (c == '?') ++parts.markers;
        ++i;
    }
    if (close == std::string::npos || parts.markers == 0) return std::nullopt;
    for (std::size_t i = close + 1; i < insert.size(); ++i)
        if (!std::isspace(static_cast<unsigned char>(insert[i])) && insert[i] != ';') return std::nullopt;
    parts.head = insert.substr(0, values + 6);
    parts.row = insert.substr(open, close - open + 1);
    return parts;
}
