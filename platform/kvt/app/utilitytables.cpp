/*
 * Splits a caller's table text into schema and name, and gives the process account's name in upper
 * case as the default schema.
 */
#include "utilitytables.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "sqlidentifier.h"
#include "utilitycommon.h"

namespace kvt::app {

Outcome parseTable(const char* text, TableName& table) {
    if (!text) return badParameter("table");
    // The search for the terminator stops at 1024 bytes, so a longer text is cut there.
    const std::string_view all(text, strnlen(text, 1024));
    const size_t first = values::identifierLength(all);
    if (first == 0) return badParameter("table");
    std::string_view rest = all.substr(first);
    if (rest.empty()) {
        table = {"", values::identifierName(all.substr(0, first))};
        return Outcome();
    }
    // For A.B the rest is ".B" and 1 + 1 equals its size; A. and A.B.C are refused.
    const size_t second = rest[0] == '.' ? values::identifierLength(rest.substr(1)) : 0;
    if (second == 0 || second + 1 != rest.size()) return badParameter("table");
    table = {values::identifierName(all.substr(0, first)), values::identifierName(rest.substr(1))};
    return Outcome();
}

std::string ownSchema() {
    const passwd* own = getpwuid(geteuid());
    std::string schema = own ? own->pw_name : "";
    for (char& c : schema) c = char(std::toupper(static_cast<unsigned char>(c)));
    return schema;
}

}  // namespace kvt::app
