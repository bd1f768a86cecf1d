#include "agentoptions.h"

#include <charconv>

namespace {

bool number(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [rest, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc() && rest == end;
}

bool behaviour(const std::string& argument, int& value, std::string& error) {
    if (number(argument.substr(2), value)) return true;
    error = argument + ": not a number";
    return false;
}

bool option(const std::string& argument, AgentOptions& options, std::string& error) {
    const std::string value = argument.substr(2);
    int n = 0;
    switch (argument[1]) {
        case 'K':
            if (!number(value, n) || n <= 0 || n > 65535) break;
            options.kernelPort = static_cast<unsigned>(n);
            return true;
        case 'H':
            if (value.empty()) break;
            options.kernelHost = value;
            return true;
        case 'T': return behaviour(argument, options.stepType, error);
        case 'P': return behaviour(argument, options.dataNotPresent, error);
        case 'W': return behaviour(argument, options.sqlWarning, error);
        default: options.others.push_back(argument); return true;
    }
    error = argument + ": not a port or host";
    return false;
}

}  // namespace

bool parseAgentOptions(const std::vector<std::string>& arguments, AgentOptions& options,
                       std::string& error) {
    for (const std::string& argument : arguments) {
        if (argument.size() < 2 || argument[0] != '-') {
            error = argument + ": not an option";
            return false;
        }
        if (!option(argument, options, error)) return false;
    }
    if (options.kernelPort == 0 || options.kernelHost.empty()) {
        error = "-K<port> and -H<address> are needed";
        return false;
    }
    return true;
}
