// Signals and the end of the process: the handlers of the layer's signals
// and signal groups, the exit list and sqloexit, and the exception filter.
//
// Handlers run through one trampoline, which notes the thread it runs on:
// sqloexit called from a handler must not run the exit list, whose routines
// take locks and free memory that the interrupted code may hold.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "signals.h"
#include "sqloproc.h"
#include "sqlt.h"

namespace {

constexpr uint32_t kComponent = 15;
constexpr uint32_t kFunctionFilter = 210;

std::atomic<SQLO_SIGNAL_HANDLER> g_handlers[NSIG];
std::atomic<long> g_handlerThread{0};  // the thread inside a trampoline, 0 when none

void trampoline(int number) {
    long self = syscall(SYS_gettid);
    long outer = g_handlerThread.exchange(self);
    if (SQLO_SIGNAL_HANDLER handler = g_handlers[number].load()) handler(number);
    g_handlerThread.store(outer);
}

bool inHandler() { return g_handlerThread.load() == syscall(SYS_gettid); }

// Installs `handler` for each of `numbers`, each blocking all of them while
// it runs.
int install(std::initializer_list<int> numbers, SQLO_SIGNAL_HANDLER handler) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int n : numbers) sigaddset(&action.sa_mask, n);
    action.sa_flags = SA_RESTART;
    for (int n : numbers) {
        if (handler == SIG_IGN || handler == SIG_DFL) {
            action.sa_handler = handler;
        } else {
            g_handlers[n].store(handler);
            action.sa_handler = trampoline;
        }
        if (sigaction(n, &action, nullptr) != 0) return SQLO_CALL_FAILED;
    }
    return 0;
}

// The exit list: newest last. It runs once; routines that remove
// themselves while it runs find the list taken already.
struct ExitList {
    std::mutex mutex;
    std::vector<SQLO_EXIT_ROUTINE> routines;
    bool ran = false;
    bool atexitSet = false;
};

ExitList& exitList() {
    static ExitList* list = new ExitList;  // never destroyed: the list runs at the very end
    return *list;
}

void runExitList(int32_t code) {
    std::vector<SQLO_EXIT_ROUTINE> routines;
    {
        ExitList& list = exitList();
        std::lock_guard<std::mutex> lock(list.mutex);
        if (list.ran) return;
        list.ran = true;
        routines.swap(list.routines);
    }
    for (auto it = routines.rbegin(); it != routines.rend(); ++it) (*it)(code);
}

void runAtNormalEnd() { runExitList(0); }

}  // namespace

namespace kvt {

int systemSignal(int layerSignal) {
    switch (layerSignal) {
    case SQLO_SIGNAL_INTERRUPT: return SIGUSR1;
    case SQLO_SIGNAL_WAKEUP: return SIGUSR2;
    default: return 0;
    }
}

}  // namespace kvt

extern "C" KVT_EXPORT int sqlohsig(int signal, SQLO_SIGNAL_HANDLER handler, uint32_t) {
    int number = kvt::systemSignal(signal);
    return number == 0 ? SQLO_CALL_FAILED : install({number}, handler);
}

extern "C" KVT_EXPORT int sqloGroupSignals(int group, SQLO_SIGNAL_HANDLER handler) {
    if (group == SQLO_SIGNAL_GROUP_INTERRUPT) return install({SIGINT, SIGQUIT}, handler);
    if (group == SQLO_SIGNAL_GROUP_TERMINATE) return install({SIGTERM, SIGHUP}, handler);
    return SQLO_CALL_FAILED;
}

extern "C" KVT_EXPORT int sqloexitlist(int action, SQLO_EXIT_ROUTINE routine) {
    if (!routine) return SQLO_CALL_FAILED;
    ExitList& list = exitList();
    std::lock_guard<std::mutex> lock(list.mutex);
    auto found = std::find(list.routines.begin(), list.routines.end(), routine);
    switch (action) {
    case SQLO_EXITLIST_ADD:
        if (list.ran) return SQLO_CALL_FAILED;  // the process is ending
        if (!list.atexitSet) {
            if (std::atexit(runAtNormalEnd) != 0) return SQLO_NO_RESOURCES;
            list.atexitSet = true;
        }
        if (found == list.routines.end()) list.routines.push_back(routine);
        return 0;
    case SQLO_EXITLIST_REMOVE:
    case SQLO_EXITLIST_DONE:
        if (found != list.routines.end()) list.routines.erase(found);
        return 0;
    default: return SQLO_CALL_FAILED;
    }
}

extern "C" KVT_EXPORT void sqloexit(int32_t, int32_t flags) {
    int status = flags & 0xFF;
    if (inHandler()) _exit(status);  // only async-signal-safe work from here
    runExitList(flags);
    std::exit(status);  // the normal end's run finds the list done
}

extern "C" KVT_EXPORT int sqloFunctionFilter(void*) {
    std::exception_ptr caught = std::current_exception();
    if (!caught) return 0;
    std::string text = "exception caught by the function filter: ";
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& e) {
        text += e.what();
    } catch (...) {
        text += "not a std::exception";
    }
    sqlt_logerr_str(kComponent, kFunctionFilter, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_SEVERE);
    return 1;
}
