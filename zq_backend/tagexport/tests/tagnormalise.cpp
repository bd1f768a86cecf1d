/*
 * Rewrites a tag file line by line so that two exports can be compared as text. Each line first
 * loses its run-specific header or footer value, then its object ids are replaced by numbers from
 * a map shared by the whole text, so references between objects stay recognisable.
 */
#include "tagnormalise.h"

#include <map>
#include <regex>
#include <sstream>

namespace tagnormalise {

namespace {

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The comment lines of the header and footer that name the run.
std::string sameRun(std::string line) {
    for (const char* named : {":COMMENT. Output File name: ", ":COMMENT. End of Tag file: "})
        if (line.starts_with(named)) return named + baseName(line.substr(std::string(named).size()));
    if (line.starts_with(":COMMENT. Source Database name: ")) return ":COMMENT. Source Database name: ";
    if (line.starts_with(":COMMENT. Time: ")) return ":COMMENT. Time: MM/DD/YY hh:mm:ss";
    return line;
}

}  // namespace

std::string normalised(const std::string& tagText) {
    // Ten digits at the start of a word with no further digit: "1234567890AB" matches in its
    // digits, an eleven-digit number not at all.
    static const std::regex id("\\b[0-9]{10}(?![0-9])");
    std::map<std::string, int> ids;
    std::string out;
    std::istringstream in(tagText);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = sameRun(line);
        std::string numbered;
        std::size_t from = 0;
        for (std::sregex_iterator m(line.begin(), line.end(), id), end; m != end; ++m) {
            // The size is read before the insertion, so the first id gets 1. An id seen before
            // keeps its number, as try_emplace leaves an existing entry alone.
            const auto [where, added] = ids.try_emplace(m->str(), static_cast<int>(ids.size()) + 1);
            numbered +=
                line.substr(from, static_cast<std::size_t>(m->position()) - from) + "#" + std::to_string(where->second);
            from = static_cast<std::size_t>(m->position() + m->length());
        }
        out += numbered + line.substr(from) + "\n";
    }
    return out;
}

}  // namespace tagnormalise
