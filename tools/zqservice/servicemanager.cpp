#include "servicemanager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "exitstatus.h"
#include "childprocess.h"

namespace win {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Start time of the process (field 22 of /proc/<pid>/stat, clock ticks since
// boot) and whether it has ended (a zombie); 0 when there is no such process.
unsigned long long processStartTime(int pid, bool& ended) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: count fields after it.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string state, skip;
    fields >> state;
    for (int field = 4; field < 22; ++field) fields >> skip;
    unsigned long long start = 0;
    fields >> start;
    ended = state == "Z" || state == "X";
    return start;
}

struct PidRecord {
    int pid = 0;
    unsigned long long start = 0;
};

bool readPidFile(const std::string& path, PidRecord& record) {
    std::ifstream in(path);
    return static_cast<bool>(in >> record.pid >> record.start) && record.pid > 0;
}

bool isAlive(const PidRecord& record) {
    bool ended = false;
    const unsigned long long start = processStartTime(record.pid, ended);
    return start != 0 && start == record.start && !ended;
}

int writePidFile(const std::string& path, int pid) {
    bool ended = false;
    std::ofstream out(path, std::ios::trunc);
    out << pid << " " << processStartTime(pid, ended) << "\n";
    out.close();
    return out ? 0 : EIO;
}

int makeFolder(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return error.value();
    return chmod(folder.c_str(), 0700) == 0 ? 0 : errno;
}

// The running service's pid record, or false.
bool runningRecord(const std::string& folder, const std::string& name, PidRecord& record) {
    return readPidFile(serviceFile(folder, name, ".pid"), record) && isAlive(record);
}

// Starts the program in a session of its own, with standard input from
// /dev/null, standard output and error appended to the log, and the
// variables that make its dispatcher run the service.
pid_t spawnService(const std::string& name, const std::string& folder, const std::string& program,
                   int& error) {
    const int log = open(serviceFile(folder, name, ".log").c_str(),
                         O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (log < 0) {
        error = errno;
        return -1;
    }
    ChildOptions options;
    options.newSession = true;
    options.environment = {{"ZQ_SERVICE_NAME", name}, {"ZQ_SERVICE_DIR", folder}};
    options.input = ChildStream::null();
    options.output = options.error = ChildStream::descriptor(log);
    const pid_t pid = spawnChild({program}, options, error);
    close(log);
    return pid;
}

// The code of the last exit-code line in the service's log; false when none.
bool loggedExitCode(const std::string& logPath, int& code) {
    std::ifstream in(logPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return lastExitCode(text, code);
}

// The full code the service ended with: its exit-code line, else its status.
int endingCode(const std::string& logPath, int waitStatus) {
    int code = 0;
    if (loggedExitCode(logPath, code)) return code;
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Waits for the started child to report running, or to end.
int awaitRunning(const std::string& name, const std::string& folder, pid_t pid, unsigned timeoutMs,
                 int& exitCode) {
    const std::string statusPath = serviceFile(folder, name, ".status");
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int waitStatus = 0;
        if (waitpid(pid, &waitStatus, WNOHANG) == pid) {
            exitCode = endingCode(serviceFile(folder, name, ".log"), waitStatus);
            return kErrorProcessAborted;
        }
        ServiceStatus status;
        int reporter = 0;
        if (readStatusFile(statusPath, status, reporter) && reporter == pid &&
            status.currentState == kServiceRunning)
            return 0;
        if (Clock::now() >= deadline) return kErrorServiceRequestTimeout;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Waits until the recorded process has ended: on a process descriptor when
// the system offers one, else by looking every poll interval.
bool awaitEnd(const PidRecord& record, unsigned timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, record.pid, 0));
    // Checked after opening: the descriptor then names the recorded process.
    if (pidfd >= 0 && isAlive(record)) {
        pollfd fd{pidfd, POLLIN, 0};
        int ready = 0;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            ready = poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        close(pidfd);
        // A zombie of a parent that has not reaped it yet counts as ended.
        return ready > 0 || !isAlive(record);
    }
    if (pidfd >= 0) close(pidfd);
    while (isAlive(record)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

}  // namespace

int startService(const std::string& name, const std::string& program,
                 const std::vector<std::string>& parameters, unsigned timeoutMs, int& exitCode) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    const std::string folder = serviceFolder();
    if (const int error = makeFolder(folder); error != 0) return error;
    PidRecord record;
    if (runningRecord(folder, name, record)) return kErrorServiceAlreadyRunning;
    unlink(serviceFile(folder, name, ".status").c_str());
    int error = 0;
    if (!writeArgumentFile(serviceFile(folder, name, ".args"), parameters, error)) return error;
    const std::string absolute = std::filesystem::absolute(folder).string();
    const pid_t pid = spawnService(name, absolute, program, error);
    int result = pid < 0 ? error : writePidFile(serviceFile(folder, name, ".pid"), pid);
    if (result == 0) result = awaitRunning(name, folder, pid, timeoutMs, exitCode);
    // The parameters may hold a password: a start that failed leaves no copy of them.
    if (result != 0) unlink(serviceFile(folder, name, ".args").c_str());
    return result;
}

int stopService(const std::string& name, unsigned timeoutMs) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    const std::string folder = serviceFolder();
    const std::string pidPath = serviceFile(folder, name, ".pid");
    PidRecord record;
    if (!runningRecord(folder, name, record)) {
        unlink(pidPath.c_str());  // a stale record
        return kErrorServiceNotActive;
    }
    if (kill(record.pid, SIGTERM) != 0) return errno;
    if (!awaitEnd(record, timeoutMs)) return kErrorServiceRequestTimeout;
    unlink(pidPath.c_str());
    return 0;
}

int queryService(const std::string& name, ServiceQuery& query) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    const std::string folder = serviceFolder();
    ServiceQuery q;
    PidRecord record;
    q.running = runningRecord(folder, name, record);
    if (q.running) q.pid = record.pid;
    int reporter = 0;
    q.reported = readStatusFile(serviceFile(folder, name, ".status"), q.status, reporter);
    if (!q.running && q.reported && q.status.currentState != kServiceStopped) {
        q.aborted = true;
        q.status.currentState = kServiceStopped;
        q.exitCodeKnown = loggedExitCode(serviceFile(folder, name, ".log"), q.exitCode);
    }
    query = q;
    return 0;
}

}  // namespace win
