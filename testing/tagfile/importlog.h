// Test support: what an import log shows of a tagimport run that is still
// going (or was killed), read from the log text. Std only.
#pragma once

#include <regex>
#include <sstream>
#include <string>

namespace zqtest {

// The last checkpoint that the log shows committed: its read line followed
// by the commit's line; -1 for none.
inline long long lastCommittedCheckpoint(const std::string& log) {
    static const std::regex read(R"(^:COMMIT\.CHKPID\((\d+)\) read)");
    long long readLast = -1, last = -1;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, read)) readLast = std::stoll(m[1]);
        else if (line.starts_with("Metadata has been validated and commited")) last = readLast;
    }
    return last;
}

}  // namespace zqtest
