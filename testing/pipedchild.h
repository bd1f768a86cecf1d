// Test support: a helper program of a test, started from an argument vector
// with its standard input and output on pipes and variables added to its
// environment; the test reads the lines it prints and tells it lines. The
// program is awaited when the object goes away (its input closed first, so
// a program that waits for a line ends). Needs zq_win.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "childprocess.h"

namespace zqtest {

class PipedChild {
public:
    PipedChild(const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& variables) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) return;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        win::ChildOptions options;
        options.environment = variables;
        options.input = win::ChildStream::descriptor(toChild[0]);
        options.output = win::ChildStream::descriptor(fromChild[1]);
        int error = 0;
        pid_ = win::spawnChild(args, options, error);
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
    }
    ~PipedChild() {
        if (in_) fclose(in_);
        if (out_) fclose(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    pid_t pid() const { return pid_; }
    // The next line the program prints; empty when it ended instead.
    std::string line() {
        char buffer[256];
        if (!out_ || !fgets(buffer, sizeof buffer, out_)) return "";
        std::string l(buffer);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        return l;
    }
    // Writes the text and a line end to the program's input.
    void tell(const std::string& text) {
        if (!in_) return;
        fputs((text + "\n").c_str(), in_);
        fflush(in_);
    }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

}  // namespace zqtest
