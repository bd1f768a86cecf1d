// zqservice: the command line of the service manager stand-in.
//
//   zqservice start  <name> <program> [start parameter...]
//   zqservice stop   <name>
//   zqservice status <name>
//
// Start parameters are wiped from this program's argument memory at once, as
// one of them may be a password. Ends with the statuses of exitstatus.h; a
// failure's last line on standard error carries its Windows error number.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commandline.h"
#include "exitstatus.h"
#include "passwordsource.h"
#include "servicemanager.h"
#include "zqcodes.h"

namespace {

constexpr unsigned kStartTimeoutMs = 30000;
// Long enough for a service that finishes its work before it stops.
constexpr unsigned kStopTimeoutMs = 60000;

[[noreturn]] void usage() {
    std::fputs("Usage:\n"
               "  zqservice start  <name> <program> [start parameter...]\n"
               "  zqservice stop   <name>\n"
               "  zqservice status <name>\n",
               stderr);
    exitWithCode(zqcode::kUsage);
}

[[noreturn]] void fail(const std::string& name, const char* what, int error) {
    const char* reason = error == win::kErrorServiceAlreadyRunning   ? "it is running already"
                         : error == win::kErrorServiceNotActive      ? "it is not running"
                         : error == win::kErrorServiceRequestTimeout ? "it did not answer in time"
                         : error == win::kErrorInvalidServiceName    ? "that is no service name"
                                                                      : std::strerror(error);
    std::fprintf(stderr, "zqservice: %s could not be %s: %s\n", name.c_str(), what, reason);
    exitWithCode(error);
}

void printStatus(const std::string& name) {
    win::ServiceQuery q;
    if (const int error = win::queryService(name, q); error != 0) fail(name, "queried", error);
    if (q.running && q.reported && q.status.currentState == win::kServiceRunning)
        std::printf("%s: running (pid %d)\n", name.c_str(), q.pid);
    else if (q.running)
        std::printf("%s: %s (pid %d)\n", name.c_str(),
                    q.reported && q.status.currentState == win::kServiceStopPending ? "stop pending"
                                                                                     : "start pending",
                    q.pid);
    else if (q.aborted && q.exitCodeKnown)
        std::printf("%s: ended without stopping (exit code %d)\n", name.c_str(), q.exitCode);
    else if (q.aborted)
        std::printf("%s: ended without stopping (exit code unknown)\n", name.c_str());
    else if (q.reported)
        std::printf("%s: stopped (exit code %u)\n", name.c_str(),
                    q.status.win32ExitCode ? q.status.win32ExitCode : q.status.serviceSpecificExitCode);
    else
        std::printf("%s: stopped\n", name.c_str());
}

// The code a stop ends with: the service's own exit code. A service that
// ended without reporting stopped and left no exit-code line may have lost
// work (a full disk takes the line and the report alike), so its unknown
// code is a failure: 1067, the process ended unexpectedly.
int stopCode(const std::string& name) {
    win::ServiceQuery q;
    if (win::queryService(name, q) != 0) return 0;  // it stopped; nothing more is known
    if (q.aborted && !q.exitCodeKnown) {
        std::fprintf(stderr, "zqservice: %s ended without reporting its stop: exit code unknown\n", name.c_str());
        return win::kErrorProcessAborted;
    }
    if (q.aborted) return q.exitCode;
    return q.reported ? static_cast<int>(q.status.win32ExitCode) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    guardPasswordProcess();  // a start's parameters may hold a password
    if (argc < 3) usage();
    const std::string command = argv[1], name = argv[2];
    if (command == "start" && argc >= 4) {
        const std::string program = argv[3];
        std::vector<std::string> parameters(argv + 4, argv + argc);
        for (int i = 4; i < argc; ++i) protectCommandLineSecret(argc, argv, i);
        int exitCode = 0;
        const int error = win::startService(name, program, parameters, kStartTimeoutMs, exitCode);
        if (error == win::kErrorProcessAborted) {
            std::fprintf(stderr, "zqservice: %s ended during its start with code %d\n",
                         name.c_str(), exitCode);
            exitWithCode(error);
        }
        if (error != 0) fail(name, "started", error);
        printStatus(name);
    } else if (command == "stop" && argc == 3) {
        if (const int error = win::stopService(name, kStopTimeoutMs); error != 0)
            fail(name, "stopped", error);
        // The service's own exit code says whether its stop lost anything.
        printStatus(name);
        exitWithCode(stopCode(name));
    } else if (command == "status" && argc == 3) {
        printStatus(name);
    } else {
        usage();
    }
    exitWithCode(0);
}
