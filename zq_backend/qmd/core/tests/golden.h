// The golden files of the qmd tests (tests/golden): lists worked out by hand
// from the definitions the library implements, one entry a line, "#" lines
// are comments.
#pragma once

#include <string>
#include <vector>

namespace golden {

// The entries of a golden file, in order.
std::vector<std::string> lines(const std::string& file);
// The fields of an entry between the separators.
std::vector<std::string> fields(const std::string& line, char separator = '|');
std::string lower(std::string s);

struct Column {
    std::string name;  // lower case
    std::string type;  // normalised: char(n), varchar(n), smallint, integer, timestamp, text, binary
    bool notNull = false;
    bool operator==(const Column&) const = default;
};

struct Table {
    std::string name;  // as the golden file writes it
    std::vector<Column> columns;
};

// The control tables of controltables.txt, types normalised.
std::vector<Table> controlTables();
// A declared or listed type in normalised form: long texts are "text", binary
// texts and binary values "binary".
std::string typeClass(std::string type);

}  // namespace golden
