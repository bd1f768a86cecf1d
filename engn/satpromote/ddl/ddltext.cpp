// The two forms in which values read from catalogs and control tables
// enter generated statements: names as delimited identifiers, values as
// string constants.
#include "objectddl.h"

namespace satpromote::ddl {

namespace {

std::string enclosed(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

}  // namespace

std::string delimitedName(std::string_view name) {
    const size_t end = name.find_last_not_of(' ');
    return enclosed(end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1), '"');
}

std::string qualifiedName(std::string_view schema, std::string_view name) {
    return delimitedName(schema) + "." + delimitedName(name);
}

std::string quotedLiteral(std::string_view value) { return enclosed(value, '\''); }

}  // namespace satpromote::ddl
