#include "servicesfile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>

namespace win {

namespace {

constexpr std::string_view kBlanks = " \t\r";

// Cuts the next blank-separated word off the front of line.
std::string_view nextWord(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(kBlanks), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

// The port of "port/protocol"; 0 when the field is malformed or names
// another protocol than `protocol` (empty: any).
unsigned parsePort(std::string_view field, std::string_view protocol) {
    const std::size_t slash = field.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == field.size()) return 0;
    if (!protocol.empty() && field.substr(slash + 1) != protocol) return 0;
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + slash, port);
    if (ec != std::errc() || end != field.data() + slash || port > 65535) return 0;
    return port;
}

// The port of one line when its name or an alias is the name; 0 otherwise.
unsigned matchLine(std::string_view line, std::string_view name, std::string_view protocol) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    const std::string_view service = nextWord(line);
    const unsigned port = parsePort(nextWord(line), protocol);
    if (port == 0) return 0;
    if (service == name) return port;
    for (std::string_view alias = nextWord(line); !alias.empty(); alias = nextWord(line))
        if (alias == name) return port;
    return 0;
}

}  // namespace

std::string servicesFilePath() {
    const char* path = std::getenv("ZQS_SERVICES");
    return path && *path ? path : "/etc/services";
}

bool lookupService(std::string_view name, unsigned& port) { return lookupService(name, port, {}); }

bool lookupService(std::string_view name, unsigned& port, std::string_view protocol) {
    if (name.empty()) return false;
    std::ifstream in(servicesFilePath());
    for (std::string line; std::getline(in, line);) {
        if (const unsigned found = matchLine(line, name, protocol)) {
            port = found;
            return true;
        }
    }
    return false;
}

}  // namespace win
