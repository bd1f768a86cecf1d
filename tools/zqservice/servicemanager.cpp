/*
 * Starts, watches and stops services as separate processes, keeping nothing in memory between
 * calls: definitions live in the registry, and the pid, status, argument, control and log files of
 * the service folder carry the rest. Both kinds of start end in startCommand, which writes the
 * arguments, spawns the program, records its pid and polls the status file; an installed service
 * first has its dependencies walked by startByDefinition. Stopping goes from runningService
 * through sendControl to awaitStop, which watches the process and the status file together. A pid
 * is trusted only together with the process's start time, so callers go through runningRecord
 * before they signal or wait.
 */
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
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "RegistryKey.h"
#include "childprocess.h"
#include "exitstatus.h"
#include "passwordcipher.h"
#include "utf8.h"

namespace win {

namespace {

using Clock = std::chrono::steady_clock;
// The pause between two looks at a status file, and so about the longest time a new report goes
// unnoticed.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Start time of the process (field 22 of /proc/<pid>/stat, clock ticks since
// boot) and whether it has ended (a zombie); 0 when there is no such process.
unsigned long long processStartTime(int pid, bool& ended) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: count fields after it.
    const std::size_t close = text.rfind(')');
    // With no such process the file does not open, the text is empty and no parenthesis is found.
    // `ended` is left as it was, so callers set it to false first.
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string state, skip;
    fields >> state;
    // The state just read is field 3; the loop skips fields 4 to 21, which leaves field 22 as the
    // next one.
    for (int field = 4; field < 22; ++field) fields >> skip;
    unsigned long long start = 0;
    fields >> start;
    // A process that has ended keeps its stat entry until its parent reaps it, so finding a start
    // time does not yet mean that it runs.
    ended = state == "Z" || state == "X";
    return start;
}

// Pid and start time together name one process; the pid alone can be given to another one later.
struct PidRecord {
    int pid = 0;
    unsigned long long start = 0;
};

// False for a missing file, for text that is no pair of numbers and for a pid below 1. The last
// matters because kill() takes 0 and negative numbers as process groups.
bool readPidFile(const std::string& path, PidRecord& record) {
    std::ifstream in(path);
    return static_cast<bool>(in >> record.pid >> record.start) && record.pid > 0;
}

// For example, the record says 4120 with start 88001. If pid 4120 now belongs to a process with
// start 91500, the times differ and the recorded one counts as ended.
bool isAlive(const PidRecord& record) {
    bool ended = false;
    const unsigned long long start = processStartTime(record.pid, ended);
    return start != 0 && start == record.start && !ended;
}

// Writes "<pid> <start>" for readPidFile. A process that is gone already gets start 0, which
// isAlive never accepts.
int writePidFile(const std::string& path, int pid) {
    bool ended = false;
    std::ofstream out(path, std::ios::trunc);
    out << pid << " " << processStartTime(pid, ended) << "\n";
    out.close();
    // Looked at after close(), so that a failure while the last bytes are flushed counts too. The
    // stream keeps no errno, hence one EIO for every cause.
    return out ? 0 : EIO;
}

int makeFolder(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return error.value();
    // Set even when the folder was there before, since create_directories leaves an existing
    // folder's mode alone and applies the umask to a new one. The files inside can hold start
    // parameters.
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
                   const std::vector<std::string>& command, std::uint32_t type, int& error) {
    // Appending keeps the output of earlier runs. O_NOFOLLOW makes the open fail when the log's
    // name is a symbolic link, and O_CLOEXEC keeps this descriptor from passing to the child under
    // its own number.
    const int log = open(serviceFile(folder, name, ".log").c_str(),
                         O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (log < 0) {
        error = errno;
        return -1;
    }
    ChildOptions options;
    options.newSession = true;
    options.environment = {{"ZQ_SERVICE_NAME", name}, {"ZQ_SERVICE_DIR", folder}};
    // Type 0 comes from startService, which has no definition to take one from; the variable is
    // then not set.
    if (type != 0) options.environment.emplace_back("ZQ_SERVICE_TYPE", std::to_string(type));
    options.input = ChildStream::null();
    options.output = options.error = ChildStream::descriptor(log);
    const pid_t pid = spawnChild(command, options, error);
    // This process's copy is closed whether or not the spawn worked; the child writes through its
    // own.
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
    // A death by signal is told as shells do it: SIGKILL, number 9, becomes 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Waits for the started child to report running, or to end.
int awaitRunning(const std::string& name, const std::string& folder, pid_t pid, unsigned timeoutMs,
                 int& exitCode) {
    const std::string statusPath = serviceFile(folder, name, ".status");
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int waitStatus = 0;
        // Comes before the status file, so a child that reported running and then ended counts as
        // ended. The call also reaps the child, which would otherwise stay a zombie.
        if (waitpid(pid, &waitStatus, WNOHANG) == pid) {
            exitCode = endingCode(serviceFile(folder, name, ".log"), waitStatus);
            return kErrorProcessAborted;
        }
        StatusRecord record;
        // The pid must match, or a report of another run of the same service could pass for this
        // one's.
        if (readStatusFile(statusPath, record) && record.pid == pid &&
            record.status.currentState == kServiceRunning)
            return 0;
        // Tested after the two looks above, so even a timeout of 0 gets one full check.
        if (Clock::now() >= deadline) return kErrorServiceRequestTimeout;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Waits up to ms for the process of the descriptor to end; true when it has.
bool waitOnProcess(int pidfd, long long ms) {
    pollfd fd{pidfd, POLLIN, 0};
    int ready = 0;
    // A negative time would make poll wait without end, hence the floor of 0. After an
    // interrupting signal the wait begins again with the full time, which is short for the slices
    // awaitStop passes.
    do ready = poll(&fd, 1, static_cast<int>(std::max<long long>(ms, 0)));
    while (ready < 0 && errno == EINTR);
    // A process descriptor becomes readable when its process ends.
    return ready > 0;
}

// Whether the service has answered control number `sent` by reporting running.
bool refusedControl(const std::string& statusPath, std::uint32_t sent) {
    // The running state alone proves nothing, as the service was running before the control too.
    // If 3 controls were handled before, `sent` is 4, and only a record with both counts at 4 or
    // more is an answer.
    StatusRecord record;
    return readStatusFile(statusPath, record) && record.handled >= sent && record.answered >= sent &&
           record.status.currentState == kServiceRunning;
}

// Waits until the recorded process has ended (0), the service has answered
// control number `sent` by reporting running (1061), or the time is up.
int awaitStop(const PidRecord& record, const std::string& statusPath, std::uint32_t sent,
              unsigned timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The service need not be a child of this process, so waitpid cannot be used; a process
    // descriptor can be polled for any process. Where the call fails, the loop sleeps between
    // looks instead.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, record.pid, 0));
    int result = kErrorServiceRequestTimeout;
    for (;;) {
        // Checked after opening: the descriptor then names the recorded process.
        if (!isAlive(record)) result = 0;
        else if (refusedControl(statusPath, sent)) result = kErrorServiceCannotAcceptControl;
        // The time is tested after the checks, so a process that ended in the last slice still
        // gives 0 and not a timeout.
        if (result != kErrorServiceRequestTimeout || Clock::now() >= deadline) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // With 500 ms left the slice is 20, with 7 ms left it is 7. The slices stay short because
        // the descriptor tells only of the process's end, while a refusal shows only in the status
        // file.
        const long long slice = std::min<long long>(left.count(), kPollInterval.count());
        if (pidfd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        else if (waitOnProcess(pidfd, slice)) result = 0;
    }
    if (pidfd >= 0) close(pidfd);
    return result;
}

// The signal that carries a control, 0 for a control no service takes.
int signalOf(std::uint32_t control) {
    // The values between the named ones, such as 2, fall through to 0, which sendControl turns
    // into 1052. stopService also uses the SIGUSR2 result to recognise the user-defined range.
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
    // All user-defined controls share SIGUSR2, so the number travels in the file. It has to be
    // there before the signal, or the service would wake without it.
    int error = 0;
    if (signal == SIGUSR2 && !writeControlFile(serviceFile(folder, name, ".control"), control, error))
        return error;
    return kill(record.pid, signal) == 0 ? 0 : errno;
}

}  // namespace

namespace {

// --- definitions in the registry ---------------------------------------------

std::u16string serviceKeyPath(const std::string& name) {
    // The name becomes part of a key path, so the callers check it with isServiceName first.
    return std::u16string(kServicesKey) + u"\\" + rw::utf8ToUtf16(name);
}

// The two zero bytes are the terminating UTF-16 unit, and the size counts them: "ab" is stored as
// 61 00 62 00 00 00, six bytes.
int setText(zqwin::RegistryKey& key, std::u16string_view value, zqwin::RegType type, const std::string& text) {
    const std::string bytes = littleEndianBytes(rw::utf8ToUtf16(text)) + std::string(2, '\0');
    return key.setValue(value, type, bytes.data(), bytes.size());
}

// Shifts put the low byte first whatever the machine's byte order: 16 is stored as 10 00 00 00.
int setNumber(zqwin::RegistryKey& key, std::u16string_view value, std::uint32_t number) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                                    static_cast<unsigned char>(number >> 16),
                                    static_cast<unsigned char>(number >> 24)};
    return key.setValue(value, zqwin::RegType::Dword, bytes, sizeof bytes);
}

// Each text ended by a zero unit, then one more.
int setTexts(zqwin::RegistryKey& key, std::u16string_view value, const std::vector<std::string>& texts) {
    // "A" and "B" become the units A 0 B 0 0; an empty list becomes a single zero unit.
    std::u16string units;
    for (const std::string& text : texts) units += rw::utf8ToUtf16(text) + u'\0';
    units += u'\0';
    const std::string bytes = littleEndianBytes(units);
    return key.setValue(value, zqwin::RegType::MultiString, bytes.data(), bytes.size());
}

// A value's units; false when it is missing or cannot be read.
bool valueUnits(const zqwin::RegistryKey& key, std::u16string_view value, std::u16string& units) {
    // The first query passes no buffer and only learns the size in bytes; the second fills a
    // buffer of that size.
    std::size_t size = 0;
    if (key.queryValue(value, nullptr, nullptr, &size) != 0) return false;
    std::string bytes(size, '\0');
    if (key.queryValue(value, nullptr, bytes.data(), &size) != 0) return false;
    units = unitsFromLittleEndian(bytes);
    return true;
}

// Gives the text up to the first zero unit, or all of it when there is none. A missing value and
// an empty one both give an empty text, which readServiceDefinition relies on for ImagePath.
std::string text(const zqwin::RegistryKey& key, std::u16string_view value) {
    std::u16string units;
    if (!valueUnits(key, value, units)) return {};
    return rw::utf16ToUtf8(units.substr(0, units.find(u'\0')));
}

std::vector<std::string> texts(const zqwin::RegistryKey& key, std::u16string_view value) {
    std::u16string units;
    std::vector<std::string> out;
    if (!valueUnits(key, value, units)) return out;
    for (std::size_t start = 0; start < units.size();) {
        // For the units A 0 B 0 0, the starts are 0, 2 and 4; at 4 the zero is found at once and
        // the loop ends with "A" and "B". A last text without its zero runs to the end of the
        // units.
        const std::size_t end = std::min(units.find(u'\0', start), units.size());
        if (end == start) break;  // the empty text that ends the list
        out.push_back(rw::utf16ToUtf8(units.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

// A value that is not exactly four bytes long is treated like a missing one and gives `otherwise`.
std::uint32_t number(const zqwin::RegistryKey& key, std::u16string_view value, std::uint32_t otherwise) {
    unsigned char bytes[4] = {};
    std::size_t size = sizeof bytes;
    if (key.queryValue(value, nullptr, bytes, &size) != 0 || size != sizeof bytes) return otherwise;
    // The top byte is made unsigned before its shift, since as an int a byte of 0x80 or more would
    // be shifted into the sign bit.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Stops at the first value that fails and returns its error, on which createService removes the
// key. An empty display name is stored as the service's name, so a later read gives the name and
// not an empty text.
int writeDefinition(zqwin::RegistryKey& key, const std::string& name, const ServiceDefinition& d) {
    int error = setText(key, u"DisplayName", zqwin::RegType::String, d.displayName.empty() ? name : d.displayName);
    if (!error) error = setText(key, u"ImagePath", zqwin::RegType::ExpandString, d.commandLine);
    if (!error) error = setNumber(key, u"Start", d.autoStart ? kStartAutomatic : kStartOnDemand);
    if (!error) error = setTexts(key, u"DependOnService", d.dependencies);
    if (!error) error = setNumber(key, u"Type", d.type);
    if (!error) error = setNumber(key, u"ErrorControl", 1);
    if (!error) error = setText(key, u"ObjectName", zqwin::RegType::String, d.account);
    return error;
}

// Compares the encoded forms, so two spellings that encode alike count as one service.
bool sameName(const std::string& a, const std::string& b) {
    return zqwin::encodedName(rw::utf8ToUtf16(a)) == zqwin::encodedName(rw::utf8ToUtf16(b));
}

// --- processes ------------------------------------------------------------

int startCommand(const std::string& name, const std::vector<std::string>& command, std::uint32_t type,
                 const std::vector<std::string>& parameters, unsigned timeoutMs, int& exitCode) {
    const std::string folder = serviceFolder();
    // Comes first, as the files written below all go into this folder.
    if (const int error = makeFolder(folder); error != 0) return error;
    PidRecord record;
    if (runningRecord(folder, name, record)) return kErrorServiceAlreadyRunning;
    // Removes the last run's report before the new process can write its own, so awaitRunning
    // starts from nothing.
    unlink(serviceFile(folder, name, ".status").c_str());
    int error = 0;
    // Written before the spawn, because the dispatcher in the new process reads its parameters
    // from this file.
    if (!writeArgumentFile(serviceFile(folder, name, ".args"), parameters, error)) return error;
    // The child gets the folder in its environment, and an absolute path stays right whatever its
    // working directory is.
    const std::string absolute = std::filesystem::absolute(folder).string();
    const pid_t pid = spawnService(name, absolute, command, type, error);
    // Recorded before the wait, so that other callers can already find the service while it is
    // still starting.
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
    // Reached when there is no record or its process has ended, so no live service loses its
    // record here. A file that is not there is no matter, as the result is not looked at.
    unlink(serviceFile(folder, name, ".pid").c_str());
    return kErrorServiceNotActive;
}

bool isRunning(const std::string& name) {
    PidRecord record;
    return runningRecord(serviceFolder(), name, record);
}

// Starts the service by its definition after its dependencies; `path` holds
// the services whose start waits for this one, to find a circle.
int startByDefinition(const std::string& name, const std::vector<std::string>& parameters, unsigned timeoutMs,
                      int& exitCode, std::vector<std::string>& path) {
    ServiceDefinition definition;
    // A service that is not installed ends the call before any dependency is started.
    if (const int error = readServiceDefinition(name, definition); error != 0) return error;
    path.push_back(name);
    for (const std::string& dependency : definition.dependencies) {
        // If A needs B and B needs A, the path holds A and B when B's dependency A is looked at,
        // and the answer is 1059. The test comes before the one for running services, so a circle
        // is told even when its members run.
        for (const std::string& waiting : path)
            if (sameName(waiting, dependency)) return kErrorCircularDependency;
        ServiceDefinition needed;
        if (readServiceDefinition(dependency, needed) != 0) return kErrorServiceDependencyDeleted;
        if (isRunning(dependency)) continue;
        // A dependency starts without parameters and with the full timeout for itself. It shares
        // exitCode, so the caller sees the code of the service that really ended.
        const int error = startByDefinition(dependency, {}, timeoutMs, exitCode, path);
        // Passed up unchanged through every level, while other failures become 1068 on the way.
        if (error == kErrorCircularDependency) return error;
        // 1056 is accepted because another caller may have started the dependency after isRunning
        // looked.
        if (error != 0 && error != kErrorServiceAlreadyRunning) return kErrorServiceDependencyFail;
    }
    // Taken off once its dependencies are done, so a shared one is no circle: when A needs B and C
    // and both need D, D is gone from the path before C is walked. Returns above leave the path as
    // it is, but they end the whole walk; the one error that lets it go on, 1056, comes from
    // startCommand below.
    path.pop_back();
    const std::vector<std::string> command = splitCommandLine(definition.commandLine);
    if (command.empty()) return EINVAL;
    return startCommand(name, command, definition.type, parameters, timeoutMs, exitCode);
}

// An installed service that runs and depends on the service; empty when none.
std::string runningDependent(const std::string& name) {
    std::vector<std::string> names;
    // A list that cannot be read counts as no dependents.
    if (listServices(names) != 0) return {};
    for (const std::string& other : names) {
        ServiceDefinition definition;
        if (readServiceDefinition(other, definition) != 0) continue;
        for (const std::string& dependency : definition.dependencies)
            if (sameName(dependency, name) && isRunning(other)) return other;
    }
    return {};
}

}  // namespace

int createService(const std::string& name, const ServiceDefinition& definition) {
    // All checks of the definition come before the registry is touched, so a refused one leaves no
    // key behind.
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    if (splitCommandLine(definition.commandLine).empty()) return EINVAL;
    // Only the form of the name is checked. Whether the dependency is installed is asked at the
    // start, so services can be installed in any order.
    for (const std::string& dependency : definition.dependencies)
        if (!isServiceName(dependency)) return EINVAL;
    zqwin::RegistryKey key;
    // An existing key is left alone. This return also makes sure that the removal after a failed
    // write hits only a key made by this call.
    if (key.open(serviceKeyPath(name)) == 0) return kErrorServiceExists;
    if (const int error = key.create(serviceKeyPath(name)); error != 0) return error;
    const int error = writeDefinition(key, name, definition);
    // A definition written in part is none.
    if (error != 0) (void)zqwin::deleteKey(serviceKeyPath(name));  // the write's error is the one to tell
    return error;
}

int readServiceDefinition(const std::string& name, ServiceDefinition& definition) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    zqwin::RegistryKey key;
    if (key.open(serviceKeyPath(name)) != 0) return kErrorServiceDoesNotExist;
    // Filled aside and handed over at the end, so the caller's definition stays unchanged when an
    // error is returned.
    ServiceDefinition d;
    d.commandLine = text(key, u"ImagePath");
    if (d.commandLine.empty()) return kErrorServiceDoesNotExist;  // a key without a definition
    d.displayName = text(key, u"DisplayName");
    // Any start number other than 2, and a missing one, reads as not automatic.
    d.autoStart = number(key, u"Start", kStartOnDemand) == kStartAutomatic;
    d.dependencies = texts(key, u"DependOnService");
    d.type = number(key, u"Type", kServiceWin32OwnProcess);
    d.account = text(key, u"ObjectName");
    definition = std::move(d);
    return 0;
}

int removeService(const std::string& name) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    const int error = zqwin::deleteKey(serviceKeyPath(name));
    // Only the missing key is translated, to 1060; other errors pass as they are. The service's
    // files and process are not touched.
    return error == zqwin::kErrorFileNotFound ? kErrorServiceDoesNotExist : error;
}

int listServices(std::vector<std::string>& names) {
    names.clear();
    zqwin::RegistryKey key;
    if (key.open(kServicesKey) != 0) return 0;  // none installed yet
    std::vector<std::u16string> keys;
    if (const int error = key.subKeys(keys); error != 0) return error;
    for (const std::u16string& k : keys) {
        ServiceDefinition definition;
        const std::string name = rw::utf16ToUtf8(k);
        // Keys without a command line, or with a name that is no service name, are left out. The
        // names keep the order in which subKeys gives them.
        if (readServiceDefinition(name, definition) == 0) names.push_back(name);
    }
    return 0;
}

int startService(const std::string& name, const std::string& program,
                 const std::vector<std::string>& parameters, unsigned timeoutMs, int& exitCode) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    // The program is taken as one word and never split, so its path may hold blanks. No registry
    // definition is read and no dependency started.
    return startCommand(name, {program}, 0, parameters, timeoutMs, exitCode);
}

int startInstalledService(const std::string& name, const std::vector<std::string>& parameters,
                          unsigned timeoutMs, int& exitCode) {
    std::vector<std::string> path;
    return startByDefinition(name, parameters, timeoutMs, exitCode, path);
}

std::vector<StartFailure> startAutomaticServices(unsigned timeoutMs) {
    std::vector<StartFailure> failures;
    std::vector<std::string> names;
    // A list that cannot be read comes back as one failure with an empty name.
    if (const int error = listServices(names); error != 0) return {{"", error, 0}};
    for (const std::string& name : names) {
        ServiceDefinition definition;
        // Whether it runs is asked anew for each name, because an earlier round may have started
        // it: if A needs B and both are automatic, B already runs when its turn comes.
        if (readServiceDefinition(name, definition) != 0 || !definition.autoStart || isRunning(name)) continue;
        int exitCode = 0;
        const int error = startInstalledService(name, {}, timeoutMs, exitCode);
        // A failure is noted and the loop goes on. If B fails as A's dependency, A is listed with
        // 1068, and B is tried again in its own turn and listed with its own error.
        if (error != 0 && error != kErrorServiceAlreadyRunning) failures.push_back({name, error, exitCode});
    }
    return failures;
}

int stopService(const std::string& name, unsigned timeoutMs, std::uint32_t control) {
    // Lets through only stop, shutdown and the user-defined range. Interrogate is refused here,
    // though controlService can send it.
    if (control != kControlStop && control != kControlShutdown && signalOf(control) != SIGUSR2)
        return kErrorInvalidServiceControl;
    const std::string folder = serviceFolder();
    PidRecord record;
    if (const int error = runningService(folder, name, record); error != 0) return error;
    if (!runningDependent(name).empty()) return kErrorDependentServicesRunning;
    // The control's number in the dispatcher's count, to know its answer.
    const std::string statusPath = serviceFile(folder, name, ".status");
    StatusRecord before;
    // Must be read before the control is sent: with 2 handled so far, this one is number 3. Read
    // afterwards, the count might already include it, and awaitStop would wait for an answer
    // numbered 4.
    readStatusFile(statusPath, before);
    if (const int error = sendControl(folder, name, record, control); error != 0) return error;
    const int result = awaitStop(record, statusPath, before.handled + 1, timeoutMs);
    // Only an ended process loses its record; after a refusal or a timeout the service may still
    // run, and later calls need the record to find it.
    if (result == 0) unlink(serviceFile(folder, name, ".pid").c_str());
    return result;
}

int awaitServiceEnd(const std::string& name, unsigned timeoutMs) {
    const std::string folder = serviceFolder();
    PidRecord record;
    if (const int error = runningService(folder, name, record); error != 0) return error;
    // No control is counted that high, so only the process's end counts.
    const int result = awaitStop(record, serviceFile(folder, name, ".status"), UINT32_MAX, timeoutMs);
    if (result == 0) unlink(serviceFile(folder, name, ".pid").c_str());
    return result;
}

int controlService(const std::string& name, std::uint32_t control) {
    const std::string folder = serviceFolder();
    PidRecord record;
    if (const int error = runningService(folder, name, record); error != 0) return error;
    // Neither asks for running dependents nor waits. After a stop sent this way the pid file stays
    // until a later runningService finds it stale.
    return sendControl(folder, name, record, control);
}

int queryService(const std::string& name, ServiceQuery& query) {
    if (!isServiceName(name)) return kErrorInvalidServiceName;
    const std::string folder = serviceFolder();
    ServiceQuery q;
    PidRecord record;
    ServiceDefinition definition;
    q.installed = readServiceDefinition(name, definition) == 0;
    // Asked before the status file is read. A process already found ended writes no more reports,
    // so the status read next is its last; in the other order, a service stopping between the two
    // looks could pass for an aborted one.
    q.running = runningRecord(folder, name, record);
    if (q.running) q.pid = record.pid;
    StatusRecord reported;
    q.reported = readStatusFile(serviceFile(folder, name, ".status"), reported);
    q.status = reported.status;
    // For example, the last report says running but the process is gone: the state is then given
    // as stopped, with `aborted` to tell it from a stop that was reported.
    if (!q.running && q.reported && q.status.currentState != kServiceStopped) {
        q.aborted = true;
        q.status.currentState = kServiceStopped;
        q.exitCodeKnown = loggedExitCode(serviceFile(folder, name, ".log"), q.exitCode);
    }
    query = q;
    return 0;
}

}  // namespace win
