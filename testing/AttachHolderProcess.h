// Test support of the engine family (header-only): a process that holds an
// attachment to the current instance (the attach tests' holder program,
// given by its path), its output and input on pipes; its input is closed
// when the object goes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace zqtest {

class AttachHolderProcess {
public:
    explicit AttachHolderProcess(const char* program) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* const argv[] = {const_cast<char*>(program), nullptr};
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        m_output = fdopen(out[0], "r");
    }
    ~AttachHolderProcess() {
        if (m_input >= 0) close(m_input);
        if (m_output) fclose(m_output);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    AttachHolderProcess(const AttachHolderProcess&) = delete;
    AttachHolderProcess& operator=(const AttachHolderProcess&) = delete;

    // The next SQL code it prints (its own calls are bounded); 1 when it ended instead.
    int32_t code() {
        char line[64];
        return m_output && std::fgets(line, sizeof line, m_output) ? std::atoi(line) : 1;
    }
    // Ends its input: it detaches and prints that code.
    void release() {
        close(m_input);
        m_input = -1;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    FILE* m_output = nullptr;
};

}  // namespace zqtest
