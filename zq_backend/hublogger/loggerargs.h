// The logger's run parameters and the two ways they are given: the console
// command line and the service start parameters.
//
// Console (the flags compare without regard to case; a value follows its
// flag without a blank):
//   (no argument)                          from the service parameters in the registry
//   database qualifier userid password [purgecnt]
//                                          positional, when none of the first
//                                          four begins with "-"; purgecnt only
//                                          when it is the fifth and last
//   -d<database> -u<userid> -p<password> [-q<qualifier>] [-g<purge limit>]
//                                          in any order; the qualifier is
//                                          "RZT" when -q is absent
// Fewer than four arguments, more than six, a first argument that begins
// with "?", an unknown flag or a missing -d or -u is a usage error (5002).
// An empty password (an empty positional one, "-p" alone or no -p) is taken
// from $ZQ_PASSWORD_FILE or $ZQ_PASSWORD (passwordsource.h).
//
// Service start parameters: none (from the registry), or database,
// qualifier, userid and password (more are ignored); one to three are
// refused with 9171.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ServiceParameters.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

struct LoggerParameters : ServiceParameters {
    // 0: the purge limit is the configuration value LOGPURGELIMIT.
    std::uint32_t purgeLimit = 0;
};

// The most arguments the console form takes, the program name not counted.
inline constexpr std::size_t kMaxConsoleArguments = 6;

// The console arguments, the program name first. Success, or 5002.
ZQRC ParseArgs(const std::vector<std::string>& args, LoggerParameters& parameters);
// The service start parameters, the service name first. Success, or 9171.
ZQRC ServiceArgs(const std::vector<std::string>& args, LoggerParameters& parameters);
// Clears the screen of a console, then writes the usage text to standard output.
void PrintUsage();
// Wipes the arguments that carry a password from the process's argument
// memory (commandline.h): the fourth of the positional form, every -p flag.
// Call it from main before other threads start.
void protectPasswordArguments(int argc, char** argv);
