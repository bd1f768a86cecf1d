// Programs started under a token (win::spawnChild from an argument vector,
// never a shell), their waits and exit codes. A program's end is watched
// through a process descriptor, so that a wait with a time limit needs no
// polling.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <strings.h>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "childprocess.h"
#include "handletable.h"
#include "utf8.h"

namespace kvt::wbem {

namespace {

DWORD windowsError(int error) {
    switch (error) {
        case ENOENT: case ENOTDIR: return ERROR_FILE_NOT_FOUND;
        case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        default: return ERROR_INTERNAL_ERROR;
    }
}

bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string folderOfProgram() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string p(path, std::size_t(n));
    return p.substr(0, p.rfind('/'));
}

// The file a program name names: a path as it stands; a bare name in the
// running program's folder, then in the installation's bin folder, each with
// and without a ".exe" ending. Never the current folder, never PATH.
std::string resolveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    std::vector<std::string> names{name};
    if (name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0)
        names.push_back(name.substr(0, name.size() - 4));
    std::vector<std::string> folders{folderOfProgram()};
    if (const char* install = std::getenv("KVT_INSTALL_PATH"); install && *install)
        folders.push_back(std::string(install) + "/bin");
    for (const std::string& folder : folders)
        for (const std::string& n : names)
            if (!folder.empty() && executable(folder + "/" + n)) return folder + "/" + n;
    return {};
}

// Reaps the program when it has ended; wait: block until it does.
void reap(ProcessObject& p, bool wait) {
    std::lock_guard lock(p.mutex);
    if (p.ended) return;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(p.pid, &status, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != p.pid) return;
    p.ended = true;
    p.exitCode = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
}

// The variables of a Unicode environment block: "NAME=VALUE" texts, each
// ended by a zero unit, then one more. A name that is empty or a text
// without '=' makes the block unusable.
bool environmentBlock(const char16_t* block, std::vector<std::pair<std::string, std::string>>& variables) {
    constexpr std::size_t kMaxBlockUnits = 1 << 20;
    std::size_t used = 0;
    while (*block) {
        const std::u16string_view text(block);
        used += text.size() + 1;
        if (used > kMaxBlockUnits) return false;
        const std::size_t equals = text.find(u'=');
        if (equals == 0 || equals == std::u16string_view::npos) return false;
        variables.emplace_back(rw::utf16ToUtf8(text.substr(0, equals)), rw::utf16ToUtf8(text.substr(equals + 1)));
        block += text.size() + 1;
    }
    return true;
}

bool hasEnded(ProcessObject& p) {
    std::lock_guard lock(p.mutex);
    return p.ended;
}

}  // namespace

}  // namespace kvt::wbem

using namespace kvt::wbem;

extern "C" {

KVT_EXPORT BOOL CreateProcessAsUserW(HANDLE token, LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                          LPSECURITY_ATTRIBUTES, BOOL, DWORD flags, void* environment, LPCWSTR directory,
                          LPSTARTUPINFOW, LPPROCESS_INFORMATION information) {
    std::shared_ptr<TokenObject> account = tokenOf(token);
    if (!account) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (account->type != TokenPrimary) {
        SetLastError(ERROR_BAD_TOKEN_TYPE);
        return FALSE;
    }
    std::vector<std::pair<std::string, std::string>> variables;
    if (information == nullptr || directory != nullptr || (application == nullptr && commandLine == nullptr) ||
        (environment && (!(flags & CREATE_UNICODE_ENVIRONMENT) ||
                         !environmentBlock(static_cast<const char16_t*>(environment), variables)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> args =
        win::splitCommandLine(rw::utf16ToUtf8(commandLine ? std::u16string_view(commandLine) : std::u16string_view()));
    std::string program = application ? rw::utf16ToUtf8(application) : args.empty() ? std::string() : args[0];
    if (args.empty()) args.push_back(program);
    program = resolveProgram(program);
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    win::ChildOptions options;
    options.environment = std::move(variables);
    // The process's own account starts the program as it is; another needs
    // the privilege to change user, which the child then does.
    if (account->account.uid != ::geteuid()) {
        if (!win::canChangeUser()) {
            SetLastError(ERROR_PRIVILEGE_NOT_HELD);
            return FALSE;
        }
        options.account = &account->account;
    }
    if (flags & DETACHED_PROCESS) {
        options.newSession = true;
        options.input = win::ChildStream::null();
    }
    std::vector<std::string> argv = args;
    argv[0] = program;
    int error = 0;
    pid_t pid = win::spawnChild(argv, options, error);
    if (pid < 0) {
        SetLastError(windowsError(error));
        return FALSE;
    }
    auto process = std::make_shared<ProcessObject>();
    process->pid = pid;
    process->pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    information->hProcess = openHandle(process);
    information->hThread = openHandle(std::make_shared<ThreadObject>(ThreadObject{pid}));
    information->dwProcessId = DWORD(pid);
    information->dwThreadId = DWORD(pid);
    return TRUE;
}

KVT_EXPORT DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
    std::shared_ptr<ProcessObject> p = processOf(handle);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    reap(*p, false);
    if (hasEnded(*p)) return WAIT_OBJECT_0;
    if (p->pidfd < 0) {
        // Without a process descriptor only a wait without limit can be served.
        if (ms != INFINITE) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return WAIT_FAILED;
        }
        reap(*p, true);
        return WAIT_OBJECT_0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
    for (;;) {
        int timeout = -1;
        if (ms != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout = left.count() > 0 ? int(std::min<long long>(left.count(), INT_MAX)) : 0;
        }
        pollfd fd{p->pidfd, POLLIN, 0};
        int r = ::poll(&fd, 1, timeout);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            SetLastError(windowsError(errno));
            return WAIT_FAILED;
        }
        if (r == 0) return WAIT_TIMEOUT;
        reap(*p, true);
        return WAIT_OBJECT_0;
    }
}

KVT_EXPORT BOOL GetExitCodeProcess(HANDLE process, DWORD* code) {
    std::shared_ptr<ProcessObject> p = processOf(process);
    if (!p || code == nullptr) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    reap(*p, false);
    std::lock_guard lock(p->mutex);
    *code = p->ended ? p->exitCode : STILL_ACTIVE;
    return TRUE;
}

}  // extern "C"
