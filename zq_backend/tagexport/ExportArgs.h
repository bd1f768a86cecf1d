// The command line of tagexport:
//
//   tagexport <control file> <database> <user id> <password>
//             [prefix=<p>] [feedback=<path>] [/s] [/r] [/b] [/c] [/d]
//
// The optional arguments come in any order and number: a keyword argument
// begins with its keyword, in any letter case, and its value is the rest (a
// later one counts over an earlier one); a switch is known by its first two
// characters in any letter case, so "/S" and "/sched" are "/s":
//
//   /s  schedules on        /r  sources off        /b  child steps off
//   /c  cascades off        /d  cascades off, cascade relations on
//
// Then the environment: PROCONLY=1 turns child steps and cascades off,
// PROCREL=1 as well and cascade relations on; any other value does nothing.
#pragma once

#include <string>

#include "exporttable.h"

struct ExportArgs {
    std::string controlFile;
    std::string database;
    std::string userId;
    std::string password;
    std::string prefix = "RZT";
    std::string feedback;
    ExportOptions options;
};

// False for a usage error: fewer than four positional arguments, "?" first,
// or an optional argument that is neither a keyword nor a switch.
bool parseExportArgs(int argc, const char* const* argv, ExportArgs& args);

// Applies PROCONLY and then PROCREL to the options.
void applyExportEnvironment(ExportOptions& options);

// The password's position in the argument vector.
inline constexpr int kPasswordArgument = 4;
