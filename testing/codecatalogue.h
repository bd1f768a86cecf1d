// Checks of code tables (zqcodes.h) against the shipped message catalogue
// msg/kvttkl.msg, which the runtime, the metadata library and the programs
// share.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "catalogue.h"
#include "zqcodes.h"

namespace zqtest {

// "<constant> <number>" of every code of the table that the shipped catalogue
// has no text for. Reads the configured catalogue folder: ZQ_MSG_DIR is unset.
inline std::vector<std::string> codesWithoutText(std::span<const CodeInfo> codes) {
    unsetenv("ZQ_MSG_DIR");
    std::vector<std::string> missing;
    for (const CodeInfo& c : codes)
        if (!kvt::hasMessage("kvttkl.mo", c.number))
            missing.push_back(std::string(c.name) + " " + std::to_string(c.number));
    return missing;
}

// The numbers that more than one code of the tables has.
inline std::vector<int> sharedNumbers(std::initializer_list<std::span<const CodeInfo>> tables) {
    std::map<int, int> uses;
    for (const auto& table : tables)
        for (const CodeInfo& c : table) ++uses[c.number];
    std::vector<int> shared;
    for (const auto& [number, count] : uses)
        if (count > 1) shared.push_back(number);
    return shared;
}

}  // namespace zqtest
