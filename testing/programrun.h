// Test support: a program of the system run as a child process from an
// argument vector, with variables added to its environment and its standard
// output and error written to files in a scratch folder; the test awaits its
// end (bounded: a program that does not end fails the test and is killed)
// and reads its exit status and what it printed. Needs zq_win.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "boundedwait.h"
#include "childprocess.h"

namespace zqtest {

struct ProgramEnd {
    int status = -1;  // the exit status; -1 when a signal ended it
    std::string out, err;
};

class ProgramRun {
public:
    // Output goes to "<name>.out" and "<name>.err" in folder. `bound`: how
    // long its end is awaited (longer for a program whose work grows with
    // the machine's load, such as a stress run).
    ProgramRun(const ScratchFolder& folder, std::string name, std::chrono::milliseconds bound = kWaitBound)
        : folder_(folder), name_(std::move(name)), bound_(bound) {}

    // input: a file the program reads as its standard input (empty: the caller's).
    pid_t start(const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& variables,
                const std::string& input = "") const {
        win::ChildOptions options;
        options.environment = variables;
        if (!input.empty()) options.input = win::ChildStream::file(input, O_RDONLY);
        options.output = win::ChildStream::file(folder_.file(name_ + ".out"), O_WRONLY | O_CREAT | O_TRUNC);
        options.error = win::ChildStream::file(folder_.file(name_ + ".err"), O_WRONLY | O_CREAT | O_TRUNC);
        int error = 0;
        const pid_t pid = win::spawnChild(args, options, error);
        EXPECT_GT(pid, 0) << "error " << error;
        return pid;
    }

    ProgramEnd wait(pid_t pid) const {
        ProgramEnd end;
        if (pid <= 0) return end;  // it did not start (start has failed the test)
        int status = 0;
        const testing::AssertionResult ended =
            waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, name_ + "'s end", bound_);
        if (!ended) {
            ADD_FAILURE() << ended.message() << "; it is killed";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        end.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        end.out = folder_.read(name_ + ".out");
        end.err = folder_.read(name_ + ".err");
        return end;
    }

    ProgramEnd run(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& variables,
                   const std::string& input = "") const {
        return wait(start(args, variables, input));
    }

private:
    const ScratchFolder& folder_;
    std::string name_;
    std::chrono::milliseconds bound_;
};

}  // namespace zqtest
