#include "statementtext.h"

#include <cctype>
#include <charconv>

#include "sqlidentifier.h"

std::string wmiSqlLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string wmiSqlReal(double value) {
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return end.ec == std::errc() ? std::string(text, end.ptr) : std::string("0.000000");
}

std::optional<std::string> wmiSqlName(std::string_view name) { return kvt::values::checkedIdentifier(name); }

std::optional<std::string> wmiSqlQualifiedName(std::string_view name) {
    const size_t first = kvt::values::identifierLength(name);
    if (first == 0 || first == name.size()) return wmiSqlName(name);
    if (name[first] != '.' || !wmiSqlName(name.substr(0, first)) || !wmiSqlName(name.substr(first + 1)))
        return std::nullopt;
    return std::string(name);
}

std::string wmiSqlCatalogName(std::string_view name) {
    bool upper = kvt::values::isOrdinaryIdentifier(name);
    for (char c : name) upper = upper && !(c >= 'a' && c <= 'z');
    if (upper) return std::string(name);
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + '"';
}

std::string wmiSqlDelimited(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += char(std::toupper(static_cast<unsigned char>(c)));
        if (c == '"') out += '"';
    }
    return out + '"';
}

std::string wmiSqlDelimitedQualified(std::string_view name) {
    // A full stop first or last leaves no schema or no name: the text is one name.
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return wmiSqlDelimited(name);
    return wmiSqlDelimited(name.substr(0, dot)) + "." + wmiSqlDelimited(name.substr(dot + 1));
}

bool wmiSqlOneClause(std::string_view text) {
    int depth = 0;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) return false;
        } else if (c == ';') {
            return false;
        }
    }
    return depth == 0 && !quote;
}
