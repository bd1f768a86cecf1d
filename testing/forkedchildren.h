// Test support: functions run in forked child processes of the test, each
// ending its child with its result, so that a test can see what a process
// leaves behind when a kill point ends it (KVT_KILLPOINT_STATUS) or what
// several processes do to one file at once. Waits are bounded: a child
// that has not ended within the bound fails the test and is killed.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "boundedwait.h"

namespace zqtest {

// Runs each body in a child process of its own, all at once, and answers
// their exit statuses in order (a body's result, the status of whatever
// ended it with _exit, -1 for a child that could not start or was
// signalled).
inline std::vector<int> inChildren(const std::vector<std::function<int()>>& bodies) {
    std::vector<pid_t> pids;
    for (const auto& body : bodies) {
        const pid_t pid = fork();
        if (pid == 0) _exit(body() & 0xFF);
        pids.push_back(pid);
    }
    std::vector<int> statuses;
    for (pid_t pid : pids) {
        int status = 0;
        if (pid < 0) {
            statuses.push_back(-1);
            continue;
        }
        const testing::AssertionResult ended =
            waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, "the end of child process " + std::to_string(pid));
        if (!ended) {
            ADD_FAILURE() << ended.message() << "; it is killed";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            statuses.push_back(-1);
            continue;
        }
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}

inline int inChild(const std::function<int()>& body) { return inChildren({body}).front(); }

}  // namespace zqtest
