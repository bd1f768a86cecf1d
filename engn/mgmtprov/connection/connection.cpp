// The connection thread and its request hand-off.
#include "connection.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "instances.h"
#include "namedobjects.h"
#include "oleauto.h"
#include "statementmask.h"
#include "wintoken.h"
#include "wmiProtectedRegion.h"
#include "wmitrace.h"

std::atomic<int32_t> wmiConnectionState{wmiNotConnected};

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceConnect = 0x1BC000FD;
constexpr uint32_t kTraceDisconnect = 0x1BC000FE;
constexpr uint32_t kTraceSendRequest = 0x1BC00100;
constexpr uint32_t kTraceThread = 0x1BC00101;

// An auto-reset event: one signal wakes exactly one waiter. A wake-up is
// one futex call on the flag; a mutex and condition variable would hand
// the mutex back and forth with each signal (two more sleeps and wakes
// per request). The waiter polls the flag a little before it sleeps, as
// the other thread's answer often comes within microseconds, while waking
// a sleeper on an idle processor (a virtual one above all) takes far
// longer. Polling adapts: on a busy machine the other thread waits for a
// processor and the poll runs out, taking the processor it needs, so
// polls that run out turn polling off, and a poll now and then tries
// again. The futex is called directly: std::atomic's wait polls with
// sched_yield, a system call per round that hands the processor round for
// nothing. An event lives until both threads are done with it (endThread
// drops the events only after the join).
class Event {
public:
    void set() {
        if (state_.exchange(kSet, std::memory_order_release) == kSleeping)
            syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    void wait() {
        poll();
        for (;;) {
            uint32_t seen = kSet;
            if (state_.compare_exchange_strong(seen, kClear, std::memory_order_acquire)) return;
            // Clear: mark that a sleeper wants the wake, then sleep while the mark stands.
            if (seen == kClear && !state_.compare_exchange_strong(seen, kSleeping, std::memory_order_relaxed))
                continue;
            syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, kSleeping, nullptr, nullptr, 0);
        }
    }

private:
    static constexpr uint32_t kClear = 0, kSet = 1, kSleeping = 2;
    static constexpr auto kPoll = std::chrono::microseconds(20);
    // A caught signal scores 1, a poll that runs out loses 2; below zero
    // the waiter sleeps at once but for every kProbeEvery-th wait.
    static constexpr int kMaxScore = 8, kMinScore = -8, kProbeEvery = 32;

    void poll() {
        static const bool worth = std::thread::hardware_concurrency() > 1;  // on one, it keeps the other out
        if (!worth) return;
        int score = score_.load(std::memory_order_relaxed);
        if (score < 0 && skipped_.fetch_add(1, std::memory_order_relaxed) % kProbeEvery != 0) return;
        const bool caught = pollFor(kPoll);
        if (caught) score = score < 0 ? 0 : std::min(score + 1, kMaxScore);
        else score = std::max(score - 2, kMinScore);
        score_.store(score, std::memory_order_relaxed);
    }
    bool pollFor(std::chrono::microseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        do {
            for (int i = 0; i < 64; ++i) {
                if (state_.load(std::memory_order_relaxed) == kSet) return true;
                pause();
            }
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }
    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
    uint32_t* word() { return reinterpret_cast<uint32_t*>(&state_); }

    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word is the atomic's own");
    std::atomic<uint32_t> state_{kClear};
    // The waiter's own (one waits at a time); atomics only for the checkers.
    std::atomic<int> score_{kMaxScore};
    std::atomic<uint32_t> skipped_{0};
};

template <class T>
std::shared_ptr<T> named(win::NamedKind kind, const char* name) {
    int error = 0;
    return std::static_pointer_cast<T>(
        win::openNamedObject(kind, name, [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }, error));
}

// The request being handed over.
struct wmiRequestSlot {
    int32_t code;
    void* data;
    struct sqlca* sqlca;
    wmiErrorRecord* err;
    int16_t result;
};

// The identity of the connection's client: the account of its token.
struct wmiConnectionOwner {
    uid_t uid = 0;
    std::string user;
};

// What the thread starts with; the thread owns it.
struct wmiConnectParams {
    std::string database, user, password;
    bool hasUser = false, hasPassword = false;
    struct sqlca* sqlca;
    wmiErrorRecord* err;
    HANDLE token = nullptr;
};

// The process-wide state of the hand-off.
struct Hand {
    std::mutex connectLock;                     // one DB_Connect at a time, as a whole
    std::shared_ptr<std::mutex> mutex = named<std::mutex>(win::NamedKind::Mutex, "KVTWMISEMDBCON");
    std::shared_ptr<Event> request, reply;      // "KVTWMISEMDBREQ", "KVTWMISEMDBREP"
    std::thread thread;
    wmiRequestSlot slot{};
    wmiConnectionOwner owner;
};

// Lives until the library goes: the unload guard ends the thread, then
// frees it (a host that loads the library again gets a new one).
std::atomic<Hand*> g_hand{nullptr};

Hand& hand() {
    static Hand* h = [] {
        Hand* made = new Hand;
        g_hand = made;
        return made;
    }();
    return *h;
}

void wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

void recordEngine(wmiErrorRecord* err, struct sqlca* ca, const char16_t* operation, int32_t sqlcode) {
    ca->sqlcode = sqlcode;
    wmiRecordEngineError(*err, operation, nullptr, *ca);
}

bool tokenAccount(HANDLE token, wmiConnectionOwner& owner) {
    win::LogonToken account;
    if (!kvtWbemTokenAccount(token, &account)) return false;
    owner.uid = account.uid;
    owner.user = account.user;
    return true;
}

// Whether the calling thread's client is the connection's.
bool callerOwnsConnection(const wmiConnectionOwner& owner) {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) return false;
    wmiConnectionOwner caller;
    const bool known = tokenAccount(token, caller);
    CloseHandle(token);
    return known && caller.uid == owner.uid && caller.user == owner.user;
}

// The thread's start-up: the client's token, the CLI connection and the
// request event; then the ready signal. False after a failure (recorded).
bool startUp(wmiConnectParams& params, wmiCliHandles& handles, const wmiTrace& trace) {
    Hand& h = hand();
    if (!SetThreadToken(nullptr, params.token)) {
        const DWORD code = GetLastError();
        trace.error(10, int32_t(code));
        wmiRecordSystemError(*params.err, *params.sqlca, u"wmiConnectThreadEntry", nullptr, code);
        return false;
    }
    const wmiOpenOutcome opened =
        wmiCliOpen(handles, params.database.c_str(), params.hasUser ? params.user.c_str() : nullptr,
                   params.hasPassword ? params.password.c_str() : nullptr, params.sqlca, params.err);
    wipe(params.password);
    if (opened == wmiOpenOutcome::NoEnvironment) {
        trace.error(20, int32_t(-1));
        recordEngine(params.err, params.sqlca, u"wmiConnectThreadEntry", kSqlSystemFailure);
        return false;
    }
    if (opened == wmiOpenOutcome::Failed) {
        // A diagnostic that could not be read still leaves the call failed.
        if (params.sqlca->sqlcode >= 0) params.sqlca->sqlcode = kSqlSystemFailure;
        return false;
    }
    h.request = named<Event>(win::NamedKind::Event, "KVTWMISEMDBREQ");
    wmiConnectionState = wmiConnected;
    h.reply->set();
    return true;
}

// Serves requests until request 0.
void serve(void* connection, const wmiTrace& trace) {
    Hand& h = hand();
    for (;;) {
        h.request->wait();
        wmiRequestSlot& slot = h.slot;
        const uint32_t code = uint32_t(slot.code);  // negative codes are out of range too
        trace.data(55, sizeof slot.code, &slot.code);
        wmiCountRequest(slot.code);
        const wmiRequestWorker worker = code < uint32_t(kRequestCodes) ? wmiRequestWorkerOf(int32_t(code)) : nullptr;
        if (!worker) {
            if (code >= uint32_t(kRequestCodes)) trace.error(60, slot.code);
            slot.result = -1;
            recordEngine(slot.err, slot.sqlca, u"wmiConnectThreadEntry", kSqlSystemFailure);
        } else {
            slot.result = worker(connection, slot.data, slot.sqlca, slot.err);
        }
        h.reply->set();
        if (code == 0) return;
    }
}

void wmiConnectThreadEntry(wmiConnectParams* raw) {
    wmiTrace trace(kTraceThread);
    std::unique_ptr<wmiConnectParams> params(raw);
    Hand& h = hand();
    wmiCliHandles handles;
    if (startUp(*params, handles, trace)) {
        serve(handles.connection, trace);
    } else {
        h.reply->set();  // releases DB_Connect, which sees the failure in its sqlca
    }
    wmiCliFree(handles);
    SetThreadToken(nullptr, nullptr);
    CloseHandle(params->token);
}

// The start of DB_Connect's work, with the mutex held: false (recorded) when
// the thread could not be started.
bool launch(const char* database, const char* user, const char* password, struct sqlca* ca, wmiErrorRecord* err,
            const wmiTrace& trace) {
    Hand& h = hand();
    h.reply = named<Event>(win::NamedKind::Event, "KVTWMISEMDBREP");
    if (!h.reply) {
        trace.error(10, int32_t(ERROR_INVALID_HANDLE));
        wmiRecordSystemError(*err, *ca, u"DB_Connect", nullptr, ERROR_INVALID_HANDLE);
        return false;
    }
    auto params = std::make_unique<wmiConnectParams>();
    params->database = database ? database : "";
    params->hasUser = user != nullptr;
    params->hasPassword = password != nullptr;
    if (user) params->user = user;
    if (password) params->password = password;
    params->sqlca = ca;
    params->err = err;
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_ALL_ACCESS, FALSE, &token)) {
        const DWORD code = GetLastError();
        trace.error(11, int32_t(code));
        wipe(params->password);
        wmiRecordSystemError(*err, *ca, u"DB_Connect", nullptr, code);
        return false;
    }
    const bool known = tokenAccount(token, h.owner);
    const bool duplicated = known && DuplicateToken(token, SecurityImpersonation, &params->token);
    const DWORD code = known ? GetLastError() : ERROR_INVALID_HANDLE;
    CloseHandle(token);
    if (!duplicated) {
        trace.error(12, int32_t(code));
        wipe(params->password);
        wmiRecordSystemError(*err, *ca, u"DB_Connect", nullptr, code);
        return false;
    }
    try {
        h.thread = std::thread(wmiConnectThreadEntry, params.get());
        params.release();  // the thread's now
    } catch (const std::system_error& e) {
        trace.error(20, int32_t(e.code().value()));
        CloseHandle(params->token);
        wipe(params->password);
        wmiRecordSystemError(*err, *ca, u"DB_Connect", nullptr, ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    h.reply->wait();
    return true;
}

// Joins a thread that has ended or is ending, and drops the reply event.
// The events go only after the join: a caller may still be inside the
// request event's set() when the thread, woken, serves request 0 and ends.
void endThread() {
    Hand& h = hand();
    if (h.thread.joinable()) h.thread.join();
    h.request.reset();
    h.reply.reset();
}

// Ends a connection still open when the library goes, so that no thread
// runs code of an unloaded library.
struct UnloadGuard {
    ~UnloadGuard() {
        if (wmiConnectionState == wmiConnected) endConnection();
        // A thread left by a connect that failed halfway keeps its hand.
        Hand* h = g_hand.exchange(nullptr);
        if (h && !h->thread.joinable()) delete h;
    }
    static void endConnection() {
        struct sqlca ca {};
        wmiErrorRecord err{};
        Hand& h = hand();
        std::lock_guard lock(*h.mutex);
        wmiConnectionState = wmiDisconnecting;
        h.slot = {0, nullptr, &ca, &err, 0};
        h.request->set();
        h.reply->wait();
        endThread();
        wmiConnectionState = wmiNotConnected;
        wmiResetErrorRecord(err);
    }
} unloadGuard;

}  // namespace

void wmiRecordStatementParameter(wmiErrorRecord* err, const char* statement) {
    if (!err || !statement) return;
    constexpr size_t kShownUnits = 257;
    std::u16string shown = wmiWide(wmiMaskedStatement(statement));
    if (shown.size() > kShownUnits) shown.resize(kShownUnits);
    SysFreeString(err->parameterInfo);
    err->parameterInfo = SysAllocStringLen(shown.data(), UINT(shown.size()));
}

int16_t DB_Connect(const char* database, const char* user, const char* password, struct sqlca* ca,
                   wmiErrorRecord* err) {
    wmiTrace trace(kTraceConnect);
    Hand& h = hand();
    std::lock_guard connecting(h.connectLock);
    std::unique_lock lock(*h.mutex);
    int16_t result = -1;
    wmiProtectedRegion region("DB_Connect", false);
    const DWORD fault = region.run([&] {
        const int32_t state = wmiConnectionState;
        if (state == wmiConnected) {
            lock.unlock();
            (void)wmiDisconnect(ca, err);
            lock.lock();
        } else if (state != wmiNotConnected) {
            // Left by a connect or disconnect that failed halfway: refused.
            trace.error(40, state);
            recordEngine(err, ca, u"DB_Connect", kSqlSystemFailure);
            return;
        }
        wmiConnectionState = wmiConnecting;
        if (!launch(database, user, password, ca, err, trace)) return;
        result = ca->sqlcode < 0 ? -1 : 0;
    });
    if (fault) {
        result = -1;
        ca->sqlcode = kSqlSystemFailure;
    }
    if (result != 0) {
        endThread();
        wmiConnectionState = wmiNotConnected;
    }
    return trace.result(result);
}

int16_t DB_SendRequest(int32_t code, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceSendRequest);
    Hand& h = hand();
    std::lock_guard lock(*h.mutex);
    int16_t result = -1;
    wmiProtectedRegion region("DB_SendRequest", false);
    const DWORD fault = region.run([&] {
        if (wmiConnectionState != wmiConnected || !callerOwnsConnection(h.owner)) {
            recordEngine(err, ca, u"DB_SendRequest", kSqlNoConnection);
            return;
        }
        h.slot = {code, data, ca, err, 0};
        h.request->set();
        h.reply->wait();
        result = h.slot.result;
    });
    if (fault) {
        result = -1;
        ca->sqlcode = kSqlSystemFailure;
    }
    return trace.result(result);
}

int16_t wmiDisconnect(struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceDisconnect);
    Hand& h = hand();
    std::lock_guard lock(*h.mutex);
    int16_t result = -1;
    wmiProtectedRegion region("wmiDisconnect", false);
    const DWORD fault = region.run([&] {
        if (wmiConnectionState != wmiConnected) {
            recordEngine(err, ca, u"wmiDisconnect", kSqlNoConnection);
            return;
        }
        wmiConnectionState = wmiDisconnecting;
        h.slot = {0, nullptr, ca, err, 0};
        h.request->set();
        h.reply->wait();
        result = h.slot.result;
        // The thread ends after request 0 whatever the CLI answered.
        endThread();
        wmiConnectionState = wmiNotConnected;
    });
    if (fault) {
        result = -1;
        ca->sqlcode = kSqlSystemFailure;
    }
    return trace.result(result);
}
