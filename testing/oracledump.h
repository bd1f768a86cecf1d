// Test support (header-only): a table's canonical CSV dump (kvteng dump
// --canonical-csv) beside kvtgen's oracle of the rows it generated. The
// dump writes a BLOB in hexadecimal (X'...'), the oracle as the text of its
// family's varying type: the dump's lines are read into the oracle's form,
// and the first line where two sets part is told for a failure's message.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace zqtest {

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The fields of a canonical CSV line (quoted fields kept as they stand).
inline std::vector<std::string> csvFieldsOf(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"') quoted = !quoted;
        if (ch == ',' && !quoted) out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

// A dump's line with each X'...' field as the quoted text of its bytes.
inline std::string asOracleLine(const std::string& line) {
    std::string out;
    for (const std::string& f : csvFieldsOf(line)) {
        std::string field = f;
        if (f.size() >= 3 && f[0] == 'X' && f[1] == '\'' && f.back() == '\'') {
            field = "\"";
            auto nibble = [](char h) { return h <= '9' ? h - '0' : h - 'A' + 10; };
            field.reserve(f.size() / 2 + 8);
            for (size_t i = 2; i + 2 < f.size(); i += 2) {
                const char c = char(nibble(f[i]) << 4 | nibble(f[i + 1]));
                if (c == '"') field += '"';
                field += c;
            }
            field += '"';
        }
        out += field + ',';
    }
    out.pop_back();
    return out;
}

inline std::vector<std::string> asOracleLines(const std::string& dump) {
    std::vector<std::string> lines = linesOf(dump);
    for (std::string& l : lines) l = asOracleLine(l);
    return lines;
}

// The first line where two dumps part, for the failure's message.
inline std::string firstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string a = i < got.size() ? got[i] : "(none)", b = i < want.size() ? want[i] : "(none)";
        if (a == b) continue;
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        const size_t from = at > 40 ? at - 40 : 0;
        return "line " + std::to_string(i) + " (lengths " + std::to_string(a.size()) + ", " + std::to_string(b.size()) +
               "), from byte " + std::to_string(from) + ": got " + a.substr(from, 120) + "\n want " + b.substr(from, 120);
    }
    return "";
}

}  // namespace zqtest
