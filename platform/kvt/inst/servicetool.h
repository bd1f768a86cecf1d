// Runs the service manager's command line, $KVT_INSTALL_PATH/bin/zqservice,
// for the instance control and the cluster calls: from an argument vector,
// never a shell or PATH, with what it writes captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sqloproc.h"

namespace kvt::inst {

struct ServiceToolRun {
    int code = 0;        // its full code: the exit-code line, else its exit status
    std::string output;  // what it wrote on standard output
};

// Runs zqservice with the arguments to its end: 0 and the run, or the
// reason code when it cannot be run (no install path, no program).
int32_t runServiceTool(const std::vector<std::string>& arguments, ServiceToolRun& run);

// What `zqservice query` tells of a service: the manager's state number
// (1 stopped, 2 start pending, 3 stop pending, 4 running), its process and
// whether it is installed.
struct ServiceToolState {
    uint32_t state = 1;
    int pid = 0;
    bool installed = false;
};

// Asks the manager after the service: 0 with `code` the tool's code (0, or
// the manager's error such as 123 for a name that is none) and the state;
// the reason code when the tool cannot be run.
int32_t queryServiceTool(const std::string& name, ServiceToolState& state, int& code);

// A run of zqservice that goes on while its caller does other things, such
// as a start or a stop whose progress the caller follows by queries.
class ServiceToolChild {
public:
    ServiceToolChild() = default;
    ~ServiceToolChild();  // waits for a run that still goes on
    ServiceToolChild(const ServiceToolChild&) = delete;
    ServiceToolChild& operator=(const ServiceToolChild&) = delete;

    // Starts the run: 0, or the reason code when it cannot be started.
    int32_t start(const std::vector<std::string>& arguments);
    // True while the run goes on.
    bool running() const;
    // Waits for the run's end: 0 and the run (the tool's full code and its
    // output), or the reason code; SQLO_CALL_FAILED when none was started.
    int32_t finish(ServiceToolRun& run);

private:
    SQLO_PROCESS_ID m_pid = 0;
    int m_output = -1;
    int m_errors = -1;
};

}  // namespace kvt::inst
