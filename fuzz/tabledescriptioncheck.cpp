/*
 * Reads the input as a description file and holds the tables and problems that come out against
 * the raw text, using a count of its own of the lines that begin with "create" as the upper bound
 * for both together. The first broken rule is returned.
 */
#include "tabledescriptioncheck.h"

#include <sstream>

#include "tabledescription.h"

std::string checkTableDescriptions(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    const sample::DescriptionFile file = sample::readTableDescriptions(in);

    size_t heads = 0;
    // Steps from line start to line start. The break is needed for a last line without a newline:
    // find then gives npos, and npos + 1 is 0, which would start over.
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, 6, "create") == 0) ++heads;
        if (text.find('\n', at) == std::string::npos) break;
    }
    if (file.tables.size() + file.problems.size() > heads) return "more blocks than heads";
    for (const auto& table : file.tables) {
        if (table.name.empty()) return "a table without a name";
        if (text.find("create table " + table.name) == std::string::npos) return "a name not in the input";
        if (table.columns.size() > text.size()) return "columns longer than the input";
        const std::string statement = sample::createTableStatement(table, true);
        if (statement != "CREATE TABLE SAMPLTBC." + table.name + " ( " + table.columns + " )")
            return "a statement of another form";
    }
    for (const auto& problem : file.problems)
        if (problem.empty()) return "a problem without a text";
    return "";
}
