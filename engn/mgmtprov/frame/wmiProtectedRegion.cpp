#include "wmiProtectedRegion.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "kvtfault.h"
#include "sqlt.h"

namespace {

// The codes the filter takes: misalignment, breakpoint, single step,
// access violation, in-page error, illegal instruction, non-continuable
// exception, invalid disposition, array bounds to privileged instruction,
// stack overflow.
bool listed(DWORD code) {
    switch (code) {
    case 0x80000002: case 0x80000003: case 0x80000004: case 0xC0000005: case 0xC0000006: case 0xC000001D:
    case 0xC0000025: case 0xC0000026: case 0xC00000FD:
        return true;
    default:
        return code >= 0xC000008C && code <= 0xC0000096;
    }
}

// The Windows code of a real fault's signal.
DWORD codeOfSignal(const siginfo_t* info) {
    switch (info->si_signo) {
    case SIGBUS:
        return info->si_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return info->si_code == ILL_PRVOPC ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTINV: return 0xC0000090;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
        }
    default:
        return 0xC0000005;
    }
}

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[sizeof kFaultSignals / sizeof kFaultSignals[0]];

// Inside a region: one diagnostic entry, then the process ends with the
// signal. Outside: the previous handler gets the fault as if we had none.
void onFault(int signal, siginfo_t* info, void* context) {
    size_t slot = 0;
    while (kFaultSignals[slot] != signal) ++slot;
    if (wmiProtectedRegion* region = wmiProtectedRegion::current()) {
        // Writing the entry is not safe in a signal handler (the fault may
        // have struck inside the allocator): should it hang, the alarm ends
        // the process all the same.
        alarm(2);
        char text[160];
        std::snprintf(text, sizeof text, "Processor fault 0x%08X in the protected region %s; the process ends.",
                      unsigned(codeOfSignal(info)), region->name());
        sqlt_logerr_str(0x1BC0, 0xE7, 1, text, nullptr, 0, SQLT_LEVEL_SEVERE);
        struct sigaction fallback{};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // the handler runs with its signal blocked
        raise(signal);
        _exit(128 + signal);
    }
    const struct sigaction& previous = g_previous[slot];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
    } else {
        sigaction(signal, &previous, nullptr);  // the fault recurs under the previous action
    }
}

std::atomic<bool> g_installed{false};

void installFaultHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_installed = true;
        struct sigaction action{};
        action.sa_sigaction = onFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i)
            sigaction(kFaultSignals[i], &action, &g_previous[i]);
    });
}

}  // namespace

bool wmiIsRegionFault(DWORD code) { return listed(code); }

void wmiRestoreFaultHandlers() {
    if (!g_installed) return;
    for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
        struct sigaction now{};
        // Only our own handler is taken back; one installed after it stays.
        if (sigaction(kFaultSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onFault)
            sigaction(kFaultSignals[i], &g_previous[i], nullptr);
    }
}

wmiProtectedRegion* wmiProtectedRegion::current() {
    return wmiJumpSlot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<wmiProtectedRegion*>(TlsGetValue(wmiJumpSlot));
}

wmiProtectedRegion::wmiProtectedRegion(const char* name, bool switchesInstance)
    : name_(name), locked_(switchesInstance), previous_(current()) {
    installFaultHandlers();
    if (locked_) EnterCriticalSection(&wmiInstanceLock);
    if (wmiJumpSlot != TLS_OUT_OF_INDEXES) TlsSetValue(wmiJumpSlot, this);
}

wmiProtectedRegion::~wmiProtectedRegion() {
    if (wmiJumpSlot != TLS_OUT_OF_INDEXES) TlsSetValue(wmiJumpSlot, previous_);
    if (locked_) LeaveCriticalSection(&wmiInstanceLock);
}

void wmiProtectedRegion::enter() {
    if (const unsigned code = kvtFaultRegion()) throw wmiProcessorFault{code};
}

bool wmiProtectedRegion::takes(DWORD code) const { return listed(code) && current() == this; }
