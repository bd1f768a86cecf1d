// The guard around a library's entry point: a per-thread jump target, and
// handlers of the fault signals that jump back to it when the fault happens
// inside a guarded call. The handlers are installed once, on an alternate
// stack (a fault may come from an exhausted stack), and hand every other
// fault to the handler they replaced, so that a Java virtual machine or a
// sanitizer in the process keeps its own use of the signals and an
// unguarded fault ends the process as before.
#include <pthread.h>
#include <signal.h>
#include <setjmp.h>
#include <sys/mman.h>

#include <algorithm>
#include <mutex>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlomod.h"

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];
struct sigaction g_replaced[kSignalCount];

// The innermost guarded call of each thread, under a thread key rather than
// in a thread-local: the handler reads it in whichever thread faults (a
// virtual machine's own threads among them), and a thread-local of a library
// loaded after the thread started is allocated on the thread's first read,
// which must not happen in a handler. glibc reads a key's value in place,
// null where the thread never set it, and sets one that the thread has set
// before without allocating.
struct Frame {
    sigjmp_buf jump;
    Frame* outer;
};
pthread_key_t g_frames;

Frame* innermost() { return static_cast<Frame*>(pthread_getspecific(g_frames)); }

int slotOf(int signal) {
    return static_cast<int>(std::find(kFaultSignals, kFaultSignals + kSignalCount, signal) - kFaultSignals);
}

// A fault outside every guarded call: to the replaced handler, or, when that
// was the default (or to ignore, which a fault cannot be), the default
// action: returning re-runs the faulting instruction, a sent signal is sent
// again.
void forward(int signal, siginfo_t* info, void* context) {
    const struct sigaction& replaced = g_replaced[slotOf(signal)];
    if (replaced.sa_flags & SA_SIGINFO) {
        if (replaced.sa_sigaction) return replaced.sa_sigaction(signal, info, context);
    } else if (replaced.sa_handler != SIG_DFL && replaced.sa_handler != SIG_IGN) {
        return replaced.sa_handler(signal);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0) raise(signal);
}

void onFault(int signal, siginfo_t* info, void* context) {
    if (Frame* frame = innermost()) {
        pthread_setspecific(g_frames, frame->outer);
        siglongjmp(frame->jump, signal);
    }
    forward(signal, info, context);
}

int installHandlers() {
    if (pthread_key_create(&g_frames, nullptr) != 0) return SQLO_NO_RESOURCES;
    struct sigaction ours {};
    ours.sa_sigaction = onFault;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        if (sigaction(kFaultSignals[i], &ours, &g_replaced[i]) != 0) return SQLO_NO_RESOURCES;
    return 0;
}

// The alternate stack of a guarded thread that has none of its own; freed
// when the thread ends.
class AltStack {
public:
    ~AltStack() {
        if (!m_memory) return;
        stack_t current;
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_memory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(m_memory, m_size);
    }

    int ensure() {
        stack_t current;
        if (sigaltstack(nullptr, &current) != 0) return SQLO_NO_RESOURCES;
        if (!(current.ss_flags & SS_DISABLE)) return 0;  // the thread's own, or ours
        m_size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
        void* memory = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return SQLO_NO_RESOURCES;
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = m_size;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(memory, m_size);
            return SQLO_NO_RESOURCES;
        }
        if (m_memory) munmap(m_memory, m_size);  // an earlier one that someone switched off
        m_memory = memory;
        return 0;
    }

private:
    void* m_memory = nullptr;
    size_t m_size = 0;
};

thread_local AltStack t_altStack;

int prepareGuard() {
    static const int installed = installHandlers();
    return installed ? installed : t_altStack.ensure();
}

}  // namespace

extern "C" KVT_EXPORT int sqloInvokeInterruptibleFunction(SQLO_INTERRUPTIBLE_FN callback, int32_t guard,
                                                          int32_t version, void* arguments, int32_t blocks) {
    if (!callback || guard != SQLO_GUARD_FAULTS || version != SQLO_GUARD_VERSION || blocks != SQLO_GUARD_ONE_BLOCK)
        return SQLO_CALL_FAILED;
    if (int rc = prepareGuard()) return rc;
    Frame frame;
    frame.outer = innermost();
    if (sigsetjmp(frame.jump, 1) != 0) return SQLO_SIGNAL_IN_CALL;  // the handler has unlinked the frame
    if (pthread_setspecific(g_frames, &frame) != 0) return SQLO_NO_RESOURCES;
    callback(arguments);
    pthread_setspecific(g_frames, frame.outer);
    return 0;
}
