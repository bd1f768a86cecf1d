/*
 * Turns a description file into table records and each record into a CREATE TABLE statement. The
 * reader goes through the stream once, and a faulty block adds a text to problems while the
 * complete ones are kept.
 */
#include "tabledescription.h"

namespace sample {
namespace {

// Matched in lower case only. The shorter word opens a block, but the name starts after the 13
// characters of kHeadWords: "create table SALES" gives "SALES", and a bare "create" gives no name.
constexpr std::string_view kHead = "create";
constexpr std::string_view kHeadWords = "create table ";
constexpr std::string_view kClosing = ");";

bool startsWith(const std::string& line, std::string_view prefix) {
    // compare stops at the end of a short line, which then simply differs.
    return line.compare(0, prefix.size(), prefix) == 0;
}

// One line without its line end ("\n", or "\r\n" of a file written on
// another system).
bool nextLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

DescriptionFile readTableDescriptions(std::istream& in) {
    DescriptionFile file;
    std::string line;
    while (nextLine(in, line)) {
        if (!startsWith(line, kHead)) continue;
        TableDescription table;
        if (line.size() > kHeadWords.size()) table.name = line.substr(kHeadWords.size());
        std::string opening;
        bool closed = false;
        // The line after the head is consumed unchecked and never joins the columns.
        if (nextLine(in, opening)) {
            while (nextLine(in, line)) {
                if (startsWith(line, kClosing)) {
                    closed = true;
                    break;
                }
                table.columns += line;
            }
        }
        if (!closed)
            file.problems.push_back("the file ends inside the description of table " +
                                    (table.name.empty() ? std::string("(no name)") : table.name));
        else if (table.name.empty())
            file.problems.push_back("a table head without a table name");
        else
            file.tables.push_back(std::move(table));
        // An unclosed block means the input is used up.
        if (!closed) break;
    }
    return file;
}

std::string createTableStatement(const TableDescription& table, bool qualify) {
    std::string text = "CREATE TABLE ";
    if (qualify) text += std::string(kSampleSchema) + ".";
    return text + table.name + " ( " + table.columns + " )";
}

}  // namespace sample
