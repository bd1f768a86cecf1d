// The command line of tagimport:
//
//   tagimport <tag file> <log folder | x> <database> <user id> <password>
//             [prefix=<p>] [feedback=<path>] [<checkpoint>]
//
// The optional arguments come in any order: a keyword argument begins with
// its keyword, in any letter case, and its value is the rest; a later one
// counts over an earlier one. An argument of decimal digits only is the
// checkpoint to restart after (its full width; one too large for it is
// refused).
#pragma once

#include <string>

#include "chkpid.h"

struct ImportArgs {
    std::string tagFile;
    std::string logDir;
    std::string database;
    std::string userId;
    std::string password;
    std::string prefix = "RZT";
    std::string feedback;
    Chkpid restart = 0;
};

// False for a usage error: fewer than five positional arguments, "?" first,
// or an optional argument that is neither a keyword nor a number.
bool parseImportArgs(int argc, const char* const* argv, ImportArgs& args);

// The password's position in the argument vector.
inline constexpr int kPasswordArgument = 5;
