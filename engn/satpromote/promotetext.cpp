#include "promotetext.h"

namespace satpromote {

namespace {

std::string doubled(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == quote) out += c;
    }
    return out;
}

}  // namespace

std::string trimmedText(std::string_view text) {
    constexpr const char* kWhite = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(kWhite);
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(kWhite) - first + 1));
}

std::string doubledQuotes(std::string_view text) { return doubled(text, '\''); }

std::string delimitedName(std::string_view name) {
    const size_t end = name.find_last_not_of(' ');
    name = end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
    return '"' + doubled(name, '"') + '"';
}

std::string qualifiedName(std::string_view schema, std::string_view name) {
    return delimitedName(schema) + "." + delimitedName(name);
}

void RowValues::separate() {
    if (!m_first) m_text += ',';
    m_first = false;
}

RowValues& RowValues::text(std::string_view value) {
    separate();
    m_text += '\'';
    m_text += doubledQuotes(value);
    m_text += '\'';
    return *this;
}

RowValues& RowValues::marker(std::string_view value) {
    separate();
    m_text += '\'';
    m_text += value;
    m_text += '\'';
    return *this;
}

RowValues& RowValues::number(long value) { return keyword(std::to_string(value)); }

RowValues& RowValues::keyword(std::string_view value) {
    separate();
    m_text += value;
    return *this;
}

}  // namespace satpromote
