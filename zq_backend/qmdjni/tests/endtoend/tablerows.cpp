/*
 * Turns the tables of a control database into sorted lines of text that no longer depend on drawn
 * ids, times or the schema prefix, so that two separately filled databases can be compared.
 * tableRows reads every compared table first, gathering the name behind each id, and only then
 * rewrites the cells with those names. firstDifferingTable takes two such results and describes
 * the first table that differs.
 */
#include "tablerows.h"

#include <algorithm>
#include <iterator>
#include <regex>

#include <strings.h>

#include "SchemaCatalog.h"
#include "queries.h"

namespace transfertest {

namespace {

// The metadata tables: not the allocator's counters, which differ with the
// ids each import drew, nor the set-up's common tables of the server's runs
// and settings (the database's own name among them), which no import writes.
bool compared(const std::string& table) {
    for (const char* other : {"objectids", "sqlite_sequence", "configuration", "editionrel", "edition", "logmsgs",
                              "statistics"})
        if (table == other) return false;
    return true;
}

// The schema prefix in any letter case, as the set-up writes it into the
// built-in programs' function names.
std::string withoutPrefix(const std::string& value, const std::string& prefix) {
    // Matches anywhere in the value, so with prefix "abc" the value "ABC.f" becomes "<prefix>.f".
    // The prefix must not be empty, since a match moves i on by its length.
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        if (value.size() - i >= prefix.size() && strncasecmp(value.c_str() + i, prefix.c_str(), prefix.size()) == 0) {
            out += "<prefix>";
            i += prefix.size();
        } else {
            out += value[i++];
        }
    }
    return out;
}

std::string withNames(const std::string& value, const std::map<std::string, std::string>& names,
                      const std::string& prefix) {
    // A time such as "2024-01-02 03:04:05.678" becomes "@", whatever its separators among those
    // listed.
    static const std::regex stamp(R"(\d{4}[-/]\d{1,2}[-/]\d{1,2}[ T-]\d{1,2}[:.]\d{1,2}[:.]\d{1,2}(\.\d+)?)");
    static const std::regex id(R"(\d{10})");
    const std::string text = std::regex_replace(withoutPrefix(value, prefix), stamp, "@");
    std::string out;
    auto last = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
        out.append(last, text.cbegin() + it->position());
        const auto named = names.find(it->str());
        // An id known as "t/X" is written "#t/X", so rows that refer to different objects still
        // differ. Ten digits that match no gathered id become a bare "#".
        out += named == names.end() ? "#" : "#" + named->second;
        last = text.cbegin() + it->position() + it->length();
    }
    out.append(last, text.cend());
    return out;
}

}  // namespace

TableRows tableRows(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    SchemaCatalog catalog(connection, prefix);
    std::map<std::string, std::vector<std::vector<std::string>>> raw;
    std::map<std::string, std::string> names;  // id -> "table/name"
    for (const std::string& table : catalog.tables()) {
        if (!compared(table)) continue;
        std::vector<std::string> columns;
        for (const auto& column : catalog.columns(table)) columns.push_back(column.name);
        const auto id = std::find(columns.begin(), columns.end(), "rztid");
        const auto name = std::find(columns.begin(), columns.end(), "name");
        auto& rows = raw[table];
        rows = zqtest::queryRows(connection, "SELECT * FROM " + prefix + "." + ZQSTRING(table));
        // A table without both columns adds no names, but its rows are already in raw and are
        // still compared. The positions found in the catalogue's columns index the SELECT * rows,
        // so both must list the columns in the same order.
        if (id == columns.end() || name == columns.end()) continue;
        for (const auto& row : rows)
            if (row.size() == columns.size())
                names[row[id - columns.begin()]] = table + "/" + row[name - columns.begin()];
    }
    // The second pass waits until names is complete, because a row may hold the id of an object
    // whose table was read later.
    TableRows out;
    for (const auto& [table, rows] : raw) {
        // A stored password is a salted one-way verifier, another for each store of it.
        std::vector<bool> secret;
        for (const auto& column : catalog.columns(table)) secret.push_back(column.name.find("password") != std::string::npos);
        auto& lines = out[table];
        for (const auto& row : rows) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c)
                line += (c < secret.size() && secret[c] ? std::string("<verifier>") : withNames(row[c], names, prefix.toAscii())) + "|";
            lines.push_back(line);
        }
        // The query sets no row order, and set_difference in firstDifferingTable needs sorted
        // input. Sorting follows the rewriting, so the drawn ids have no influence on it.
        std::sort(lines.begin(), lines.end());
    }
    return out;
}

std::string firstDifferingTable(const TableRows& first, const TableRows& second) {
    static const std::vector<std::string> none;
    std::vector<std::string> tables;
    for (const auto& entry : first) tables.push_back(entry.first);
    for (const auto& entry : second)
        if (!first.contains(entry.first)) tables.push_back(entry.first);
    std::sort(tables.begin(), tables.end());
    for (const std::string& table : tables) {
        const auto a = first.find(table), b = second.find(table);
        // A table found on one side only is compared as if it were empty on the other, so a
        // missing table equals one without rows.
        const auto& x = a == first.end() ? none : a->second;
        const auto& y = b == second.end() ? none : b->second;
        if (x == y) continue;
        std::vector<std::string> onlyA, onlyB;
        // Repeated lines count: a line held twice in x and once in y is left once in onlyA. The
        // message shows one sample line for each side, "-" for the first and "+" for the second.
        std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(onlyA));
        std::set_difference(y.begin(), y.end(), x.begin(), x.end(), std::back_inserter(onlyB));
        return table + ": " + std::to_string(x.size()) + " rows against " + std::to_string(y.size()) +
               (onlyA.empty() ? "" : "; - " + onlyA.front()) + (onlyB.empty() ? "" : "; + " + onlyB.front());
    }
    return "";
}

}  // namespace transfertest
