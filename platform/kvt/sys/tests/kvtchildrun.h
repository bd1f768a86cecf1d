// Test support: runs the helper program kvtsys_child in a scratch folder of
// its own, with the environment given (KVT_FAULT, KVT_KILLPOINT, ...), and
// hands back its exit status and the folder to inspect afterwards.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "targetpaths.h"

extern char** environ;

namespace kvttest {

class ChildRun {
public:
    ChildRun() = default;

    // Starts the helper with `arguments` in the folder, the variables of
    // `environment` ("NAME=value") added to the test's own; answers its pid.
    pid_t start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        std::vector<std::string> args{KVTSYS_CHILD, folder_.path().string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env(environment);
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        for (std::string& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, KVTSYS_CHILD, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
        return pid;
    }

    // The exit status of a started helper; -1 when it did not exit normally.
    static int wait(pid_t pid) {
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    // Runs the helper to its end (or its kill point): its exit status.
    int run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        return wait(start(arguments, environment));
    }

    const zqtest::ScratchFolder& folder() const { return folder_; }

private:
    zqtest::ScratchFolder folder_{"kvtchild"};
};

}  // namespace kvttest
