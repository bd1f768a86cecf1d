// A program of the process tests: starts the probe under another account
// without the right to change user, and prints what that start and a plain
// start after it answered. Run as root, it first drops to nobody. It is a
// program of its own, not a forked copy of the test, so that it starts with
// one thread and no lock held by a thread that a fork would leave behind.
//
//   zq_unprivileged_start <probe folder> <probe file name>
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ZQabsFactory.h"
#include "ZQabsProcess.h"

int main(int argc, char** argv) {
    if (argc != 3) return 1;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        return 2;
    std::unique_ptr<ZQabsProcess> process(
        ZQabsFactory::Instance()->CreateProcessW(argv[2], argv[1], "", 0));
    const ZQRC rc = process->StartProcess("zqagent", "agent-secret");
    const ZQRC again = process->StartProcess();  // not running: would start
    (void)process->TerminateProcess();           // ends whatever did start
    const std::string seen = std::to_string(rc.GetCode()) + "|" +
                             std::to_string(rc.GetSecondaryCode()) + "|" +
                             std::to_string(rc.GetDomain()) + "|" +
                             std::string(rc.GetMethodName().toAscii()) + "|" +
                             std::string(rc.GetComment().toAscii()) + "|" +
                             std::to_string(again.GetCode());
    std::fputs(seen.c_str(), stderr);
    return 0;
}
