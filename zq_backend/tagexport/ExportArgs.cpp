/*
 * Turns the command line and two environment variables into export settings. Four positional
 * arguments are copied first, then each later one is tried as a keyword and last as a switch from
 * a table. The environment step works on the same options and can override switches when it runs
 * after parsing.
 */
#include "ExportArgs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tagprogram.h"

namespace {

struct Switch {
    char letter;
    void (*apply)(ExportOptions&);
};

// Every entry sets fixed values and none restores a default, so repeating or reordering switches
// gives the same options: "/d /c" still leaves cascrel true.
constexpr Switch kSwitches[] = {
    {.letter = 's', .apply = [](ExportOptions& o) { o.schedules = true; }},
    {.letter = 'r', .apply = [](ExportOptions& o) { o.sources = false; }},
    {.letter = 'b', .apply = [](ExportOptions& o) { o.bvs = false; }},
    {.letter = 'c', .apply = [](ExportOptions& o) { o.cascades = false; }},
    {.letter = 'd',
     .apply =
         [](ExportOptions& o) {
             o.cascades = false;
             o.cascrel = true;
         }},
};

bool isSwitch(const char* argument, ExportOptions& options) {
    if (argument[0] != '/' || argument[1] == '\0') return false;
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // be, hence the unsigned char step.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    for (const Switch& s : kSwitches) {
        if (s.letter != letter) continue;
        s.apply(options);
        return true;
    }
    return false;
}

bool optional(const char* argument, ExportArgs& args) {
    return keywordValue(argument, "prefix=", args.prefix) || keywordValue(argument, "feedback=", args.feedback) ||
           isSwitch(argument, args.options);
}

// True when the variable is set to exactly "1".
bool isOne(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

// On false, args may be partly filled: the positional fields and earlier optional arguments are
// already stored when a later one is refused.
bool parseExportArgs(int argc, const char* const* argv, ExportArgs& args) {
    if (argc < 5 || std::strcmp(argv[1], "?") == 0) return false;
    args.controlFile = argv[1];
    args.database = argv[2];
    args.userId = argv[3];
    args.password = argv[kPasswordArgument];
    for (int i = 5; i < argc; ++i)
        if (!optional(argv[i], args)) return false;
    return true;
}

void applyExportEnvironment(ExportOptions& options) {
    if (isOne("PROCONLY")) {
        options.bvs = false;
        options.cascades = false;
    }
    if (isOne("PROCREL")) {
        options.bvs = false;
        options.cascades = false;
        options.cascrel = true;
    }
}
