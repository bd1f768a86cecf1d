// The engine's latch (libkvtsys.so): 8 bytes that the records holding one
// keep in place, zero when free (a cleared record holds free latches). The
// state lives in the 8 bytes themselves: who holds the latch exclusively,
// how many hold it shared, whether anyone waits. Waits sleep in the kernel,
// are not ended by signals and have no time limit; a conditional take does
// not wait at all. The modes are those of tables/syncoptions.def.
// A latch serves the threads of one process: the layer maps no memory that
// processes share, and a latch placed in such memory by a caller would not
// wake the other process's waiters.
//
// A latch released by a thread that does not hold it, or still held by a
// thread that ends, is a fault of the caller: a diagnostic-log entry, and
// an abort in test builds (without NDEBUG), never a silent corruption.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SQLO_LATCH {
    uint64_t state;
} SQLO_LATCH;

// Takes the latch exclusively, waiting while another holds it; 0.
int sqloxltcEx(SQLO_LATCH* latch);
// Releases an exclusive hold of the calling thread: 0, or SQLO_LATCH_NOT_HELD.
int sqloxultEx(SQLO_LATCH* latch);

// Takes the latch in `mode`: SQLO_LATCH_EXCLUSIVE (or SQLO_LATCH_EXCLUSIVE_LONG)
// or SQLO_LATCH_SHARED, with SQLO_LATCH_CONDITIONAL added to answer
// SQLO_LATCH_CONFLICT at once when the latch is not free for that mode.
// Answers 0, SQLO_LATCH_CONFLICT, or SQLO_CALL_FAILED for a mode that names
// no kind or both.
int sqloltchInternal(SQLO_LATCH* latch, uint32_t mode);
// Releases a hold of the calling thread, exclusive or shared (the latch
// knows which): 0, or SQLO_LATCH_NOT_HELD.
int sqloulatInternal(SQLO_LATCH* latch);

// Compare-and-swap: when `*word` holds `oldValue` it becomes `newValue`, in
// one step. Answers the value the word held before: the swap happened
// exactly when that is `oldValue`.
uint32_t sqloCS(volatile uint32_t* word, uint32_t oldValue, uint32_t newValue);

// Latch tracking, for diagnosis: while g_sqlzUseLatchTracking is not 0 the
// callers bracket their takes with sqlo_track_wait_latch (before the take)
// and sqlo_track_get_latch (after it), and their releases with
// sqlo_track_drop_latch. Each thread's record (the latch it waits for, the
// latches it holds) is what the EDU dump prints. With tracking off the calls
// do nothing.
extern int32_t g_sqlzUseLatchTracking;
// The calling thread is about to wait for `latch`.
void sqlo_track_wait_latch(const void* latch);
// The latch the thread waited for is held now, in `mode` (0: exclusive,
// else the mode of sqloltchInternal).
void sqlo_track_get_latch(uint32_t mode);
// The calling thread no longer holds `latch`.
void sqlo_track_drop_latch(const void* latch);

#ifdef __cplusplus
static_assert(sizeof(SQLO_LATCH) == 8, "a latch keeps its 8 bytes");
}  // extern "C"
#endif
