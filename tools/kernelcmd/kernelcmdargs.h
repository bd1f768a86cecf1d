// The command line of zqkernelcmd:
//
//   zqkernelcmd [options] promote <step>
//   zqkernelcmd [options] populate <step>
//   zqkernelcmd [options] request <step>
//   zqkernelcmd [options] edition <step> <edition>
//
//   -p <port>         the kernel's port (promote, populate, request)
//   -u <user id>      the warehouse user whose password proves the
//                     requests, and the control database's log-on
//   -d <data source>  the control database (populate, edition)
//   -q <prefix>       its tables' prefix (default RZT)
//   -t <seconds>      how long to wait for an answer (default 600)
//
// "request" asks for a population and waits for nothing. The password,
// the user's proof and the control database's, comes from
// $ZQ_PASSWORD_FILE or $ZQ_PASSWORD, never from the command line. The
// kernel is reached on this machine where the services listen (the service
// parameter ListenAddress).
#pragma once

#include <optional>
#include <string>

struct KernelCmdArgs {
    enum Command { Promote, Populate, Request, Edition };
    Command command = Promote;
    std::string step;
    int edition = 0;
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
