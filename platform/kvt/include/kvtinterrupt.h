// Interrupting an engine thread (libkvtsys.so): a thread blocked in a system
// call (accept, recv, recvfrom, read, poll) comes back from it with EINTR
// (error 4), as a listener's stop needs. The interrupt is a real-time signal
// whose handler does nothing and is installed without SA_RESTART, sent to
// the one thread. It is chosen apart from the signals that a Java virtual
// machine in the same process uses (SIGUSR1, SIGUSR2, SIGRTMAX - 2) and from
// the first real-time signals, which the threads library keeps. The layer's
// own waits (queues, wait/post, synchronisation sets, named locks, latches)
// are not ended by it. A thread that is not blocked when the signal comes
// is not affected: callers set their stop flag first and check it before
// every blocking call, or hold the interrupt back and wait through
// kvtInterruptibleWait, which loses none.
#pragma once

#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The signal number of the interrupt.
int kvtInterruptSignal(void);

// Interrupts `thread`'s blocked system call: 0, or SQLO_CALL_FAILED when the
// thread has ended.
int kvtInterruptThread(pthread_t thread);

// Interrupts the blocked system call of the EDU `eduId` (sqloSpawnEDU's id,
// or an adopted thread's): 0, or SQLO_CALL_FAILED when no such EDU runs.
int kvtInterruptEDU(uint32_t eduId);

// For a thread that must not miss an interrupt sent between its stop check
// and its wait: kvtInterruptHold holds the interrupt back on the calling
// thread (it stays pending while the thread runs), and kvtInterruptibleWait
// lets it through only while it waits, so one that came since the hold ends
// the wait at once. A new EDU starts with the interrupt let through.
// Answers 0, or SQLO_NO_RESOURCES when the handler cannot be installed.
int kvtInterruptHold(void);
// Waits, without a time limit, until `socket` is ready for `events` (poll's
// POLLIN, POLLOUT): the events that came (above 0), or -1 with errno EINTR
// when the thread was interrupted (or another errno of the wait). With
// `exclusive`, of the threads that wait so on one socket an event wakes
// one, not all (threads that accept on one listening socket).
int kvtInterruptibleWait(int socket, short events, int exclusive);

#ifdef __cplusplus
}  // extern "C"
#endif
