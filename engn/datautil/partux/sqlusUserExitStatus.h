// The status block of a load's user exit: the file transfer command the
// user exit sub-agent runs and the readers of the pipes it writes share it.
// The sub-agent writes it only under its latch and posts every change; a
// reader waits for the next change, reads the state, and stops waiting for
// data once the command has failed.
#pragma once

#include <stdint.h>

#include "sqlolatch.h"
#include "sqloproc.h"
#include "sqlowaitpost.h"

#define SQLUS_USEREXIT_RUNNING 0  // running, or not started yet
#define SQLUS_USEREXIT_DONE 1     // the command ended successfully
#define SQLUS_USEREXIT_FAILED (-1)

struct sqlusUserExitStatus {
    SQLO_LATCH latch;
    int32_t interrupted;  // 1 once the load's interrupt was sent to the child
    int32_t state;        // SQLUS_USEREXIT_*
    SQLO_PROCESS_ID pid;  // the running child, 0 when none
    uint32_t changes;     // counts the changes; a waiter compares it
    SQLO_WAITPOST_AREA changed;
};

// A cleared block, its change area set up: 0 or the layer's code.
int sqlusUserExitStatusInit(sqlusUserExitStatus* status);
// The change area ended (its waiters woken): 0 or the layer's code.
int sqlusUserExitStatusTerm(sqlusUserExitStatus* status);

// Under the latch: the state set, the change posted.
void sqlusUserExitSetState(sqlusUserExitStatus* status, int32_t state);

// A consistent copy of the state, the process id and the change count.
struct sqlusUserExitView {
    int32_t state;
    SQLO_PROCESS_ID pid;
    uint32_t changes;
    int32_t interrupted;
};
sqlusUserExitView sqlusUserExitRead(sqlusUserExitStatus* status);

// Waits until the change count differs from `*seen` (then `*seen` takes
// it): 0, or SQLO_TIMED_OUT after `timeoutMs` milliseconds (-1: no limit).
int sqlusUserExitWaitChange(sqlusUserExitStatus* status, uint32_t* seen, int32_t timeoutMs);

// The load's interrupt of the command, noted in the block: while the block
// says it runs, the child (and only that process: the layer signals
// through its process descriptor, never a later process with the id) gets
// the wake-up signal. 0 when signalled, else SQLO_PROCESS_NOT_FOUND
// (nothing runs now; a command not started yet will not start).
int sqlusUserExitInterrupt(sqlusUserExitStatus* status);
// The sub-agent's side: the child's id (0: none any more) published, and
// a child published after the interrupt signalled at once. Whether the
// interrupt was noted.
bool sqlusUserExitPublishChild(sqlusUserExitStatus* status, SQLO_PROCESS_ID pid);
