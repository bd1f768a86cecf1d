#include "childprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Closes every descriptor from 3 up except keep. Runs in the child between
// fork and exec, so it uses only async-signal-safe calls.
void closeInherited(int keep, long maxDescriptor) {
    const bool below = keep == 3 || close_range(3, keep - 1, 0) == 0;
    if (below && close_range(keep + 1, ~0U, 0) == 0) return;
    // No close_range here: close them one by one.
    for (int fd = 3; fd < maxDescriptor; ++fd)
        if (fd != keep) close(fd);
}

// The child's side: everything between fork and exec, async-signal-safe.
// Reports the failing call's error number through the pipe and ends.
[[noreturn]] void runChild(const char* path, char* const* argv, const ChildAccount* account,
                           bool newSession, int report, long maxDescriptor) {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    int error = 0;
    if (newSession && setsid() < 0) error = errno;
    if (!error && account &&
        (setgroups(account->groups.size(), account->groups.data()) != 0 ||
         setgid(account->gid) != 0 || setuid(account->uid) != 0))
        error = errno;
    if (!error) {
        closeInherited(report, maxDescriptor);
        execve(path, argv, environ);
        error = errno;
    }
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

}  // namespace

std::string findProgram(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

pid_t spawnChild(const std::vector<std::string>& args, const ChildAccount* account,
                 bool newSession, int& error) {
    error = 0;
    const std::string path = args.empty() ? std::string() : findProgram(args[0]);
    if (path.empty()) {
        error = ENOENT;
        return -1;
    }
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const long maxDescriptor = sysconf(_SC_OPEN_MAX);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) runChild(path.c_str(), argv.data(), account, newSession, report[1], maxDescriptor);
    const int forkError = errno;
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        error = forkError;
        return -1;
    }
    // The pipe closes on a successful exec; else it carries the error.
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    error = 0;
    return pid;
}

std::vector<std::string> splitCommandLine(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool inToken = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            current += '"';
            ++i;
            inToken = true;
        } else if (c == '"') {
            quoted = !quoted;
            inToken = true;  // "" is an empty argument
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inToken) args.push_back(std::move(current));
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    if (inToken) args.push_back(std::move(current));
    return args;
}
