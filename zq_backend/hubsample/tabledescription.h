// The table-description files of the sample databases ("tkltbc.txt",
// "histabs.txt"): blocks of
//     create table <name>
//     (
//     <column lines, each with its own separating comma>
//     );
// Lines outside a block are skipped. Lines are read whole, so a long column
// line stays one line, and only a line that itself begins with ");" closes
// a block.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace sample {

struct TableDescription {
    std::string name;     // as written after "create table "
    std::string columns;  // the column lines joined, each without its line end
};

struct DescriptionFile {
    std::vector<TableDescription> tables;
    // Blocks that describe no table: a head without a name, or a block the
    // end of the file cut off (its table is not created). One text each.
    std::vector<std::string> problems;
};

DescriptionFile readTableDescriptions(std::istream& in);

// "CREATE TABLE [SAMPLTBC.]<name> ( <columns> )".
std::string createTableStatement(const TableDescription& table, bool qualify);

// The schema of the sample source tables.
inline constexpr const char* kSampleSchema = "SAMPLTBC";

}  // namespace sample
