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
pid_t spawnService(const std::string& name, const std::string& folder,
                   const std::vector<std::string>& command, int& error) {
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
    const pid_t pid = spawnChild(command, options, error);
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
        StatusRecord record;
        if (readStatusFile(statusPath, record) && record.pid == pid &&
            record.status.currentState == kServiceRunning)
            return 0;
        if (Clock::now() >= deadline) return kErrorServiceRequestTimeout;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Waits up to ms for the process of the descriptor to end; true when it has.
bool waitOnProcess(int pidfd, long long ms) {
    pollfd fd{pidfd, POLLIN, 0};
    int ready = 0;
    do ready = poll(&fd, 1, static_cast<int>(std::max<long long>(ms, 0)));
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Whether the service has answered control number `sent` by reporting running.
bool refusedControl(const std::string& statusPath, std::uint32_t sent) {
    StatusRecord record;
    return readStatusFile(statusPath, record) && record.handled >= sent && record.answered >= sent &&
           record.status.currentState == kServiceRunning;
}

// Waits until the recorded process has ended (0), the service has answered
// control number `sent` by reporting running (1061), or the time is up.
int awaitStop(const PidRecord& record, const std::string& statusPath, std::uint32_t sent,
              unsigned timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, record.pid, 0));
    int result = kErrorServiceRequestTimeout;
    for (;;) {
        // Checked after opening: the descriptor then names the recorded process.
        if (!isAlive(record)) result = 0;
        else if (refusedControl(statusPath, sent)) result = kErrorServiceCannotAcceptControl;
        if (result != kErrorServiceRequestTimeout || Clock::now() >= deadline) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const long long slice = std::min<long long>(left.count(), kPollInterval.count());
        if (pidfd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        else if (waitOnProcess(pidfd, slice)) result = 0;
    }
    if (pidfd >= 0) close(pidfd);
    return result;
}

// The signal that carries a control, 0 for a control no service takes.
int signalOf(std::uint32_t control) {
    if (control == kControlStop) return SIGTERM;
    if (control == kControlInterrogate) return SIGUSR1;
    if (control == kControlShutdown) return SIGPWR;
    if (control >= kControlUser && control <= kControlUserLast) return SIGUSR2;
    return 0;
}

// Sends the control to the running service of the record.
int sendControl(const std::string& folder, const std::string& name, const PidRecord& record,
                std::uint32_t control) {
    const int signal = signalOf(control);
    if (signal == 0) return kErrorInvalidServiceControl;
    int error = 0;
    if (signal == SIGUSR2 && !writeControlFile(serviceFile(folder, name, ".control"), control, error))
        return error;
    return kill(record.pid, signal) == 0 ? 0 : errno;
}

}  // namespace

namespace {

int startCommand(const std::string& name, const std::vector<std::string>& command,
                 const std::vector<std::string>& parameters, unsigned timeoutMs, int& exitCode) {
    const std::string folder = serviceFolder();
    if (const int error = makeFolder(folder); error != 0) return error;
    PidRecord record;
    if (runningRecord(folder, name, record)) return kErrorServiceAlreadyRunning;
    unlink(serviceFile(folder, name, ".status").c_str());
    int error = 0;
    if (!writeArgumentFile(serviceFile(folder, name, ".args"), parameters, error)) return error;
    const std::string absolute = std::filesystem::absolute(folder).string();
    const pid_t pid = spawnService(name, absolute, command, error);
    int result = pid < 0 ? error : writePidFile(serviceFile(folder, name, ".pid"), pid);
    if (result == 0) result = awaitRunning(name, folder, pid, timeoutMs, exitCode);
    // The parameters may hold a password: a start that failed leaves no copy of them.
    if (result != 0) unlink(serviceFile(folder, name, ".args").c_str());
    return result;
}

// The running service's record; 1062 (and a stale record removed) when it
// does not run.
int runningService(const std::string& folder, const std::string& name, PidRecord& record) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    if (runningRecord(folder, name, record)) return 0;
    unlink(serviceFile(folder, name, ".pid").c_str());
    return kErrorServiceNotActive;
}

}  // namespace

int startService(const std::string& name, const std::string& program,
                 const std::vector<std::string>& parameters, unsigned timeoutMs, int& exitCode) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    return startCommand(name, {program}, parameters, timeoutMs, exitCode);
}

int startInstalledService(const std::string& name, const std::vector<std::string>& parameters,
                          unsigned timeoutMs, int& exitCode) {
    ServiceDefinition definition;
    if (const int error = readServiceDefinition(name, definition); error != 0) return error;
    std::vector<std::string> command = definition.arguments;
    command.insert(command.begin(), definition.program);
    return startCommand(name, command, parameters, timeoutMs, exitCode);
}

int stopService(const std::string& name, unsigned timeoutMs, std::uint32_t control) {
    if (control != kControlStop && control != kControlShutdown && signalOf(control) != SIGUSR2)
        return kErrorInvalidServiceControl;
    const std::string folder = serviceFolder();
    PidRecord record;
    if (const int error = runningService(folder, name, record); error != 0) return error;
    // The control's number in the dispatcher's count, to know its answer.
    const std::string statusPath = serviceFile(folder, name, ".status");
    StatusRecord before;
    readStatusFile(statusPath, before);
    if (const int error = sendControl(folder, name, record, control); error != 0) return error;
    const int result = awaitStop(record, statusPath, before.handled + 1, timeoutMs);
    if (result == 0) unlink(serviceFile(folder, name, ".pid").c_str());
    return result;
}

int controlService(const std::string& name, std::uint32_t control) {
    const std::string folder = serviceFolder();
    PidRecord record;
    if (const int error = runningService(folder, name, record); error != 0) return error;
    return sendControl(folder, name, record, control);
}

int queryService(const std::string& name, ServiceQuery& query) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    const std::string folder = serviceFolder();
    ServiceQuery q;
    PidRecord record;
    q.installed = access(serviceFile(folder, name, ".def").c_str(), F_OK) == 0;
    q.running = runningRecord(folder, name, record);
    if (q.running) q.pid = record.pid;
    StatusRecord reported;
    q.reported = readStatusFile(serviceFile(folder, name, ".status"), reported);
    q.status = reported.status;
    if (!q.running && q.reported && q.status.currentState != kServiceStopped) {
        q.aborted = true;
        q.status.currentState = kServiceStopped;
        q.exitCodeKnown = loggedExitCode(serviceFile(folder, name, ".log"), q.exitCode);
    }
    query = q;
    return 0;
}

// name.def: the start type ("auto" or "demand"), the program, its arguments.
int installService(const std::string& name, const ServiceDefinition& definition) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    if (definition.program.empty()) return EINVAL;
    const std::string folder = serviceFolder();
    if (const int error = makeFolder(folder); error != 0) return error;
    std::vector<std::string> words = definition.arguments;
    words.insert(words.begin(), {definition.autoStart ? "auto" : "demand", definition.program});
    int error = 0;
    return writeArgumentFile(serviceFile(folder, name, ".def"), words, error) ? 0 : error;
}

int removeService(const std::string& name) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    if (unlink(serviceFile(serviceFolder(), name, ".def").c_str()) == 0) return 0;
    return errno == ENOENT ? kErrorServiceDoesNotExist : errno;
}

int readServiceDefinition(const std::string& name, ServiceDefinition& definition) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    std::vector<std::string> words;
    if (!readArgumentFile(serviceFile(serviceFolder(), name, ".def"), words) || words.size() < 2)
        return kErrorServiceDoesNotExist;
    definition.autoStart = words[0] == "auto";
    definition.program = words[1];
    definition.arguments.assign(words.begin() + 2, words.end());
    return 0;
}

}  // namespace win
