// zqservice: the command line of the service manager stand-in.
//
//   zqservice install <name> [--auto] [--display <text>] [--depend <name>]...
//                     <program> [argument...]
//   zqservice remove  <name>
//   zqservice start   <name> [start parameter...]      an installed service
//   zqservice start   <name> <program> [start parameter...]
//   zqservice stop    <name> [control]
//   zqservice control <name> <control>
//   zqservice status  <name>
//   zqservice query   <name>
//   zqservice list
//   zqservice start-auto
//
// install keeps the definition (servicemanager.h): the program and its
// arguments as one command line, started on demand unless --auto, with the
// services of each --depend started before it. stop sends the stop control,
// or the stopping control given (5 or 128 to 255), and waits for the
// service to end; control delivers a control and returns at once. query
// prints "<name> <state> <pid> <installed>" with the service manager's state
// number (1 stopped, 2 start pending, 3 stop pending, 4 running), the
// process id (0 when stopped) and 1 for an installed service, for programs
// that read it. list shows every installed service's status; start-auto
// starts every automatic-start service that does not run, as a system start
// would.
// Start parameters are wiped from this program's argument memory at once, as
// one of them may be a password. Ends with the statuses of exitstatus.h; a
// failure's last line on standard error carries its Windows error number.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "childprocess.h"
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
               "  zqservice install <name> [--auto] [--display <text>] [--depend <name>]...\n"
               "                    <program> [argument...]\n"
               "  zqservice remove  <name>\n"
               "  zqservice start   <name> [<program>] [start parameter...]\n"
               "  zqservice stop    <name> [control]\n"
               "  zqservice control <name> <control>\n"
               "  zqservice status  <name>\n"
               "  zqservice query   <name>\n"
               "  zqservice list\n"
               "  zqservice start-auto\n",
               stderr);
    exitWithCode(zqcode::kUsage);
}

[[noreturn]] void fail(const std::string& name, const char* what, int error) {
    const char* reason = error == win::kErrorServiceAlreadyRunning   ? "it is running already"
                         : error == win::kErrorServiceNotActive      ? "it is not running"
                         : error == win::kErrorServiceRequestTimeout ? "it did not answer in time"
                         : error == win::kErrorInvalidServiceName    ? "that is no service name"
                         : error == win::kErrorServiceDoesNotExist   ? "it is not installed"
                         : error == win::kErrorInvalidServiceControl ? "no service takes that control"
                         : error == win::kErrorServiceCannotAcceptControl ? "it stays running"
                         : error == win::kErrorServiceExists ? "it is installed already"
                         : error == win::kErrorDependentServicesRunning ? "a running service depends on it"
                         : error == win::kErrorServiceDependencyFail ? "a service it depends on did not start"
                         : error == win::kErrorServiceDependencyDeleted ? "a service it depends on is not installed"
                         : error == win::kErrorCircularDependency ? "its dependencies lead back to it"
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

// A control code given on the command line; usage when it is no number.
std::uint32_t controlArgument(const char* text) {
    char* end = nullptr;
    const unsigned long code = std::strtoul(text, &end, 10);
    if (*text == '\0' || *end != '\0' || code > 0xFFFFFFFFul) usage();
    return static_cast<std::uint32_t>(code);
}

// The state number that query prints.
std::uint32_t stateOf(const win::ServiceQuery& q) {
    if (!q.running) return win::kServiceStopped;
    if (q.reported && (q.status.currentState == win::kServiceRunning ||
                       q.status.currentState == win::kServiceStopPending))
        return q.status.currentState;
    return win::kServiceStartPending;
}

void start(int argc, char** argv) {
    const std::string name = argv[2];
    win::ServiceDefinition definition;
    const bool installed = win::readServiceDefinition(name, definition) == 0;
    if (!installed && argc == 3) fail(name, "started", win::kErrorServiceDoesNotExist);
    const int first = installed ? 3 : 4;
    const std::vector<std::string> parameters(argv + first, argv + argc);
    for (int i = first; i < argc; ++i) protectCommandLineSecret(argc, argv, i);
    int exitCode = 0;
    const int error = installed ? win::startInstalledService(name, parameters, kStartTimeoutMs, exitCode)
                                : win::startService(name, argv[3], parameters, kStartTimeoutMs, exitCode);
    if (error == win::kErrorProcessAborted) {
        std::fprintf(stderr, "zqservice: %s ended during its start with code %d\n", name.c_str(), exitCode);
        exitWithCode(error);
    }
    if (error != 0) fail(name, "started", error);
    printStatus(name);
}

void install(int argc, char** argv) {
    const std::string name = argv[2];
    int next = 3;
    win::ServiceDefinition definition;
    for (; next < argc && std::strncmp(argv[next], "--", 2) == 0; ++next) {
        const std::string option = argv[next];
        if (option == "--auto") definition.autoStart = true;
        else if (option == "--display" && next + 1 < argc) definition.displayName = argv[++next];
        else if (option == "--depend" && next + 1 < argc) definition.dependencies.push_back(argv[++next]);
        else usage();
    }
    if (next >= argc) usage();
    definition.commandLine = win::joinCommandLine(std::vector<std::string>(argv + next, argv + argc));
    if (const int error = win::createService(name, definition); error != 0) fail(name, "installed", error);
}

void list() {
    std::vector<std::string> names;
    if (const int error = win::listServices(names); error != 0) fail("the services", "listed", error);
    for (const std::string& name : names) printStatus(name);
}

void startAutomatic() {
    const std::vector<win::StartFailure> failures = win::startAutomaticServices(kStartTimeoutMs);
    for (const win::StartFailure& f : failures)
        std::fprintf(stderr, "zqservice: %s did not start: error %d (code %d)\n", f.name.c_str(), f.error,
                     f.exitCode);
    list();
    if (!failures.empty()) exitWithCode(failures.front().error);
}

void stop(const std::string& name, std::uint32_t control) {
    if (const int error = win::stopService(name, kStopTimeoutMs, control); error != 0)
        fail(name, "stopped", error);
    // The service's own exit code says whether its stop lost anything.
    printStatus(name);
    exitWithCode(stopCode(name));
}

void query(const std::string& name) {
    win::ServiceQuery q;
    if (const int error = win::queryService(name, q); error != 0) fail(name, "queried", error);
    std::printf("%s %u %d %d\n", name.c_str(), stateOf(q), q.running ? q.pid : 0, q.installed ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    guardPasswordProcess();  // a start's parameters may hold a password
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        list();
        exitWithCode(0);
    }
    if (argc == 2 && std::strcmp(argv[1], "start-auto") == 0) {
        startAutomatic();
        exitWithCode(0);
    }
    if (argc < 3) usage();
    const std::string command = argv[1], name = argv[2];
    if (command == "start") {
        start(argc, argv);
    } else if (command == "install" && argc >= 4) {
        install(argc, argv);
    } else if (command == "remove" && argc == 3) {
        if (const int error = win::removeService(name); error != 0) fail(name, "removed", error);
    } else if (command == "stop" && (argc == 3 || argc == 4)) {
        stop(name, argc == 4 ? controlArgument(argv[3]) : win::kControlStop);
    } else if (command == "control" && argc == 4) {
        if (const int error = win::controlService(name, controlArgument(argv[3])); error != 0)
            fail(name, "controlled", error);
    } else if (command == "status" && argc == 3) {
        printStatus(name);
    } else if (command == "query" && argc == 3) {
        query(name);
    } else {
        usage();
    }
    exitWithCode(0);
}
