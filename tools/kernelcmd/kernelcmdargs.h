// The command line of zqkernelcmd:
//
//   zqkernelcmd [options] promote <step>
//   zqkernelcmd [options] populate <step>
//   zqkernelcmd [options] request <step>
//   zqkernelcmd [options] edition <step> <edition>
//   zqkernelcmd [options] alias <step> <alias>
//   zqkernelcmd [options] activate <process>
//   zqkernelcmd [options] deactivate <process>
//
//   -p <port>         the kernel's port (promote, populate, request, alias)
//   -u <user id>      the warehouse user whose password proves the
//                     requests, and the control database's log-on
//   -d <data source>  the control database (populate, edition, activate,
//                     deactivate)
//   -q <prefix>       its tables' prefix (default RZT)
//   -t <seconds>      how long to wait for an answer (default 600)
//
// "request" asks for a population and waits for nothing. "alias" has the
// server make the view of an alias that the step's definition holds on the
// step's target (the step in test or production) and awaits the answer. "activate" and
// "deactivate" set whether the process's schedule is on, which a population
// of the process needs. The password, the user's proof and the control
// database's, comes from $ZQ_PASSWORD_FILE or $ZQ_PASSWORD, never from the
// command line. The kernel is reached on this machine where the services
// listen (the service parameter ListenAddress).
#pragma once

#include <optional>
#include <string>

struct KernelCmdArgs {
    enum Command { Promote, Populate, Request, Edition, Activate, Deactivate, Alias };
    Command command = Promote;
    std::string step;  // or the process, for activate and deactivate
    int edition = 0;
    std::string alias;  // alias: the name of one of the step's aliases
    unsigned port = 0;
    std::string userId;
    std::string dataSource;
    std::string prefix = "RZT";
    unsigned waitSeconds = 600;
};

// The arguments after the program name; none, with why in error, when the
// command line is not one of the forms above.
std::optional<KernelCmdArgs> parseKernelCmdArgs(int argc, const char* const* argv, std::string& error);

// The usage lines.
const char* kernelCmdUsage();
