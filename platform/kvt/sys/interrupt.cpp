// The interrupt of an engine thread's blocked system call: a real-time
// signal with a handler that does nothing, installed once without
// SA_RESTART, so that the call comes back with EINTR.
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>
#include <signal.h>

#include <cerrno>

#include "edus.h"
#include "kvtexport.h"
#include "kvtinterrupt.h"
#include "kvtnumbers.h"

namespace {

// SIGRTMIN is the first one the threads library leaves free; the next few
// are left to others that count from it, and SIGRTMAX - 2 is the Java
// virtual machine's own.
int interruptSignal() { return SIGRTMIN + 6; }

void onInterrupt(int) {}

int install() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = 0;  // no SA_RESTART: the blocked call ends with EINTR
    sigemptyset(&action.sa_mask);
    return sigaction(interruptSignal(), &action, nullptr) == 0 ? 0 : SQLO_NO_RESOURCES;
}

// The handler is in place before the first signal goes out.
int installOnce() {
    static const int installed = install();
    return installed;
}

}  // namespace

extern "C" KVT_EXPORT int kvtInterruptSignal(void) { return interruptSignal(); }

extern "C" KVT_EXPORT int kvtInterruptThread(pthread_t thread) {
    if (int rc = installOnce()) return rc;
    return pthread_kill(thread, interruptSignal()) == 0 ? 0 : SQLO_CALL_FAILED;
}

extern "C" KVT_EXPORT int kvtInterruptEDU(uint32_t eduId) {
    if (int rc = installOnce()) return rc;
    return kvt::signalEdu(eduId, interruptSignal()) ? 0 : SQLO_CALL_FAILED;
}

extern "C" KVT_EXPORT int kvtInterruptHold(void) {
    if (int rc = installOnce()) return rc;
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, interruptSignal());
    return pthread_sigmask(SIG_BLOCK, &held, nullptr) == 0 ? 0 : SQLO_NO_RESOURCES;
}

extern "C" KVT_EXPORT int kvtInterruptibleWait(int socket, short events, int exclusive) {
    if (installOnce() != 0) {
        errno = ENOMEM;
        return -1;
    }
    // The thread's mask without the interrupt, in force only inside the wait.
    sigset_t during;
    pthread_sigmask(SIG_SETMASK, nullptr, &during);
    sigdelset(&during, interruptSignal());
    if (!exclusive) {
        pollfd wait{.fd = socket, .events = events, .revents = 0};
        const int rc = ppoll(&wait, 1, nullptr, &during);
        return rc > 0 ? wait.revents : -1;
    }
    // Each waiter on a set of its own with EPOLLEXCLUSIVE: an event wakes
    // one of the threads that wait on the socket, not all of them.
    const int set = epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) return -1;
    epoll_event watched{};
    watched.events = static_cast<uint32_t>(events) | EPOLLEXCLUSIVE;
    watched.data.fd = socket;
    int rc = epoll_ctl(set, EPOLL_CTL_ADD, socket, &watched);
    epoll_event ready{};
    if (rc == 0) rc = epoll_pwait(set, &ready, 1, -1, &during);
    const int error = errno;
    close(set);
    errno = error;
    return rc > 0 ? static_cast<int>(ready.events) : -1;
}

namespace kvt {

void letInterruptThrough() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, interruptSignal());
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace kvt
