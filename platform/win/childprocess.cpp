#include "childprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace win {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// fd when it is above 2, else a close-on-exec copy above 2 (fd is closed):
// a descriptor the child's standard streams cannot take the place of, even
// when the caller runs with one of its own standard streams closed.
int aboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

// What a start opens in the caller: the sources of the child's standard
// streams (-1: the caller's own) and the pipe on which the child reports a
// failure, all close-on-exec and above 2; closed once the start is over.
struct StartDescriptors {
    StartDescriptors() = default;
    StartDescriptors(const StartDescriptors&) = delete;
    StartDescriptors& operator=(const StartDescriptors&) = delete;
    ~StartDescriptors() {
        for (int fd : {streams[0], streams[1], streams[2], report[0], report[1]})
            if (fd >= 0) close(fd);
    }
    int streams[3] = {-1, -1, -1};
    int report[2] = {-1, -1};
};

// Opens the source of one standard stream of the child; false with error set
// when it cannot be had.
bool openSource(const ChildStream& stream, int& fd, int& error) {
    switch (stream.kind) {
        case ChildStream::Kind::Inherit:
            return true;
        case ChildStream::Kind::Null:
            fd = open("/dev/null", O_RDWR | O_CLOEXEC);
            break;
        case ChildStream::Kind::Descriptor:
            fd = fcntl(stream.fd, F_DUPFD_CLOEXEC, 3);
            break;
        case ChildStream::Kind::File:
            fd = open(stream.path.c_str(), stream.flags | O_CLOEXEC, stream.mode);
            break;
    }
    fd = aboveStandard(fd);
    if (fd < 0) error = errno;
    return fd >= 0;
}

bool isVariableName(const std::string& name) {
    return !name.empty() && name.find('=') == std::string::npos;
}

// The child's environment: the caller's, with the additions in place of
// the caller's variables of the same names.
std::vector<std::string> childEnvironment(
    const std::vector<std::pair<std::string, std::string>>& additions) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (std::none_of(additions.begin(), additions.end(),
                         [&](const auto& addition) { return addition.first == name; }))
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
    return entries;
}

// The null-terminated vector of pointers that execve takes.
std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Everything the child uses between fork and exec, made before the fork.
struct ChildStart {
    const char* path;
    char* const* argv;
    char* const* envp;  // null: the caller's environment as it stands
    const int* streams;
    const LogonToken* account;
    bool newSession;
    int report;
    long maxDescriptor;
};

// Closes every descriptor from 3 up except keep. Runs in the child between
// fork and exec, so it uses only async-signal-safe calls.
void closeInherited(int keep, long maxDescriptor) {
    const bool below = keep == 3 || close_range(3, keep - 1, 0) == 0;
    if (below && close_range(keep + 1, ~0U, 0) == 0) return;
    // No close_range here: close them one by one.
    for (int fd = 3; fd < maxDescriptor; ++fd)
        if (fd != keep) close(fd);
}

// The signals that have a handler, bit n-1 for signal n, as the system
// accounts for the process in /proc/self/status ("SigCgt:" and 16 hex
// digits): one read in place of a query per signal. False when it cannot be
// read. Runs in the child between fork and exec: async-signal-safe calls,
// no allocation.
bool caughtSignals(std::uint64_t& caught) {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[8192];
    std::size_t used = 0;
    for (;;) {
        const ssize_t got = read(fd, text + used, sizeof text - 1 - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
        if (used == sizeof text - 1) break;
    }
    close(fd);
    static constexpr char kField[] = "\nSigCgt:\t";
    constexpr std::size_t kFieldLength = sizeof kField - 1;
    for (std::size_t at = 0; at + kFieldLength + 16 <= used; ++at) {
        if (std::memcmp(text + at, kField, kFieldLength) != 0) continue;
        std::uint64_t mask = 0;
        for (std::size_t i = at + kFieldLength; i < at + kFieldLength + 16; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return false;
            mask = mask << 4 | static_cast<std::uint64_t>(digit);
        }
        caught = mask;
        return true;
    }
    return false;
}

void defaultAction(int number) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigaction(number, &action, nullptr);
}

// The child's side: everything between fork and exec, async-signal-safe and
// without allocation. Reports the failing call's error number through the
// pipe and ends.
[[noreturn]] void runChild(const ChildStart& start) {
    // The caller's handlers are the caller's: none runs in the child, which
    // may share the caller's memory (startChild). All signals are blocked
    // until here; exec would set these back to the default in any case.
    // SIGPIPE, ignored or handled, goes back to its default too.
    if (std::uint64_t caught = 0; caughtSignals(caught)) {
        for (int number = 1; number < NSIG && number <= 64; ++number)
            if ((caught >> (number - 1) & 1) != 0 || number == SIGPIPE) defaultAction(number);
    } else {
        for (int number = 1; number < NSIG; ++number) {
            struct sigaction action{};
            if (sigaction(number, nullptr, &action) != 0) continue;
            const bool handled = (action.sa_flags & SA_SIGINFO) ||
                                 (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
            if (handled || number == SIGPIPE) defaultAction(number);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    if (start.newSession && setsid() < 0) error = errno;
    for (int target = 0; !error && target < 3; ++target)
        if (start.streams[target] >= 0 && dup2(start.streams[target], target) < 0) error = errno;
    const LogonToken* account = start.account;
    if (!error && account &&
        (setgroups(account->groups.size(), account->groups.data()) != 0 ||
         setgid(account->gid) != 0 || setuid(account->uid) != 0))
        error = errno;
    if (!error) {
        closeInherited(start.report, start.maxDescriptor);
        execve(start.path, start.argv, start.envp ? start.envp : environ);
        error = errno;
    }
    while (write(start.report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Starts the child, all signals blocked in the calling thread meanwhile.
// A start under the caller's account shares the caller's memory until the
// exec (vfork, the calling thread waiting): no copy of the caller's page
// tables, which in a large program costs milliseconds and makes each later
// write of the caller's fault its page until the child has gone on to its
// program. A start under another account has a copy of its own (fork): the
// C library's change of ids would reach every thread of the caller.
pid_t startChild(const ChildStart& start, int& forkError) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = start.account ? fork() : vfork();
    if (pid == 0) runChild(start);
    forkError = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return pid;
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

pid_t spawnChild(const std::vector<std::string>& args, const ChildOptions& options, int& error) {
    error = 0;
    const std::string path = args.empty() ? std::string() : findProgram(args[0]);
    if (path.empty()) {
        error = ENOENT;
        return -1;
    }
    for (const auto& variable : options.environment) {
        if (isVariableName(variable.first)) continue;
        error = EINVAL;
        return -1;
    }
    const std::vector<char*> argv = pointersTo(args);
    std::vector<std::string> environment;
    if (!options.environment.empty()) environment = childEnvironment(options.environment);
    const std::vector<char*> envp = pointersTo(environment);
    StartDescriptors fds;
    const ChildStream* streams[3] = {&options.input, &options.output, &options.error};
    for (int i = 0; i < 3; ++i)
        if (!openSource(*streams[i], fds.streams[i], error)) return -1;
    if (pipe2(fds.report, O_CLOEXEC) != 0 || (fds.report[1] = aboveStandard(fds.report[1])) < 0) {
        error = errno;
        return -1;
    }
    const ChildStart start{path.c_str(), argv.data(), environment.empty() ? nullptr : envp.data(),
                           fds.streams, options.account, options.newSession, fds.report[1],
                           sysconf(_SC_OPEN_MAX)};
    int forkError = 0;
    const pid_t pid = startChild(start, forkError);
    close(fds.report[1]);
    fds.report[1] = -1;
    if (pid < 0) {
        error = forkError;
        return -1;
    }
    // The pipe closes on a successful exec; else it carries the error.
    ssize_t got;
    while ((got = read(fds.report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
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

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '"') out += '\\';
        out += c;
    }
}

}  // namespace

std::string joinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& word : args) {
        if (!line.empty()) line += ' ';
        const std::size_t lastBlank = word.find_last_of(" \t");
        if (word.empty()) {
            line += "\"\"";
        } else if (lastBlank == std::string::npos) {
            appendEscaped(line, word);
        } else {
            line += '"';
            appendEscaped(line, std::string_view(word).substr(0, lastBlank + 1));
            line += '"';
            appendEscaped(line, std::string_view(word).substr(lastBlank + 1));
        }
    }
    return line;
}

}  // namespace win
