// The service manager stand-in: starts, stops and queries the services of
// the warehouse programs, each a process of its own, through the files of
// the service folder (servicecontrol.h). The program zqservice is its
// command line.
//
// Start: the program is started from an argument vector (never a shell) in a
// session of its own, with standard input from /dev/null and standard output
// and error appended to name.log, and with ZQ_SERVICE_NAME and ZQ_SERVICE_DIR
// set, which makes its dispatcher run the service; the start parameters wait
// in name.args (0600) for the dispatcher. The process id goes to name.pid
// with the process's start time, so that a later stop never signals another
// process that has taken over the number.
// Stop: SIGTERM, which the service's control thread hands to its handler as
// the stop control (or another stopping control, see below); then a wait
// until the process has ended, or until the service has answered the
// control by reporting running (it refused to stop).
// Controls: 1 is SIGTERM, 4 SIGUSR1, 5 SIGPWR; a user-defined control (128
// to 255) is written to name.control, then SIGUSR2 tells the service.
// Installed services: name.def holds the program, its arguments and the
// start type, so that a start needs the name alone.
//
// Results are 0 or the Windows error numbers of servicecontrol.h (123 a bad
// name, 1056 already running, 1062 not running, 1053 no answer in time, 1067
// ended during its start, 1052 a control that no service takes, 1060 not
// installed, 1061 the service stayed running after a stop control), else an
// errno.
#pragma once

#include <string>
#include <vector>

#include "servicecontrol.h"

namespace win {

struct ServiceQuery {
    bool installed = false; // name.def exists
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

// Starts the service and waits up to timeoutMs for it to report running.
// When it ends first (1067), exitCode receives the code of its exit-code line
// (exitstatus.h) in name.log, else its exit status.
int startService(const std::string& name, const std::string& program,
                 const std::vector<std::string>& parameters, unsigned timeoutMs, int& exitCode);
// Starts an installed service with its definition's program and arguments.
int startInstalledService(const std::string& name, const std::vector<std::string>& parameters,
                          unsigned timeoutMs, int& exitCode);
// Sends the stop control, or another control that stops the service
// (kControlShutdown or a user-defined one), and waits up to timeoutMs for
// its process to end; 1061 when the service answered by reporting running.
int stopService(const std::string& name, unsigned timeoutMs, std::uint32_t control = kControlStop);
// Delivers a control and returns without waiting.
int controlService(const std::string& name, std::uint32_t control);
int queryService(const std::string& name, ServiceQuery& query);

// What an installed service runs: the program (a path), its arguments and
// whether the system starts it by itself (the manager keeps the flag, it
// starts nothing by itself).
struct ServiceDefinition {
    std::string program;
    std::vector<std::string> arguments;
    bool autoStart = false;
};

// Installs (or replaces) the service's definition; removes it. Removing a
// service that is not installed gives 1060; a running service goes on.
int installService(const std::string& name, const ServiceDefinition& definition);
int removeService(const std::string& name);
int readServiceDefinition(const std::string& name, ServiceDefinition& definition);

}  // namespace win
