// zqkernelcmd: kernel commands from the command line (kernelcmdargs.h for
// its forms). Ends with the status of exitstatus.h; a code other than 0 is
// the last line on standard error.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "ZQSTRING.h"
#include "exitstatus.h"
#include "kernelcmdargs.h"
#include "kernelcommands.h"
#include "listenaddress.h"
#include "passwordsource.h"

int main(int argc, char** argv) {
    std::string error;
    // The command line is judged first, so a malformed one is reported before the password is
    // looked for.
    const auto args = parseKernelCmdArgs(argc, argv, error);
    if (!args) {
        std::cerr << "zqkernelcmd: " << error << "\n" << kernelCmdUsage();
        // The code below dereferences args, so it relies on exitWithCode not returning.
        exitWithCode(5002);
    }
    // Filled before the switch because every command takes it; a failure here or in the address
    // set-up ends the run before a command starts.
    ZQSTRING password;
    if (ZQRC rc = passwordFromEnvironment(password); rc != 0) {
        std::cerr << "zqkernelcmd: the password file cannot be used\n";
        exitWithCode(rc.GetCode());
    }
    // The kernel listens where the services do.
    if (ZQRC rc = useListenAddressParameter(); rc != 0) {
        std::cerr << "zqkernelcmd: the service parameter ListenAddress names no address\n";
        exitWithCode(rc.GetCode());
    }
    int code = 0;
    // An exception from a command becomes code 1, so that such a run also ends through the
    // exitWithCode below.
    try {
        // No default is needed: the parser yields only commands from its table, and each of those
        // has a case.
        switch (args->command) {
        case KernelCmdArgs::Promote: code = promoteStep(*args, password, std::cout); break;
        case KernelCmdArgs::Request: code = requestPopulation(*args, password, std::cout); break;
        case KernelCmdArgs::Populate: code = populateStep(*args, password, std::cout); break;
        case KernelCmdArgs::Edition: code = showEdition(*args, password, std::cout); break;
        // Activate and deactivate share one function and differ only in the flag.
        case KernelCmdArgs::Activate: code = activateProcess(*args, password, true, std::cout); break;
        case KernelCmdArgs::Deactivate: code = activateProcess(*args, password, false, std::cout); break;
        case KernelCmdArgs::Alias: code = makeAlias(*args, password, std::cout); break;
        }
    } catch (const std::exception& e) {
        std::cerr << "zqkernelcmd: " << e.what() << "\n";
        code = 1;
    }
    exitWithCode(code);
}
