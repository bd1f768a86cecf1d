#include "statementtext.h"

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
