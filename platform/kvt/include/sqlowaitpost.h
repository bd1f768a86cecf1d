// Wait/post areas (libkvtsys.so): one thread waits on an area until another
// posts it. The area is 16 bytes of the caller's memory, inside the
// caller's own records, and holds its whole state in place (a futex word,
// the state, the post code, the count of waiters): nothing is allocated, so
// nothing leaks when the caller frees the memory after the area's end.
//
// A post stays until a reset: a wait on a posted area answers at once with
// the post code, so a post before the wait is never lost. Ending an area
// wakes every waiter with SQLO_LATCH_CONFLICT (a wait on an abandoned
// object) and returns once none of them touches the area any more. An IPC
// area may sit in memory that processes share; an EDU area serves the
// threads of one process.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SQLO_WAITPOST_AREA {
    uint32_t words[4];
} SQLO_WAITPOST_AREA;

#ifdef __cplusplus
static_assert(sizeof(SQLO_WAITPOST_AREA) == 16, "a wait/post area keeps its 16 bytes");
#endif

// Sets up an area, not posted. `flags` (0 or 1 as the callers pass them)
// change nothing. Answers 0 or SQLO_CALL_FAILED (no area).
int sqloInitEDUWaitPost(SQLO_WAITPOST_AREA* area, uint32_t flags);
int sqloInitIPCWaitPost(SQLO_WAITPOST_AREA* area, uint32_t flags);

// Takes a post back: the next wait waits.
int sqloResetIPCWaitPost(SQLO_WAITPOST_AREA* area);

// Posts the area with `postCode` and wakes every waiter.
int sqloPostIPCWaitPost(SQLO_WAITPOST_AREA* area, int32_t postCode);

// Waits until the area is posted and gives the post code. `timeout` counts
// milliseconds of engine time: -1 waits without limit, 0 not at all; a
// wait that runs out answers SQLO_TIMED_OUT. `flags` is 0. Answers 0,
// SQLO_TIMED_OUT, SQLO_LATCH_CONFLICT (the area was ended) or
// SQLO_CALL_FAILED (no area, an area not set up or ended already, a
// time-out below -1).
int sqloWaitIPCWaitPost(SQLO_WAITPOST_AREA* area, int32_t* postCode, int32_t timeout, uint32_t flags);

// Ends the area: wakes every waiter with SQLO_LATCH_CONFLICT, returns once
// they have left it, and leaves it not set up. Answers 0 or
// SQLO_CALL_FAILED (an area not set up).
int sqloTermEDUWaitPost(SQLO_WAITPOST_AREA* area);
int sqloTermIPCWaitPost(SQLO_WAITPOST_AREA* area);

#ifdef __cplusplus
}  // extern "C"
#endif
