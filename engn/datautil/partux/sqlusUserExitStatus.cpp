// The user exit's status block: every write under the latch, every change
// posted to the waiters.
#include "sqlusUserExitStatus.h"

#include <string.h>

#include "kvtnumbers.h"

namespace {

// A waiter checks the count under the latch and takes back a post there,
// so no change after its check can be lost; it waits in slices so that a
// post another waiter took back meanwhile costs at most one slice.
constexpr int32_t kSliceMs = 20;

void changed(sqlusUserExitStatus* s) {
    ++s->changes;
    (void)sqloPostIPCWaitPost(&s->changed, int32_t(s->changes));
}

}  // namespace

int sqlusUserExitStatusInit(sqlusUserExitStatus* status) {
    memset(status, 0, sizeof *status);
    return sqloInitEDUWaitPost(&status->changed, 0);
}

int sqlusUserExitStatusTerm(sqlusUserExitStatus* status) { return sqloTermEDUWaitPost(&status->changed); }

void sqlusUserExitSetState(sqlusUserExitStatus* status, int32_t state) {
    sqloxltcEx(&status->latch);
    status->state = state;
    changed(status);
    sqloxultEx(&status->latch);
}

sqlusUserExitView sqlusUserExitRead(sqlusUserExitStatus* status) {
    sqloxltcEx(&status->latch);
    const sqlusUserExitView v{status->state, status->pid, status->changes, status->interrupted};
    sqloxultEx(&status->latch);
    return v;
}

int sqlusUserExitWaitChange(sqlusUserExitStatus* status, uint32_t* seen, int32_t timeoutMs) {
    int64_t left = timeoutMs;
    for (;;) {
        sqloxltcEx(&status->latch);
        const uint32_t now = status->changes;
        if (now == *seen) (void)sqloResetIPCWaitPost(&status->changed);
        sqloxultEx(&status->latch);
        if (now != *seen) {
            *seen = now;
            return 0;
        }
        if (timeoutMs >= 0 && left <= 0) return SQLO_TIMED_OUT;
        const int32_t slice = timeoutMs < 0 || left > kSliceMs ? kSliceMs : int32_t(left);
        int32_t code = 0;
        const int rc = sqloWaitIPCWaitPost(&status->changed, &code, slice, 0);
        if (rc != 0 && rc != SQLO_TIMED_OUT) return rc;
        if (rc == SQLO_TIMED_OUT) left -= slice;
    }
}

int sqlusUserExitInterrupt(sqlusUserExitStatus* status) {
    sqloxltcEx(&status->latch);
    // Noted whether or not the command runs yet: a child published later
    // is signalled at once, and one not started yet never starts.
    status->interrupted = 1;
    int rc = SQLO_PROCESS_NOT_FOUND;
    if (status->state == SQLUS_USEREXIT_RUNNING && status->pid != 0) rc = sqlossig(SQLO_SIGNAL_WAKEUP, status->pid);
    changed(status);
    sqloxultEx(&status->latch);
    return rc;
}

bool sqlusUserExitPublishChild(sqlusUserExitStatus* status, SQLO_PROCESS_ID pid) {
    sqloxltcEx(&status->latch);
    status->pid = pid;
    const bool interrupted = status->interrupted != 0;
    if (interrupted && pid != 0) (void)sqlossig(SQLO_SIGNAL_WAKEUP, pid);
    changed(status);
    sqloxultEx(&status->latch);
    return interrupted;
}
