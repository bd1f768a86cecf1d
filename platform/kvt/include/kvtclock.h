// The engine's one clock (libkvtsys.so). Every engine time reading and every
// timed wait of the layer goes through it. By default it is real time; with
// KVT_TIME_SCALE=k (read when the library first uses the clock, and again by
// kvtClockReset) engine time runs k times as fast as real time, so a
// 60-second pause takes 60 ms at k = 1000. Tests can also switch to a manual
// clock that moves only by kvtClockAdvance, which wakes each sleeper whose
// deadline it passes. Engine time is counted in microseconds since
// 1970-01-01 00:00:00 UTC; durations are measured on a monotonic source.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Runs engine time k times as fast as real time from now on (k > 0; 1 is
// real time). Engine time goes on from its present reading. Answers 0, or
// -1 for a k that is not positive.
int kvtClockSetScale(double k);

// Switches to the manual clock, standing at `startMicros` (engine time), or
// at the present engine time when `startMicros` is 0.
void kvtClockUseManual(int64_t startMicros);

// Moves the manual clock on by `micros` (not backwards) and wakes every
// sleeper whose deadline has come. Answers 0, or -1 when the clock is not
// manual or `micros` is negative.
int kvtClockAdvance(int64_t micros);

// Back to real time, scaled by KVT_TIME_SCALE when it holds a positive number.
void kvtClockReset(void);

// How many threads sleep in sqlorest or in a timed wait of the layer (a
// queue read, a wait/post wait) now: tests wait for it before they move the
// manual clock.
int kvtClockSleepers(void);

// How many sqlorest calls have begun since the process started: a test that
// moves the manual clock for one sleeper waits for its next rest to begin,
// as the sleeper count still holds a sleeper that an advance has woken.
int64_t kvtClockRestsBegun(void);

#ifdef __cplusplus
}  // extern "C"
#endif
