/*
 * Reads the golden text files and gives their content in the normalised form that catalogue
 * answers are compared with. lines() drops blank and comment lines, fields() splits one line, and
 * controlTables() builds on lines(), lower() and typeClass() to turn the table listing into
 * structures.
 */
#include "golden.h"
#include "targetpaths.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace golden {

std::vector<std::string> lines(const std::string& file) {
    std::ifstream in(std::string(ZQ_QMD_GOLDEN) + "/" + file);
    if (!in) throw std::runtime_error("no golden file " + file);
    std::vector<std::string> out;
    // Only a '#' in the first position marks a comment; an indented one is kept as data.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

std::vector<std::string> fields(const std::string& line, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Empty fields are kept: "a||b" split at '|' gives "a", "" and "b".
    for (std::size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1)
        out.push_back(line.substr(start, end - start));
    out.push_back(line.substr(start));
    return out;
}

std::string lower(std::string s) {
    // Taken as unsigned char because tolower is undefined for negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string typeClass(std::string type) {
    type = lower(type);
    if (type.find("for bit data") != std::string::npos || type.rfind("blob", 0) == 0 ||
        type == "bytea")
        return "binary";
    if (type.rfind("clob", 0) == 0 || type == "long varchar" || type == "text") return "text";
    if (type == "timestamp without time zone") return "timestamp";
    return type;
}

std::vector<Table> controlTables() {
    std::vector<Table> tables;
    for (const std::string& line : lines("controltables.txt")) {
        if (line.rfind("table ", 0) == 0) {
            tables.push_back({line.substr(6), {}});
            continue;
        }
        // "  name type [not null]"
        const std::size_t start = line.find_first_not_of(' ');
        const std::size_t blank = line.find(' ', start);
        std::string type = line.substr(blank + 1);
        // The suffix " not null" has nine characters and is cut off before the type is normalised.
        const bool notNull = type.size() > 9 && type.compare(type.size() - 9, 9, " not null") == 0;
        if (notNull) type.resize(type.size() - 9);
        // Columns belong to the latest "table " line, so one must precede them.
        tables.back().columns.push_back(
            {lower(line.substr(start, blank - start)), typeClass(type), notNull});
    }
    return tables;
}

}  // namespace golden
