/*
 * Runs a service's main function in this process and connects it to a manager through signals and
 * small files. The dispatcher picks the table entry from the ZQ_SERVICE variables, reads the start
 * arguments, blocks the control signals and starts a control thread, then runs main on another
 * thread until it returns. The control thread turns each signal it reads into a call of the
 * registered handler. All of them share one process-wide Dispatch, through which status reports
 * and control counts reach the status file. The file functions further down define the names and
 * formats both ends must agree on.
 */
#include "servicecontrol.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "RegistryKey.h"
#include "utf8.h"

namespace win {

// What a ServiceStatusHandle points to. The one handed out lies inside the static Dispatch, so the
// pointer stays valid after the dispatcher has returned.
struct ServiceStatusRecord {
    std::string statusPath;
    std::string controlPath;
};

namespace {

// Largest argument file accepted, in bytes; exactly this size still passes.
constexpr std::size_t kMaxArgumentFile = 64 * 1024;

// The service being dispatched in this process.
struct Dispatch {
    // Held while the fields below are set or reset and while a handler registers. When the
    // dispatcher needs both locks it takes this one before reportMutex; the other functions hold
    // just one of the two.
    std::mutex mutex;
    bool active = false;
    // A process of its own: its handler registers under any name, as the
    // process runs one service only.
    bool ownProcess = false;
    std::string name;
    ServiceStatusRecord record;
    // Atomic because the control thread loads it without the mutex, so no lock is held while the
    // handler runs and the handler may itself register or report.
    std::atomic<HandlerFunction> handler{nullptr};
    // The last report and the control counts of the status file; the
    // report lock orders the writes of the service's threads and the
    // control thread.
    std::mutex reportMutex;
    // False until the service's first report. Until then a handled control writes no file, as
    // there is no status to publish.
    bool reported = false;
    StatusRecord last;
    // Controls taken from signals so far. Only the control thread adds to it, while service
    // threads read it when they report, hence the atomic.
    std::atomic<std::uint32_t> received{0};
};
Dispatch& dispatch() {
    static Dispatch d;
    return d;
}

std::string lowerCase(std::string text) {
    // The cast to unsigned char is needed: tolower is undefined for negative values other than
    // EOF, which the bytes of UTF-8 text would be where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string homeFolder() {
    // An empty HOME counts as unset and falls through to the user database; with no entry there
    // the result is empty.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// The signals that carry controls, and the control each one carries.
struct SignalControl {
    int signal;
    std::uint32_t control;
};
// Both the blocked set and the lookup in controlLoop are built from this table, so a new row is
// blocked and delivered without further changes. SIGUSR2 says only that a user-defined code waits
// in the control file.
constexpr SignalControl kSignals[] = {
    {SIGTERM, kControlStop},        {SIGINT, kControlStop},     {SIGUSR1, kControlInterrogate},
    {SIGPWR, kControlShutdown},     {SIGUSR2, kControlUser},
};

sigset_t controlSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const SignalControl& s : kSignals) sigaddset(&set, s.signal);
    return set;
}

// Rewrites the status file with the last report and the controls handled
// so far, so that the manager sees the handler's answer is complete.
void acknowledgeControl() {
    Dispatch& d = dispatch();
    std::lock_guard<std::mutex> lock(d.reportMutex);
    // Runs on the control thread after the handler has returned. As that thread alone raises
    // received, the count covers exactly the controls whose handling is complete.
    d.last.handled = d.received.load();
    int error = 0;
    if (d.reported) writeStatusFile(d.record.statusPath, d.last, error);
}

// The control a signal carries; a user-defined one's code from its file.
std::uint32_t controlOf(const SignalControl& s) {
    if (s.control != kControlUser) return s.control;
    const std::uint32_t code = takeControlFile(dispatch().record.controlPath);
    // A missing, unreadable or out-of-range code gives 0, and the signal then counts as the first
    // user-defined control.
    return code != 0 ? code : kControlUser;
}

// Hands each control signal to the registered handler until done is set.
void controlLoop(int signals, int done) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {done, POLLIN, 0}};
    for (;;) {
        // Waits without a timeout; the done descriptor is what ends the loop once the service's
        // main has returned.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before the signals, so a control still pending when main has returned is not
        // delivered.
        if (fds[1].revents) return;
        signalfd_siginfo info{};
        if (read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
        for (const SignalControl& s : kSignals) {
            if (static_cast<int>(info.ssi_signo) != s.signal) continue;
            const std::uint32_t control = controlOf(s);
            // Counted before the handler runs, so a report made inside it already includes this
            // control. For the third control such a report says answered=3 with handled=2, and
            // acknowledgeControl then raises handled to 3. Without a registered handler the
            // control is still counted and acknowledged.
            dispatch().received.fetch_add(1);
            if (HandlerFunction handler = dispatch().handler.load()) handler(control);
            acknowledgeControl();
        }
    }
}

const ServiceTableEntry* findEntry(const ServiceTableEntry* table, const std::string& name) {
    // The table ends at an entry with a null name; a null table is treated as empty.
    for (; table && table->name; ++table)
        if (lowerCase(table->name) == lowerCase(name)) return table;
    return nullptr;
}

// The environment variable's value, removed from the environment.
std::string takeVariable(const char* name) {
    const char* value = std::getenv(name);
    // Copied before unsetenv, which may invalidate the pointer from getenv. An unset variable and
    // an empty one both give an empty text.
    std::string text = value ? value : "";
    unsetenv(name);
    return text;
}

// Runs main with the start parameters, the service's name first.
void runMain(const ServiceTableEntry& entry, const std::string& name, std::vector<std::string> args) {
    // Inserted before the pointers are taken, since an insertion moves the strings. For one
    // parameter main gets a count of 2 and three pointers, the last one null. args and argv live
    // until join returns, so main may use them throughout but must not keep them for threads that
    // outlast it.
    args.insert(args.begin(), name);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::thread(entry.main, static_cast<int>(args.size()), argv.data()).join();
}

bool writeAll(int fd, const std::string& data) {
    for (std::size_t done = 0; done < data.size();) {
        // write may take only part of the data, so the loop continues from what was accepted and
        // retries after an interrupting signal.
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file at path with data whole (0600), so that a reader never
// sees half of it.
bool replaceFile(const std::string& path, const std::string& data, int& error) {
    // Placed beside the target because rename replaces a file atomically only within one file
    // system. The process id keeps processes apart but not threads, so writers of one path within
    // a process must take turns, as the status writes do under reportMutex.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool written = writeAll(fd, data);
    // Saved before close, which may change errno.
    error = written ? 0 : errno;
    close(fd);
    if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (written) error = errno;
    // Reached when writing or renaming failed: the half-made file goes and the old target stays as
    // it was.
    unlink(temporary.c_str());
    return false;
}

// The table's service that the manager started this process for: the one
// of the requested name, or the only one of an own-process program.
const ServiceTableEntry* requestedEntry(const ServiceTableEntry* table, bool& ownProcess) {
    const char* requested = std::getenv("ZQ_SERVICE_NAME");
    if (!requested || !table || !table->name) return nullptr;
    const char* type = std::getenv("ZQ_SERVICE_TYPE");
    // Own-process treatment needs both the type from the manager and a table of exactly one
    // service. The requested name is then not compared, so the program may be installed under a
    // name its table does not know. Otherwise the name has to match an entry.
    ownProcess = type && std::strtoul(type, nullptr, 10) == kServiceWin32OwnProcess && !table[1].name;
    return ownProcess ? table : findEntry(table, requested);
}

}  // namespace

// Blocks until the service's main has returned. False means main was not started, and error tells
// why.
bool startServiceCtrlDispatcher(const ServiceTableEntry* table, int& error) {
    bool ownProcess = false;
    // Has to run before the variables are taken out of the environment below, as it reads two of
    // them.
    const ServiceTableEntry* entry = requestedEntry(table, ownProcess);
    if (!entry) {
        error = kErrorFailedServiceControllerConnect;
        return false;
    }
    std::string folder = takeVariable("ZQ_SERVICE_DIR");
    // The name the manager used. It names the service's files even when the table spells the
    // service differently.
    const std::string installed = takeVariable("ZQ_SERVICE_NAME");
    takeVariable("ZQ_SERVICE_TYPE");
    if (folder.empty()) folder = serviceFolder();

    std::vector<std::string> args;
    const std::string argsPath = serviceFile(folder, installed, ".args");
    // The result is not needed: a missing or refused file leaves args empty, and main then gets
    // just the name. The file is removed afterwards so that a later start does not pick up these
    // parameters again.
    readArgumentFile(argsPath, args);
    unlink(argsPath.c_str());

    const sigset_t set = controlSignals();
    // Must precede the creation of the threads, which inherit the mask. A thread with SIGTERM
    // unblocked would let its default action end the process instead of leaving the signal for
    // signalfd.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const int signals = signalfd(-1, &set, SFD_CLOEXEC);
    const int done = eventfd(0, EFD_CLOEXEC);
    if (signals < 0 || done < 0) {
        error = errno;
        if (signals >= 0) close(signals);
        if (done >= 0) close(done);
        return false;
    }
    Dispatch& d = dispatch();
    {
        // Filled in before the control thread starts, as that thread reads the record's paths
        // without taking this lock.
        std::lock_guard<std::mutex> lock(d.mutex);
        d.active = true;
        d.ownProcess = ownProcess;
        d.name = ownProcess ? installed : entry->name;
        d.record.statusPath = serviceFile(folder, installed, ".status");
        d.record.controlPath = serviceFile(folder, installed, ".control");
    }
    std::thread control(controlLoop, signals, done);
    runMain(*entry, d.name, std::move(args));
    // An eventfd accepts only 8-byte numbers; adding 1 makes it readable and wakes the poll in
    // controlLoop.
    const std::uint64_t one = 1;
    (void)!write(done, &one, sizeof one);
    // Joined before the descriptors are closed, so the loop cannot poll numbers that have been
    // closed or reused.
    control.join();
    close(signals);
    close(done);
    std::lock_guard<std::mutex> lock(d.mutex);
    // From here on registration fails again. The counts and the last report are cleared too, so
    // another dispatch in this process would start from zero.
    d.active = false;
    d.handler = nullptr;
    std::lock_guard<std::mutex> reportLock(d.reportMutex);
    d.reported = false;
    d.last = StatusRecord{};
    d.received = 0;
    return true;
}

ServiceStatusHandle registerServiceCtrlHandler(const char* name, HandlerFunction handler,
                                               int& error) {
    Dispatch& d = dispatch();
    std::lock_guard<std::mutex> lock(d.mutex);
    // Works only while a service is being dispatched. In an own-process program any name but null
    // is accepted; otherwise it must match the dispatched service without regard to letter case.
    if (!d.active || !name || (!d.ownProcess && lowerCase(name) != lowerCase(d.name))) {
        error = kErrorInvalidServiceName;
        return nullptr;
    }
    d.handler = handler;
    return &d.record;
}

bool setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status, int& error) {
    if (!handle) {
        error = EINVAL;
        return false;
    }
    Dispatch& d = dispatch();
    std::lock_guard<std::mutex> lock(d.reportMutex);
    // The report is kept before it is written, so even if writing fails, the next acknowledgement
    // writes this status. handled keeps its earlier value here, while answered takes the controls
    // received up to now.
    d.last.status = status;
    d.last.pid = static_cast<int>(getpid());
    d.last.answered = d.received.load();
    d.reported = true;
    return writeStatusFile(handle->statusPath, d.last, error);
}

std::string serviceFolder() {
    // Sources in order of precedence, an empty variable counting as unset. The first is the folder
    // itself, the others get a tail appended; the result is empty if no home is known.
    if (const char* dir = std::getenv("ZQ_SERVICE_DIR"); dir && *dir) return dir;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::string(state) + "/zq/services";
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/state/zq/services";
}

bool isServiceName(const std::string& name) {
    // The limit counts bytes of UTF-8, not characters.
    if (name.empty() || name.size() > 256) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Refuses control characters and both separators. Bytes from 0x80 up pass, as they belong
        // to non-ASCII letters.
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') return false;
    }
    // Room for the longest file of the service, a status file being replaced.
    return zqwin::encodedName(rw::utf8ToUtf16(name)).size() <= kMaxServiceFileName;
}

std::string serviceFile(const std::string& folder, const std::string& name, const char* suffix) {
    // Names differing only in letter case share their files. The suffix is added unencoded, while
    // a dot in the name is encoded: "My.Svc" with ".status" gives "my%2Esvc.status", so the two
    // dots cannot be confused.
    return folder + "/" + zqwin::encodedName(rw::utf8ToUtf16(name)) + suffix;
}

bool writeStatusFile(const std::string& path, const StatusRecord& r, int& error) {
    const ServiceStatus& s = r.status;
    std::ostringstream line;
    // One line of key=number words, found by key when read, so their order is free. It must fit
    // the reader's 255 characters; ten numbers of up to ten digits stay below 190.
    line << "pid=" << r.pid << " type=" << s.serviceType << " state=" << s.currentState
         << " controls=" << s.controlsAccepted << " win32=" << s.win32ExitCode
         << " specific=" << s.serviceSpecificExitCode << " checkpoint=" << s.checkPoint
         << " waithint=" << s.waitHint << " handled=" << r.handled << " answered=" << r.answered << "\n";
    return replaceFile(path, line.str(), error);
}

bool readStatusFile(const std::string& path, StatusRecord& record) {
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return false;
    char text[256] = {};
    const bool got = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    if (!got) return false;
    // Filled separately and copied out at the end, so a refused file leaves the caller's record
    // unchanged.
    StatusRecord r;
    ServiceStatus& s = r.status;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = word.substr(0, eq);
        // In "state=4" the sign is at index 5 and the number starts at 6. Unknown keys are skipped
        // and absent ones keep their defaults, but a word without a sign refuses the whole file.
        const unsigned long value = std::strtoul(word.c_str() + eq + 1, nullptr, 10);
        const auto v = static_cast<std::uint32_t>(value);
        if (key == "pid") r.pid = static_cast<int>(value);
        else if (key == "type") s.serviceType = v;
        else if (key == "state") s.currentState = v;
        else if (key == "controls") s.controlsAccepted = v;
        else if (key == "win32") s.win32ExitCode = v;
        else if (key == "specific") s.serviceSpecificExitCode = v;
        else if (key == "checkpoint") s.checkPoint = v;
        else if (key == "waithint") s.waitHint = v;
        else if (key == "handled") r.handled = v;
        else if (key == "answered") r.answered = v;
    }
    record = r;
    return true;
}

bool writeControlFile(const std::string& path, std::uint32_t code, int& error) {
    // Needs to be in place before SIGUSR2 is sent, because the service takes the file when the
    // signal arrives.
    return replaceFile(path, std::to_string(code) + "\n", error);
}

std::uint32_t takeControlFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[16] = {};
    // Reads at most 15 bytes, so the last byte of text stays zero and ends the number for strtoul.
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    // Removed before the code is checked, so even an invalid one is consumed and cannot be taken
    // for a later control.
    unlink(path.c_str());
    if (n <= 0) return 0;
    const unsigned long code = std::strtoul(text, nullptr, 10);
    return code >= kControlUser && code <= kControlUserLast ? static_cast<std::uint32_t>(code) : 0;
}

bool writeArgumentFile(const std::string& path, const std::vector<std::string>& args, int& error) {
    // Clears away a leftover so that O_EXCL can insist on a new file, created with mode 0600
    // rather than keeping the mode of an old one.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::string data;
    for (const std::string& a : args) {
        data += a;
        // Each argument is ended by a zero byte, not just separated by one, so empty ones survive:
        // "a" and "" are stored as a, zero, zero.
        data += '\0';
    }
    const bool written = writeAll(fd, data);
    error = written ? 0 : errno;
    close(fd);
    return written;
}

bool readArgumentFile(const std::string& path, std::vector<std::string>& args) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // One byte more than allowed: a full buffer shows that the file is too large without reading
    // the rest of it.
    std::string data(kMaxArgumentFile + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got == data.size()) break;
    }
    close(fd);
    if (got > kMaxArgumentFile) return false;
    data.resize(got);
    std::vector<std::string> read;
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t end = data.find('\0', start);
        // Without a closing zero, end is npos and substr stops at the end of the data, so an
        // unfinished last argument is still taken. The bytes a, zero, zero give "a" and an empty
        // text; an empty file gives no arguments.
        read.push_back(data.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    args = std::move(read);
    return true;
}

}  // namespace win
