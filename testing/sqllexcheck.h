// Test support: a lexical check of a generated statement script. Single
// quoted literals and delimited identifiers are balanced (a doubled quote
// stands inside them; a satellite marker "{{...}}" inside a literal is
// passed over whole, its own quotes included), parentheses balance outside
// them and at every ";", every statement ends with ";", and no line is
// longer than 1024 characters. Answers "" for a clean script, else what
// is wrong and where. Without `markers`, "{{" is text like any other (for
// statements built from catalog values alone).
#pragma once

#include <string>
#include <string_view>

namespace zqtest {

inline std::string sqlLexicalProblem(std::string_view script, bool markers = true) {
    constexpr size_t kLongestLine = 1024;
    enum class In { Text, Literal, Name } in = In::Text;
    int depth = 0;
    size_t line = 1, lineStart = 0;
    bool pending = false;  // statement text since the last ";"
    auto where = [&](size_t at) { return " at line " + std::to_string(line) + ", offset " + std::to_string(at); };
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '\n') {
            if (i - lineStart > kLongestLine) return "a line longer than 1024 characters" + where(i);
            ++line;
            lineStart = i + 1;
            continue;
        }
        if (in == In::Literal) {
            if (markers && c == '{' && script.substr(i, 2) == "{{") {
                // A marker: to its matching "}}", markers inside it counted.
                int markers = 0;
                for (; i < script.size(); ++i) {
                    if (script.substr(i, 2) == "{{") ++markers, ++i;
                    else if (script.substr(i, 2) == "}}" && --markers == 0) break;
                    else if (script.substr(i, 2) == "}}") ++i;
                }
                if (markers != 0) return "an unclosed satellite marker" + where(i);
                ++i;
            } else if (c == '\'') {
                if (script.substr(i, 2) == "''") ++i;
                else in = In::Text;
            }
            continue;
        }
        if (in == In::Name) {
            if (c == '"') {
                if (script.substr(i, 2) == "\"\"") ++i;
                else in = In::Text;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') continue;
        pending = true;
        if (c == '\'') in = In::Literal;
        else if (c == '"') in = In::Name;
        else if (c == '(') ++depth;
        else if (c == ')' && --depth < 0) return "a \")\" without its \"(\"" + where(i);
        else if (c == ';') {
            if (depth != 0) return "a statement ended inside parentheses" + where(i);
            pending = false;
        }
    }
    if (script.size() - lineStart > kLongestLine) return "a line longer than 1024 characters" + where(script.size());
    if (in == In::Literal) return "an unclosed string constant";
    if (in == In::Name) return "an unclosed delimited identifier";
    if (depth != 0) return "unbalanced parentheses at the end";
    if (pending) return "a statement without its \";\" at the end";
    return "";
}

}  // namespace zqtest
