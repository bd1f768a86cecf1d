// Test helper: the texts of captured trace lines, without prefix, stamp and ids.
#pragma once

#include <sstream>
#include <string>
#include <vector>

// "basert: ts=<stamp>: tid=<tid>[/<pid>]: <text>" gives "<text>".
inline std::vector<std::string> traceTexts(const std::string& out) {
    std::vector<std::string> texts;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto text = line.find(": ", line.find(": tid=") + 2);
        texts.push_back(line.substr(text + 2));
    }
    return texts;
}
