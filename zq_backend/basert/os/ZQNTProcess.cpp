#include "ZQNTProcess.h"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "osdetail.h"
#include "childprocess.h"
#include "trace.h"
#include "zqcodes.h"

// A started child. It counts as ended from the moment it has exited, while
// it is still unreaped, so that its process id cannot have been reused by
// the time TerminateProcess looks.
struct ZQNTProcess::Child {
    explicit Child(pid_t pid) : pid(pid) {}
    const pid_t pid;
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
    std::string how;  // once ended: how
    EndHandler onEnd;  // called under mutex, so that clearing it is final
};

namespace {

constexpr const char* kStartMethod = "ZQNTProcess::StartProcess";
constexpr const char* kNoPrivilege =
    "Starting a program under another account needs root or the capabilities CAP_SETUID and "
    "CAP_SETGID.";

// How a child ended, from what waitid tells.
std::string endOf(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return "exit status " + std::to_string(info.si_status);
    return "killed by signal " + std::to_string(info.si_status) + (info.si_code == CLD_DUMPED ? " (core dumped)" : "");
}

// Waits for the child on a thread of its own: marks it ended and tells the
// watcher, then reaps it.
void reapWhenEnded(const std::shared_ptr<ZQNTProcess::Child>& child) {
    try {
        std::thread([child] {
            siginfo_t info{};
            while (waitid(P_PID, child->pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            {
                std::lock_guard<std::mutex> lock(child->mutex);
                child->ended = true;
                child->how = endOf(info);
                if (child->onEnd) child->onEnd(child->how);
            }
            child->endedChanged.notify_all();
            while (waitpid(child->pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the child stays unreaped once it ends.
    }
}

// A UTF-8 copy of a secret that is wiped when it goes.
class SecretText {
public:
    explicit SecretText(const ZQSTRING& text) : text_(text.toAscii()) {}
    ~SecretText() { explicit_bzero(text_.data(), text_.size()); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    const std::string& get() const { return text_; }

private:
    std::string text_;
};

const char* logonTypeName(ZQNTProcess::logonType type) {
    switch (type) {
        case ZQNTProcess::batch: return "LogonAsBatch";
        case ZQNTProcess::service: return "LogonAsService";
        default: return "LogonAsInteractive";
    }
}

}  // namespace

ZQNTProcess::ZQNTProcess(const ZQSTRING& program, const ZQSTRING& folder,
                         const ZQSTRING& arguments, int newConsole)
    : ZQabsProcess(program, folder, arguments, newConsole) {
    BasertTrace trace("ZQNTProcess::ZQNTProcess()");
}

ZQNTProcess::~ZQNTProcess() {
    // The child runs on; the reaping thread keeps its share of the state.
    BasertTrace trace("ZQNTProcess::~ZQNTProcess()");
}

ZQSTRING ZQNTProcess::MakeCommandLine() {
    BasertTrace trace("ZQNTProcess::MakeCommandLine()");
    ZQSTRING line = folder;
    if (!line.empty() && line.back() != u'/') line += u'/';
    line += program;
    line += u' ';
    line += arguments;
    return line;
}

std::vector<std::string> ZQNTProcess::SplitCommandLine(const ZQSTRING& commandLine) {
    return win::splitCommandLine(std::string(commandLine.toAscii()));
}

ZQRC ZQNTProcess::start(const ZQSTRING& commandLine, const win::LogonToken* account) {
    ZQRC rc;
    win::ChildOptions options;
    options.account = account;
    options.newSession = newConsole != 0;
    int error = 0;
    const pid_t pid = win::spawnChild(SplitCommandLine(commandLine), options, error);
    if (pid < 0) {
        setFailure(rc, zqcode::kProcessStart, error, ZQRC::Windows, kStartMethod);
        return rc;
    }
    handle_ = std::make_shared<Child>(pid);
    reapWhenEnded(handle_);
    running = 1;
    return rc;
}

ZQRC ZQNTProcess::StartProcess() {
    BasertTrace trace("ZQNTProcess::StartProcess()");
    ZQRC rc;
    if (running != 0) {
        setFailure(rc, zqcode::kProcessRunning, 0, ZQRC::WhsSrv, kStartMethod);
        return rc;
    }
    rc = start(MakeCommandLine(), nullptr);
    if (rc != 0) traceWrite("Can't create process CreatProcess()");
    return rc;
}

ZQRC ZQNTProcess::StartProcess(const ZQSTRING& user, const ZQSTRING& password) {
    BasertTrace trace("ZQNTProcess::StartProcess()");
    ZQRC rc;
    logonType type = none;
    std::optional<win::LogonToken> token;
    if (running != 0) {
        rc = makeFailure({.code = zqcode::kProcessRunning});
    } else {
        const ZQSTRING commandLine = MakeCommandLine();
        if (!user.empty() && !password.empty()) {
            rc = TogglePrivilege(u"SeTcbPrivilege", 1);
            if (rc == 0) {
                token = GetLogonToken(user, password, type, rc);
                if (type == none || !token) {
                    traceWrite("StartProcess at getLogonToken.");
                    rc.SetCode(zqcode::kProcessStart);
                    rc.AddComment("GetLogonToken()");
                }
                const ZQRC disabled = TogglePrivilege(u"SeTcbPrivilege", 0);
                if (token) rc = disabled;
            }
        }
        if (rc == 0) {
            rc = start(commandLine, token ? &*token : nullptr);
            if (rc != 0) rc.AddComment("CreateProcessAsUser()");
        }
    }
    if (rc != 0) {
        rc.SetDomain(ZQRC::Windows);
        rc.SetMethodName(kStartMethod);
    }
    if (running == 1) {
        rc.SetComment("Process active!!!");
        rc.AddComment(logonTypeName(type));
    } else {
        rc.AddComment("Process inactive ???");
    }
    return rc;
}

std::optional<win::LogonToken> ZQNTProcess::GetLogonToken(const ZQSTRING& user,
                                                          const ZQSTRING& password,
                                                          logonType& type, ZQRC& rc) {
    BasertTrace trace("ZQNTProcess::GetLongToken()");
    // "domain\name", "\name" or "name": the domain is what stands before
    // the first backslash. Every copy is as long as its input.
    const std::size_t slash = user.find(u'\\');
    const ZQSTRING name = slash == ZQSTRING::npos ? user : ZQSTRING(user.substr(slash + 1));
    const ZQSTRING domain = slash == ZQSTRING::npos ? ZQSTRING() : ZQSTRING(user.substr(0, slash));
    const SecretText secret(password);
    win::LogonToken token;
    std::string reason;
    const int error =
        win::logonUser(std::string(name.toAscii()), std::string(domain.toAscii()), secret.get(),
                       token, reason);
    if (error != 0) {
        rc.SetSecondaryCode(error);
        rc.SetSystemMessage(reason);
        return std::nullopt;
    }
    type = batch;
    return token;
}

ZQRC ZQNTProcess::TogglePrivilege(const char16_t*, int enable) {
    BasertTrace trace("ZQNTProcess::TogglePrivilege()");
    ZQRC rc;
    if (enable && !win::canChangeUser()) {
        rc = makeFailure({.code = zqcode::kProcessStart, .secondary = EPERM});
        rc.AddComment("AdjustTokenPrivileges()");
        rc.AddComment(kNoPrivilege);
    }
    return rc;
}

int ZQNTProcess::GetProcessId() const { return handle_ ? handle_->pid : 0; }

bool ZQNTProcess::WaitForEnd(unsigned int milliseconds) {
    if (!handle_) return true;
    std::unique_lock<std::mutex> lock(handle_->mutex);
    return handle_->endedChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                          [this] { return handle_->ended; });
}

void ZQNTProcess::WatchEnd(EndHandler handler) {
    if (!handle_) return;
    std::lock_guard<std::mutex> lock(handle_->mutex);
    handle_->onEnd = std::move(handler);
    if (handle_->ended && handle_->onEnd) handle_->onEnd(handle_->how);
}

ZQRC ZQNTProcess::TerminateProcess() {
    BasertTrace trace("ZQNTProcess::TerminateProcess()");
    ZQRC rc;
    if (running != 1) {
        setFailure(rc, zqcode::kProcessNotRunning, 0, ZQRC::WhsSrv,
                   "ZQNTProcess::TerminateProcess");
        return rc;
    }
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(handle_->mutex);
        if (handle_->ended)
            error = ESRCH;
        else if (kill(handle_->pid, SIGKILL) != 0)
            error = errno;
    }
    if (error != 0) {
        setFailure(rc, zqcode::kProcessEnd, error, ZQRC::Windows, "ZQNTProcess::TerminateProcess");
        return rc;
    }
    running = 0;
    handle_.reset();
    return rc;
}
