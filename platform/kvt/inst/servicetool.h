// Runs the service manager's command line, $KVT_INSTALL_PATH/bin/zqservice,
// for the instance control: from an argument vector, never a shell or PATH,
// with what it writes captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::inst {

struct ServiceToolRun {
    int code = 0;        // its full code: the exit-code line, else its exit status
    std::string output;  // what it wrote on standard output
};

// Runs zqservice with the arguments to its end: 0 and the run, or the
// reason code when it cannot be run (no install path, no program).
int32_t runServiceTool(const std::vector<std::string>& arguments, ServiceToolRun& run);

}  // namespace kvt::inst
