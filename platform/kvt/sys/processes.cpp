// Processes: starting programs from an argument block with posix_spawn,
// waiting for them, asking whether a process still runs and signalling it.
// Each process the layer starts or first meets is held by a process
// descriptor (pidfd), so that an id the system has handed to another
// process since is never taken for it: a descriptor names one process for
// good, where a start time read from proc(5) tells apart only processes
// started more than a clock tick apart.
//
// A child that its starter stops waiting for is released to the layer
// (kvtCollectLater), which collects it once it has ended, in one place: the
// process calls take the table through Locked, which first collects the
// released children that have ended. No thread waits for them, so none can
// outlive the table while the process exits.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "signals.h"
#include "sqloproc.h"

extern char** environ;

namespace {

// An argument block ends at its first empty argument; one that does not end
// within these bounds is refused rather than read without end.
constexpr size_t kMaxArguments = 4096;
constexpr size_t kMaxBlockBytes = 1 << 20;

// A process the layer has met. Once it is gone (and collected, for a
// child), its entry stays with no descriptor: the id then answers "gone"
// until sqloexec2 starts a child that the system gives the same id, so a
// later process with the id is never signalled for it.
struct Known {
    int handle;                              // the process descriptor, -1 once it is gone
    bool child;                              // started here: sqlowchd may wait for it
    std::optional<SQLO_RESULTCODES> ended;   // collected by sqloqprc before sqlowchd asked
    bool released = false;                   // a child left to the layer to collect
};

struct Table {
    std::mutex mutex;
    std::map<pid_t, Known> known;
    std::vector<pid_t> released;  // the released children not yet collected
};

int openProcess(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Whether the process of the descriptor has ended (a zombie included).
bool hasEnded(int handle) {
    pollfd p{handle, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

std::optional<std::vector<std::string>> splitBlock(const char* block) {
    std::vector<std::string> arguments;
    size_t bytes = 0;
    for (const char* p = block; *p; p += std::strlen(p) + 1) {
        size_t length = strnlen(p, kMaxBlockBytes - bytes);
        bytes += length + 1;
        if (bytes >= kMaxBlockBytes || arguments.size() == kMaxArguments) return std::nullopt;
        arguments.emplace_back(p, length);
    }
    return arguments;
}

// The program's path as this system takes it: '\\' a separator, ".exe" gone.
std::optional<std::string> programPath(const char* program) {
    std::optional<std::string> path = kvt::hostPath(program);
    if (!path) return std::nullopt;
    if (path->size() > 4 && strcasecmp(path->c_str() + path->size() - 4, ".exe") == 0) path->resize(path->size() - 4);
    return path;
}

SQLO_RESULTCODES resultOf(int status) {
    if (WIFSIGNALED(status)) return {128 + WTERMSIG(status), WTERMSIG(status)};
    return {WEXITSTATUS(status), 0};
}

// Leaves the entry of a process that is gone without its descriptor.
void forget(Known& known) {
    if (known.handle >= 0) close(known.handle);
    known.handle = -1;
    known.child = false;
    known.released = false;
}

// Collects a child that has ended, without waiting.
void collectEnded(pid_t pid, Known& known) {
    if (!known.child || known.ended) return;
    int status = 0;
    pid_t got;
    do got = waitpid(pid, &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == pid) known.ended = resultOf(status);
}

// Collects the released children that have ended; an id whose entry is no
// longer released (collected by sqloqprc meanwhile) just leaves the list.
void collectReleased(Table& table) {
    std::erase_if(table.released, [&](pid_t pid) {
        Known& known = table.known.at(pid);  // entries are never erased
        if (!known.released) return true;
        if (!hasEnded(known.handle)) return false;
        collectEnded(pid, known);
        forget(known);
        return true;
    });
}

// The table for one call, under its lock, with the released children that
// have ended collected first.
class Locked {
public:
    Locked() : m_lock(instance().mutex) { collectReleased(instance()); }
    Table& operator*() const { return instance(); }
    Table* operator->() const { return &instance(); }

private:
    static Table& instance() {
        static Table* table = new Table;  // never destroyed: a process call may come while the process exits
        return *table;
    }
    std::lock_guard<std::mutex> m_lock;
};

// The child's standard output and error: the caller's own, or descriptors;
// and the variables set in its environment over the caller's ("NAME=value").
struct Streams {
    int output = -1;
    int error = -1;
    std::vector<std::string> variables;
};

// The variables of an environment block: "NAME=value" texts, each ended by
// a zero, and one more zero at the end; none when one has no name.
std::optional<std::vector<std::string>> splitEnvironment(const char* block) {
    std::optional<std::vector<std::string>> variables = splitBlock(block);
    if (!variables) return std::nullopt;
    for (const std::string& v : *variables)
        if (v.empty() || v.front() == '=' || v.find('=') == std::string::npos) return std::nullopt;
    return variables;
}

// The caller's environment with the variables set over it.
std::vector<std::string> childEnvironment(const std::vector<std::string>& variables) {
    std::vector<std::string> merged;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& v : variables) replaced = replaced || std::string_view(v).substr(0, v.find('=')) == name;
        if (!replaced) merged.emplace_back(entry);
    }
    merged.insert(merged.end(), variables.begin(), variables.end());
    return merged;
}

int spawn(const std::string& path, std::vector<std::string>& arguments, uint32_t flags, const Streams& streams,
          pid_t& pid) {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    short spawnFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (flags == SQLO_EXEC_DETACHED) spawnFlags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, spawnFlags);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);  // ignored signals come back to their default
    if (streams.output >= 0) posix_spawn_file_actions_adddup2(&actions, streams.output, 1);
    if (streams.error >= 0) posix_spawn_file_actions_adddup2(&actions, streams.error, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Variables given are set in the child alone: the caller's environment
    // stays as it is while its other threads run.
    std::vector<std::string> environment;
    std::vector<char*> envp;
    if (!streams.variables.empty()) {
        environment = childEnvironment(streams.variables);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    char** childEnv = envp.empty() ? environ : envp.data();
    bool searched = path.find('/') == std::string::npos;
    int rc = searched ? posix_spawnp(&pid, path.c_str(), &actions, &attributes, argv.data(), childEnv)
                      : posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), childEnv);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? 0 : kvt::reasonOfError(rc, path.c_str());
}

// The descriptor of a process that still runs: the one held since the
// layer first met the id, or one opened now. -1 (with the code in `rc`)
// when the process is gone; a process met before that has ended keeps its
// entry, without its descriptor unless it is a child that sqlowchd has
// still to collect.
int runningProcess(const Locked& table, pid_t pid, int32_t& rc) {
    rc = SQLO_PROCESS_NOT_FOUND;
    if (pid <= 0) return -1;
    auto it = table->known.find(pid);
    if (it == table->known.end()) {
        int handle = openProcess(pid);
        if (handle < 0) {
            if (errno != ESRCH) rc = kvt::reasonOfError(errno);
            return -1;
        }
        it = table->known.emplace(pid, Known{handle, false, std::nullopt}).first;
    }
    Known& known = it->second;
    if (known.handle < 0) return -1;
    if (!hasEnded(known.handle)) return known.handle;
    collectEnded(pid, known);
    if (!known.child || known.released) forget(known);
    return -1;
}

// Starts the program and holds the child by its descriptor.
int startChild(const char* program, const char* arguments, uint32_t flags, const Streams& streams,
               SQLO_PROCESS_ID* pid) {
    *pid = 0;
    std::optional<std::string> path = programPath(program);
    std::optional<std::vector<std::string>> argv = splitBlock(arguments);
    if (!path) return SQLO_PATH_NOT_VALID;
    if (!argv || argv->empty()) return SQLO_CALL_FAILED;
    pid_t child = -1;
    if (int rc = spawn(*path, *argv, flags, streams, child)) return rc;
    // The child's id stays its own until it is collected, so the
    // descriptor opened now is the child's even when it has ended already.
    int handle = openProcess(child);
    if (handle < 0) {
        int32_t rc = kvt::reasonOfError(errno);
        waitpid(child, nullptr, 0);  // cannot be held: not left running unseen
        return rc;
    }
    Locked table;
    auto it = table->known.find(child);
    if (it != table->known.end()) forget(it->second);  // an entry of an earlier process with the id
    table->known[child] = Known{handle, true, std::nullopt};
    *pid = child;
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqloexec2(const char* program, const char* arguments, const char* environment,
                                    uint32_t flags, uint32_t, SQLO_RESULTCODES* result, SQLO_PROCESS_ID* pid,
                                    uint32_t) {
    if (result) *result = SQLO_RESULTCODES{0, 0};
    if (!pid || !arguments || (flags != SQLO_EXEC_DETACHED && flags != SQLO_EXEC_FOREGROUND)) return SQLO_CALL_FAILED;
    Streams streams;
    if (environment) {
        std::optional<std::vector<std::string>> variables = splitEnvironment(environment);
        if (!variables) return SQLO_CALL_FAILED;
        streams.variables = std::move(*variables);
    }
    return startChild(program, arguments, flags, streams, pid);
}

extern "C" KVT_EXPORT int kvtExecCaptured(const char* program, const char* arguments, int output, int error,
                                          SQLO_PROCESS_ID* pid) {
    if (!pid || !arguments || !program || !std::strchr(program, '/')) return SQLO_CALL_FAILED;
    return startChild(program, arguments, SQLO_EXEC_DETACHED, Streams{output, error, {}}, pid);
}

// A child that sqlowchd may wait for: started here, not yet collected and not released.
bool waitable(const Locked& table, pid_t pid) {
    auto it = table->known.find(pid);
    return it != table->known.end() && it->second.child && !it->second.released;
}

extern "C" KVT_EXPORT int sqlowchd(SQLO_PROCESS_ID pid, SQLO_RESULTCODES* result) {
    if (!waitable(Locked(), pid)) return SQLO_PROCESS_NOT_FOUND;
    // Waits outside the lock; a sqloqprc of another thread may collect the
    // child meanwhile, and then the code waits in the table.
    int status = 0;
    pid_t got;
    do got = waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    Locked table;
    if (!waitable(table, pid)) return SQLO_PROCESS_NOT_FOUND;  // another sqlowchd had it
    Known& known = table->known.at(pid);
    std::optional<SQLO_RESULTCODES> ended = got == pid ? resultOf(status) : known.ended;
    if (!ended) return SQLO_PROCESS_NOT_FOUND;
    if (result) *result = *ended;
    forget(known);
    return 0;
}

extern "C" KVT_EXPORT int kvtCollectLater(SQLO_PROCESS_ID pid) {
    Locked table;
    if (!waitable(table, pid)) return SQLO_PROCESS_NOT_FOUND;
    table->known.at(pid).released = true;
    table->released.push_back(pid);
    collectReleased(*table);  // one that has ended already goes now
    return 0;
}

extern "C" KVT_EXPORT int sqloqprc(SQLO_PROCESS_ID pid) {
    Locked table;
    int32_t rc = 0;
    return runningProcess(table, pid, rc) >= 0 ? 0 : rc;
}

extern "C" KVT_EXPORT int kvtProcessSignalHandle(SQLO_PROCESS_ID pid, int* handle) {
    if (!handle) return SQLO_CALL_FAILED;
    *handle = -1;
    Locked table;
    int32_t rc = 0;
    int held = runningProcess(table, pid, rc);
    if (held < 0) return rc;
    *handle = fcntl(held, F_DUPFD_CLOEXEC, 3);
    return *handle >= 0 ? 0 : kvt::reasonOfError(errno);
}

extern "C" KVT_EXPORT int kvtSignalHandle(int handle, int signal) {
    const int number = kvt::systemSignal(signal);
    if (handle < 0 || number == 0) return SQLO_CALL_FAILED;
    if (syscall(SYS_pidfd_send_signal, handle, number, nullptr, 0) == 0) return 0;
    return errno == ESRCH ? SQLO_PROCESS_NOT_FOUND : SQLO_CALL_FAILED;
}

extern "C" KVT_EXPORT int sqlossig(int signal, SQLO_PROCESS_ID pid) {
    int number = kvt::systemSignal(signal);
    if (number == 0) return SQLO_CALL_FAILED;
    Locked table;
    int32_t rc = 0;
    int handle = runningProcess(table, pid, rc);
    if (handle < 0) return rc;
    // Through the descriptor the signal reaches this process or none.
    if (syscall(SYS_pidfd_send_signal, handle, number, nullptr, 0) == 0) return 0;
    return errno == ESRCH ? SQLO_PROCESS_NOT_FOUND : kvt::reasonOfError(errno);
}
