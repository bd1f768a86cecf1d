/*
 * Turns the argument vector into a checked KernelCmdArgs or a one-line reason for refusing it.
 * Parsing runs from left to right: option pairs, then the command looked up in a table, then
 * exactly the words that command takes. Whether the needed options were given is tested last,
 * because that depends on the command.
 */
#include "kernelcmdargs.h"

#include <charconv>
#include <map>
#include <string_view>

namespace {

// For an unsigned target from_chars takes no leading space or sign, and ptr must reach the end, so
// "80x" and "+80" fail. A number outside the range also returns false but has already been stored
// in value, so callers use value only on true.
bool number(std::string_view text, unsigned long low, unsigned long high, unsigned long& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end && value >= low && value <= high;
}

const std::map<std::string_view, KernelCmdArgs::Command> kCommands = {
    {"promote", KernelCmdArgs::Promote},
    {"populate", KernelCmdArgs::Populate},
    {"request", KernelCmdArgs::Request},
    {"edition", KernelCmdArgs::Edition},
    {"activate", KernelCmdArgs::Activate},
    {"deactivate", KernelCmdArgs::Deactivate},
    {"alias", KernelCmdArgs::Alias},
};

}  // namespace

const char* kernelCmdUsage() {
    return "Usage: zqkernelcmd [options] promote <step>\n"
           "       zqkernelcmd [options] populate <step>\n"
           "       zqkernelcmd [options] request <step>\n"
           "       zqkernelcmd [options] edition <step> <edition>\n"
           "       zqkernelcmd [options] activate|deactivate <process>\n"
           "       zqkernelcmd [options] alias <step> <alias>\n"
           "Options: -p <kernel port> -u <user id> -d <data source> -q <prefix> -t <seconds>\n"
           "The password comes from $ZQ_PASSWORD_FILE or $ZQ_PASSWORD.\n";
}

std::optional<KernelCmdArgs> parseKernelCmdArgs(int argc, const char* const* argv, std::string& error) {
    KernelCmdArgs args;
    int i = 1;
    // Options come before the command, each with a value: the first word without a leading dash
    // ends the loop, and a repeated option overrides the earlier one.
    for (; i < argc && argv[i][0] == '-'; i += 2) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            error = "the option " + std::string(option) + " needs a value";
            return std::nullopt;
        }
        const std::string_view value = argv[i + 1];
        unsigned long n = 0;
        // Name and value are tested together, so an unknown option and a bad value such as -p
        // 70000 both reach the final else.
        if (option == "-p" && number(value, 1, 65535, n)) args.port = static_cast<unsigned>(n);
        else if (option == "-t" && number(value, 1, 86400, n)) args.waitSeconds = static_cast<unsigned>(n);
        else if (option == "-u" && !value.empty()) args.userId = value;
        else if (option == "-d" && !value.empty()) args.dataSource = value;
        else if (option == "-q" && !value.empty()) args.prefix = value;
        else {
            error = "the option " + std::string(option) + " does not take \"" + std::string(value) + "\"";
            return std::nullopt;
        }
    }
    const auto command = i < argc ? kCommands.find(argv[i]) : kCommands.end();
    if (command == kCommands.end()) {
        error = i < argc ? "no command \"" + std::string(argv[i]) + "\"" : "no command";
        return std::nullopt;
    }
    args.command = command->second;
    const int words = argc - i - 1;
    const bool onAlias = args.command == KernelCmdArgs::Alias;
    const int wanted = args.command == KernelCmdArgs::Edition || onAlias ? 2 : 1;
    // The count is tested first because it guards the reads of argv[i + 1] and argv[i + 2]. For
    // "edition S 42" without options, argc is 4 and i is 1, so words is 2.
    if (words != wanted || std::string_view(argv[i + 1]).empty() ||
        (onAlias && std::string_view(argv[i + 2]).empty())) {
        const bool onProcess = args.command == KernelCmdArgs::Activate || args.command == KernelCmdArgs::Deactivate;
        error = "the command " + std::string(command->first) + " takes " +
                (onAlias ? "a step and an alias"
                 : wanted == 2 ? "a step and an edition"
                 : onProcess   ? "a process"
                               : "a step");
        return std::nullopt;
    }
    args.step = argv[i + 1];
    unsigned long edition = 0;
    if (onAlias) {
        args.alias = argv[i + 2];
    } else if (wanted == 2) {
        // The upper bound is the largest 32-bit int, so the cast below keeps the value.
        if (!number(argv[i + 2], 1, 0x7fffffff, edition)) {
            error = "the edition is a number above 0";
            return std::nullopt;
        }
        args.edition = static_cast<int>(edition);
    }
    // Populate falls in both groups, so it needs the port, the data source and the user.
    const bool toKernel = args.command == KernelCmdArgs::Promote || args.command == KernelCmdArgs::Populate ||
                          args.command == KernelCmdArgs::Request || onAlias;
    const bool toDatabase = args.command != KernelCmdArgs::Promote && args.command != KernelCmdArgs::Request && !onAlias;
    if (toKernel && args.port == 0) error = "the command needs the kernel's port (-p)";
    else if (toDatabase && args.dataSource.empty()) error = "the command needs the control database (-d)";
    else if (toKernel && args.userId.empty()) error = "the command needs the warehouse user (-u)";
    // A text in error is the sign of refusal here, so the caller must pass error in empty.
    if (!error.empty()) return std::nullopt;
    return args;
}
