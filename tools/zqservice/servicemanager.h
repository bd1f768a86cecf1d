// The service manager stand-in: installs, starts, stops, queries and removes
// the services of the warehouse programs, each a process of its own, as the
// system's service control manager does. The program zqservice is its
// command line.
//
// Definitions: an installed service's definition is kept in the registry
// stand-in as the service control manager keeps it, in the key
// "SYSTEM\CurrentControlSet\Services\<name>": DisplayName, ImagePath (the
// command line, an expandable text), Start (2 automatic, 3 on demand),
// DependOnService (the names of the services it needs, a multi-text), Type
// (16, a process of its own), ErrorControl (1) and ObjectName (the account).
// Names may hold blanks ("XTServer at SAMPLE"); the registry and the
// service folder keep them encoded.
//
// Start: the command line is split into an argument vector (splitCommandLine,
// never a shell) and the program started in a session of its own, with
// standard input from /dev/null and standard output and error appended to
// name.log, and with ZQ_SERVICE_NAME, ZQ_SERVICE_DIR and ZQ_SERVICE_TYPE set,
// which makes its dispatcher run the service; the start parameters wait in
// name.args (0600) for the dispatcher. The services it depends on are
// started first. The process id goes to name.pid with the process's start
// time, so that a later stop never signals another process that has taken
// over the number.
// Stop: SIGTERM, which the service's control thread hands to its handler as
// the stop control (or another stopping control, see below); then a wait
// until the process has ended, or until the service has answered the
// control by reporting running (it refused to stop).
// Controls: 1 is SIGTERM, 4 SIGUSR1, 5 SIGPWR; a user-defined control (128
// to 255) is written to name.control, then SIGUSR2 tells the service.
//
// Results are 0 or the Windows error numbers of servicecontrol.h (123 a bad
// name, 1056 already running, 1062 not running, 1053 no answer in time, 1067
// ended during its start, 1052 a control that no service takes, 1060 not
// installed, 1061 the service stayed running after a stop control, 1073
// installed already, 1051 a running service depends on it, 1068 a service it
// depends on failed to start, 1075 a service it depends on is not installed,
// 1059 its dependencies lead back to it), else an errno.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "servicecontrol.h"

namespace win {

inline constexpr int kErrorDependentServicesRunning = 1051;
inline constexpr int kErrorCircularDependency = 1059;
inline constexpr int kErrorServiceDependencyFail = 1068;
inline constexpr int kErrorServiceExists = 1073;
inline constexpr int kErrorServiceDependencyDeleted = 1075;

inline constexpr std::uint32_t kStartAutomatic = 2;
inline constexpr std::uint32_t kStartOnDemand = 3;

// The registry key of the installed services' definitions.
inline constexpr char16_t kServicesKey[] = u"SYSTEM\\CurrentControlSet\\Services";

struct ServiceQuery {
    bool installed = false; // the service has a definition
    bool running = false;   // the recorded process is alive
    int pid = 0;            // its process id while it runs
    bool reported = false;  // status holds the service's last report
    ServiceStatus status;
    // The process ended without reporting stopped; exitCode is the code of
    // its exit-code line in name.log. A process that ends without reporting
    // leaves its code nowhere else, so without that line (a program that
    // ended with 0 writes none, nor does one whose disk is full) the code is
    // unknown: exitCodeKnown is false and exitCode 0.
    bool aborted = false;
    bool exitCodeKnown = false;
    int exitCode = 0;
};

// What an installed service is.
struct ServiceDefinition {
    std::string displayName{};  // the service's name when empty
    std::string commandLine{};  // the program and its arguments (joinCommandLine)
    bool autoStart = false;     // started by start-auto, as at a system start
    std::vector<std::string> dependencies{};
    std::uint32_t type = kServiceWin32OwnProcess;
    std::string account = "LocalSystem";

    bool operator==(const ServiceDefinition&) const = default;
};

// Installs a service: 1073 when one of that name is installed, EINVAL for
// an empty command line or a dependency that is no service name.
int createService(const std::string& name, const ServiceDefinition& definition);
// Reads an installed service's definition: 1060 when there is none.
int readServiceDefinition(const std::string& name, ServiceDefinition& definition);
// Removes the definition: 1060 when the service is not installed. A running
// service goes on running until it stops.
int removeService(const std::string& name);
// The installed services' names, sorted.
int listServices(std::vector<std::string>& names);

// Starts an installed service with its definition's command line, after
// the services it depends on (each waited for up to timeoutMs to report
// running; one that runs already is left as it is), and waits up to
// timeoutMs for it to report running. When it ends first (1067), exitCode
// receives the code of its exit-code line (exitstatus.h) in name.log, else
// its exit status; when a dependency fails, that is the dependency's.
int startInstalledService(const std::string& name, const std::vector<std::string>& parameters,
                          unsigned timeoutMs, int& exitCode);
// Starts a program that is not installed as the service name.
int startService(const std::string& name, const std::string& program,
                 const std::vector<std::string>& parameters, unsigned timeoutMs, int& exitCode);
// A service's failed start, by name.
struct StartFailure {
    std::string name;
    int error = 0;
    int exitCode = 0;
};
// Starts every automatic-start service that does not run, as a system start
// would, in name order (dependencies first); the ones that failed.
std::vector<StartFailure> startAutomaticServices(unsigned timeoutMs);

// Sends the stop control, or another control that stops the service
// (kControlShutdown or a user-defined one), and waits up to timeoutMs for
// its process to end; 1061 when the service answered by reporting running,
// 1051 (nothing sent) while an installed service that depends on it runs.
int stopService(const std::string& name, unsigned timeoutMs, std::uint32_t control = kControlStop);
// Waits up to timeoutMs for the running service's process to end, sending
// nothing: 0 when it has ended, 1062 when it does not run, 1053 when it
// still runs.
int awaitServiceEnd(const std::string& name, unsigned timeoutMs);
// Delivers a control and returns without waiting.
int controlService(const std::string& name, std::uint32_t control);
int queryService(const std::string& name, ServiceQuery& query);

}  // namespace win
