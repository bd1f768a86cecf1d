// Per-thread call identities, thread tokens, the handle table and the last
// error. A thread's state is its own: a call's identity and token are set
// and cleared on the thread that serves it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <new>
#include <thread>
#include <variant>

#include "kvtexport.h"
#include "handletable.h"

namespace kvt::wbem {

namespace {

using Account = std::shared_ptr<const win::LogonToken>;

struct ThreadState {
    Account call;   // the client the thread's call serves
    Account token;  // the thread token: the call's client while impersonating
    DWORD lastError = 0;
};

thread_local ThreadState t_state;

// Handles are small odd numbers above the pseudo-handles' range.
using Object = std::variant<std::shared_ptr<TokenObject>, std::shared_ptr<ProcessObject>, std::shared_ptr<ThreadObject>>;
std::mutex g_handlesMutex;
std::map<uintptr_t, Object> g_handles;
uintptr_t g_nextHandle = 0x1001;

template <class T>
HANDLE open(std::shared_ptr<T> object) {
    std::lock_guard lock(g_handlesMutex);
    uintptr_t h = g_nextHandle;
    g_nextHandle += 4;
    g_handles.emplace(h, Object(std::move(object)));
    return reinterpret_cast<HANDLE>(h);
}

template <class T>
std::shared_ptr<T> lookUp(HANDLE handle) {
    std::lock_guard lock(g_handlesMutex);
    auto found = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == g_handles.end()) return nullptr;
    auto* object = std::get_if<std::shared_ptr<T>>(&found->second);
    return object ? *object : nullptr;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(intptr_t(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(intptr_t(-2));

BOOL failWith(DWORD error) {
    t_state.lastError = error;
    return FALSE;
}

struct SavedCall {
    Account call, token;
};

}  // namespace

HANDLE openHandle(std::shared_ptr<TokenObject> token) { return open(std::move(token)); }
HANDLE openHandle(std::shared_ptr<ProcessObject> process) { return open(std::move(process)); }
HANDLE openHandle(std::shared_ptr<ThreadObject> thread) { return open(std::move(thread)); }
std::shared_ptr<TokenObject> tokenOf(HANDLE handle) { return lookUp<TokenObject>(handle); }
std::shared_ptr<ProcessObject> processOf(HANDLE handle) { return lookUp<ProcessObject>(handle); }

ProcessObject::~ProcessObject() {
    if (pidfd >= 0) ::close(pidfd);
    if (ended || pid <= 0) return;
    // The last handle closed while the program runs: it is reaped when it
    // ends, so that it leaves no zombie behind.
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        pid_t child = pid;
        std::thread([child] { while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {} }).detach();
    }
}

}  // namespace kvt::wbem

using namespace kvt::wbem;

extern "C" {

KVT_EXPORT DWORD GetLastError(void) { return t_state.lastError; }
KVT_EXPORT void SetLastError(DWORD error) { t_state.lastError = error; }

KVT_EXPORT HANDLE GetCurrentThread(void) { return kCurrentThread; }
KVT_EXPORT HANDLE GetCurrentProcess(void) { return kCurrentProcess; }

KVT_EXPORT BOOL CloseHandle(HANDLE handle) {
    Object released;  // ends outside the lock: a process's end may start its reaper
    {
        std::lock_guard lock(g_handlesMutex);
        auto found = g_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (found == g_handles.end()) return failWith(ERROR_INVALID_HANDLE);
        released = std::move(found->second);
        g_handles.erase(found);
    }
    return TRUE;
}

KVT_EXPORT void* kvtWbemEnterCall(const win::LogonToken* account) {
    auto* saved = new SavedCall{t_state.call, t_state.token};
    t_state.call = account ? std::make_shared<const win::LogonToken>(*account) : nullptr;
    t_state.token = nullptr;
    return saved;
}

KVT_EXPORT void kvtWbemLeaveCall(void* previous) {
    auto* saved = static_cast<SavedCall*>(previous);
    t_state.call = std::move(saved->call);
    t_state.token = std::move(saved->token);
    delete saved;
}

KVT_EXPORT HRESULT CoImpersonateClient(void) {
    if (!t_state.call) return E_FAIL;
    t_state.token = t_state.call;
    return S_OK;
}

KVT_EXPORT HRESULT CoRevertToSelf(void) {
    t_state.token = nullptr;
    return S_OK;
}

KVT_EXPORT BOOL OpenThreadToken(HANDLE thread, DWORD, BOOL, PHANDLE token) {
    if (token == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    if (thread != kCurrentThread) return failWith(ERROR_INVALID_HANDLE);
    if (!t_state.token) return failWith(ERROR_NO_TOKEN);
    *token = openHandle(std::make_shared<TokenObject>(TokenObject{*t_state.token, TokenImpersonation}));
    return TRUE;
}

KVT_EXPORT BOOL DuplicateTokenEx(HANDLE token, DWORD, LPSECURITY_ATTRIBUTES, SECURITY_IMPERSONATION_LEVEL, TOKEN_TYPE type,
                      PHANDLE duplicate) {
    if (duplicate == nullptr || (type != TokenPrimary && type != TokenImpersonation))
        return failWith(ERROR_INVALID_PARAMETER);
    std::shared_ptr<TokenObject> source = tokenOf(token);
    if (!source) return failWith(ERROR_INVALID_HANDLE);
    *duplicate = openHandle(std::make_shared<TokenObject>(TokenObject{source->account, type}));
    return TRUE;
}

KVT_EXPORT BOOL DuplicateToken(HANDLE token, SECURITY_IMPERSONATION_LEVEL level, PHANDLE duplicate) {
    return DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, level, TokenImpersonation, duplicate);
}

KVT_EXPORT BOOL SetThreadToken(PHANDLE thread, HANDLE token) {
    if (thread != nullptr && *thread != kCurrentThread) return failWith(ERROR_INVALID_HANDLE);
    if (token == nullptr) {
        t_state.token = nullptr;
        return TRUE;
    }
    std::shared_ptr<TokenObject> source = tokenOf(token);
    if (!source) return failWith(ERROR_INVALID_HANDLE);
    t_state.token = std::make_shared<const win::LogonToken>(source->account);
    return TRUE;
}

KVT_EXPORT BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* information, DWORD length, DWORD* needed) {
    std::shared_ptr<TokenObject> source = tokenOf(token);
    if (!source) return failWith(ERROR_INVALID_HANDLE);
    if (kind != TokenUser || needed == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    // The TOKEN_USER, then the SID it points at, in the caller's buffer.
    struct Layout {
        TOKEN_USER user;
        SID sid;
    };
    *needed = sizeof(Layout);
    if (information == nullptr || length < sizeof(Layout)) return failWith(ERROR_INSUFFICIENT_BUFFER);
    auto* out = static_cast<Layout*>(information);
    out->sid = SID{1, 2, {0, 0, 0, 0, 0, 22}, {1, DWORD(source->account.uid)}};
    out->user.User.Sid = &out->sid;
    out->user.User.Attributes = 0;
    return TRUE;
}

KVT_EXPORT BOOL kvtWbemTokenAccount(HANDLE token, win::LogonToken* account) {
    std::shared_ptr<TokenObject> source = tokenOf(token);
    if (!source || account == nullptr) return failWith(ERROR_INVALID_HANDLE);
    *account = source->account;
    return TRUE;
}

}  // extern "C"
