// A service program for the tests of the service shell: its work routine
// writes its start parameters to standard output and waits; the program
// writes how start ended. With ZQ_PROBE_FAIL set, the program ends with that
// code before it starts the service; with ZQ_PROBE_WORK_FAIL set, the work
// routine ends the process with that code, as a program does after a fatal
// error once the service runs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZQNTService.h"
#include "exitstatus.h"

namespace {

std::uint32_t work(void* argument) {
    const auto* args = static_cast<const tThreadArgs*>(argument);
    if (const char* fail = std::getenv("ZQ_PROBE_WORK_FAIL")) exitWithCode(std::atoi(fail));
    std::string line = "work " + std::to_string(args->argc);
    for (int i = 0; i < args->argc && i < tThreadArgs::kMaxArgs; ++i) line += std::string(" ") + args->argv[i];
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main() {
    if (const char* fail = std::getenv("ZQ_PROBE_FAIL")) exitWithCode(std::atoi(fail));
    ZQNTService service("zqprobe", ZQNTService::kOwnProcess, work);
    const ZQRC rc = service.start();
    std::printf("start ended with %d\n", rc.GetCode());
    exitWithCode(rc.GetCode());
}
