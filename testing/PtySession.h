// Test support: a program run under a terminal of its own (forkpty), as a
// person would run it. The test starts an argument vector (with variables
// added to its environment), waits for a text to appear on the screen
// within a bound, types text, Enter, Backspace and Ctrl-C, reads the raw
// screen as captured, asks whether the terminal echoes, and awaits the exit
// status. The program is killed when the session goes. Std and POSIX only.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zqtest {

class PtySession {
public:
    using Clock = std::chrono::steady_clock;

    PtySession(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        // Everything the child needs is made before the fork: after it, the
        // child only calls what is safe in a forked child of a threaded process.
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        struct winsize size {};
        size.ws_row = 50;
        size.ws_col = 200;
        m_pid = forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
    }
    ~PtySession() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_master >= 0) close(m_master);
    }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Waits until `text` appears on the screen after what earlier expects
    // matched; true when it did within `bound` (the match is then consumed).
    bool expect(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        const auto deadline = Clock::now() + bound;
        for (;;) {
            const size_t at = m_screen.find(text, m_matched);
            if (at != std::string::npos) {
                m_matched = at + text.size();
                return true;
            }
            if (Clock::now() >= deadline || !pump(deadline)) return m_screen.find(text, m_matched) != std::string::npos;
        }
    }

    void send(const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(m_master, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    void enter() { send("\r"); }
    void backspace() { send("\x7f"); }
    void ctrlC() { send("\x03"); }

    // The raw screen as captured so far (what is waiting is read first).
    const std::string& screen() {
        pump(Clock::now());
        return m_screen;
    }

    // Whether the terminal now echoes what is typed.
    bool echoes() const {
        struct termios t {};
        return tcgetattr(m_master, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }

    // The exit status (128 + the signal for a program a signal ended), or -1
    // when it did not end within `bound`.
    int wait(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        const auto deadline = Clock::now() + bound;
        while (!m_ended) {
            int status = 0;
            const pid_t got = waitpid(m_pid, &status, WNOHANG);
            if (got == m_pid) {
                m_ended = true;
                m_status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
                break;
            }
            if (Clock::now() >= deadline) return -1;
            pump(Clock::now() + std::chrono::milliseconds(10));
        }
        pump(Clock::now());
        return m_status;
    }

    void signal(int number) const { kill(m_pid, number); }

private:
    // Reads what the program wrote until `deadline`: false when the terminal
    // is closed.
    bool pump(Clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{m_master, POLLIN, 0};
            const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
            if (ready <= 0) return ready == 0;
            char buffer[4096];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0) return false;
            m_screen.append(buffer, static_cast<size_t>(n));
            if (left <= 0) continue;  // drain what is there, then return
            return true;
        }
    }

    int m_master = -1;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = -1;
    std::string m_screen;
    size_t m_matched = 0;
};

}  // namespace zqtest
