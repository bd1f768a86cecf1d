// Processes, signals and the exit list of the engine's operating-system
// layer (libkvtsys.so). The numbers the calls take are those of
// tables/processes.def. A process id alone never decides: the layer holds
// each process it started (or first met) by a process descriptor and
// answers SQLO_PROCESS_NOT_FOUND once that process is gone, even when the
// system has given its id to another process since.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t SQLO_PROCESS_ID;

// What sqloexec2 and sqlowchd report of a child: its exit status (8 bits),
// and the signal that ended it (0 when it exited).
typedef struct SQLO_RESULTCODES {
    int32_t exitCode;
    int32_t signal;
} SQLO_RESULTCODES;

// Starts a program, never through a shell. `program` is its path: a
// trailing ".exe" (any case) is dropped and '\\' is a separator; a name
// without a folder is looked for on PATH. `arguments` is the argument block:
// the program's name as its first argument, then each further argument, all
// ended by a zero, and an empty one at the end. `environment` is null (the
// caller's own) or a block of the same form of "NAME=value" texts: those
// variables are set in the child's environment over the caller's, whose
// own environment stays unchanged. `flags` is SQLO_EXEC_DETACHED or SQLO_EXEC_FOREGROUND;
// `priority` passes through. The child inherits no descriptor above 2, an
// empty signal mask and every signal at its default. `result` (may be null)
// is cleared, `pid` gets the child's id. The last word is 0.
int sqloexec2(const char* program, const char* arguments, const char* environment, uint32_t flags,
              uint32_t priority, SQLO_RESULTCODES* result, SQLO_PROCESS_ID* pid, uint32_t reserved);

// As sqloexec2 with SQLO_EXEC_DETACHED, for a program named by its path (a
// name without a folder is refused, never looked for on PATH), with the
// child's standard output and error on the descriptors `output` and `error`
// (-1: the caller's own), so that the caller reads what the child wrote.
int kvtExecCaptured(const char* program, const char* arguments, int output, int error, SQLO_PROCESS_ID* pid);

// Waits for a child that sqloexec2 started to end: its exit status and
// signal into `result`. SQLO_PROCESS_NOT_FOUND for an id that is not a
// child of this process (or was waited for already).
int sqlowchd(SQLO_PROCESS_ID pid, SQLO_RESULTCODES* result);

// Leaves a child that sqloexec2 started to the layer: the caller will not
// wait for it, and the layer collects it once it has ended (at once when it
// has; else at the next process call of any thread that finds it ended), so
// that no thread of the caller need wait for it. sqlowchd no longer knows
// it; sqloqprc still answers for it. SQLO_PROCESS_NOT_FOUND for an id that
// sqlowchd would not wait for.
int kvtCollectLater(SQLO_PROCESS_ID pid);

// 0 while the process runs; SQLO_PROCESS_NOT_FOUND when it is gone, has
// ended and waits to be collected, or its id now names another process
// (an id answers "gone" from then on, until sqloexec2 starts a child that
// gets the id).
int sqloqprc(SQLO_PROCESS_ID pid);

// Sends the signal of the layer's number `signal` (SQLO_SIGNAL_*) to the
// process, through the descriptor that sqloqprc checks: never to a later
// process with the id.
int sqlossig(int signal, SQLO_PROCESS_ID pid);

// A descriptor of its own for signalling a running process from a signal
// handler, where sqlossig (which takes the layer's lock) may not run: the
// caller closes it with close(2). SQLO_PROCESS_NOT_FOUND when it is gone.
int kvtProcessSignalHandle(SQLO_PROCESS_ID pid, int* handle);
// Sends the layer's signal `signal` through such a descriptor: one system
// call, safe in a signal handler; the signal reaches that process or none.
int kvtSignalHandle(int handle, int signal);

// A signal handler: it gets the system's signal number. SIG_IGN and SIG_DFL
// of <signal.h> may be passed as well.
typedef void (*SQLO_SIGNAL_HANDLER)(int);

// Installs `handler` for the layer's signal `signal`; the flags word is 0.
int sqlohsig(int signal, SQLO_SIGNAL_HANDLER handler, uint32_t flags);

// Installs `handler` for each signal of the group (SQLO_SIGNAL_GROUP_*);
// while it runs, the other signals of the group wait.
int sqloGroupSignals(int group, SQLO_SIGNAL_HANDLER handler);

// An exit routine: it gets the code the process ends with (0 at a normal
// end of the process).
typedef void (*SQLO_EXIT_ROUTINE)(int32_t code);

// Adds (SQLO_EXITLIST_ADD) or removes (SQLO_EXITLIST_REMOVE, _DONE) a routine
// of the process's exit list. The list runs once, newest routine first, at
// sqloexit and at a normal end of the process (exit, or main returning);
// never from a signal handler.
int sqloexitlist(int action, SQLO_EXIT_ROUTINE routine);

// Ends the process: runs the exit list (not when called from a handler that
// sqlohsig or sqloGroupSignals installed), then exits with the low 8 bits
// of `flags` as its status. `code` is the caller's end action; every value
// ends the whole process. Never returns.
void sqloexit(int32_t code, int32_t flags) __attribute__((noreturn));

// The filter of an exception frame, called inside a C++ catch block: writes
// the exception caught to the diagnostic log and answers 1 (the frame
// handles it); outside a catch block it answers 0 (not handled here). The
// argument is unused (0).
int sqloFunctionFilter(void* exceptionInfo);

#ifdef __cplusplus
}  // extern "C"
#endif
