// Helpers of the process tests: start a child with its standard output sent
// into a pipe, and read what it reports there.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ZQRC.h"

class ChildReport {
public:
    ~ChildReport() {
        if (read_ >= 0) close(read_);
    }

    // Runs start (which starts one child) while the test's standard output
    // is the pipe, so that the child inherits it as its own and what this
    // process writes meanwhile (its trace lines) is read as well.
    template <class Start>
    ZQRC start(Start start) {
        return startOnPipe([&](int pipe) {
            std::fflush(stdout);
            const int saved = dup(1);
            dup2(pipe, 1);
            ZQRC rc = start();
            std::fflush(stdout);
            dup2(saved, 1);
            close(saved);
            return rc;
        });
    }

    // Runs start with the pipe's write end, which it makes the child's
    // standard output itself (win::ChildOptions).
    template <class Start>
    ZQRC startOnPipe(Start start) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return ZQRC(-1);
        ZQRC rc = start(ends[1]);
        close(ends[1]);
        read_ = ends[0];
        return rc;
    }

    // Reads until the text holds until (or the pipe closes when until is
    // empty); gives up after a minute.
    std::string read(const std::string& until = {}) {
        while (until.empty() || text_.find(until) == std::string::npos) {
            pollfd p{read_, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) break;
            char buf[4096];
            const ssize_t n = ::read(read_, buf, sizeof buf);
            if (n <= 0) break;
            text_.append(buf, static_cast<std::size_t>(n));
        }
        return text_;
    }

    // The values reported under a key, in order.
    std::vector<std::string> values(const std::string& key) const {
        std::vector<std::string> out;
        std::istringstream in(text_);
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, key.size() + 1, key + " ") == 0) out.push_back(line.substr(key.size() + 1));
        return out;
    }
    std::string value(const std::string& key) const {
        const auto all = values(key);
        return all.empty() ? std::string() : all.front();
    }

private:
    int read_ = -1;
    std::string text_;
};
