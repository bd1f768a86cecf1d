// Synchronisation sets (libkvtsys.so): a barrier of a number of members in
// the caller's memory (56 bytes, as the callers allocate them), used round
// after round. A member that arrives (sqloSyncUp) waits until every member
// of the set has arrived in this round; the last one to arrive ends the
// round and all go on. A member that leaves (sqloDecrementSyncObjSet) is no
// longer waited for. One member can interrupt the set (sqloInterruptSyncSet):
// every waiter, and every later arrival, gets the code it gave. The waits
// have no time limit and are not ended by signals.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The set's state, all in place; the layer's, never touched by callers.
typedef struct SQLO_SYNC_OBJ {
    uint32_t lock;            // guards the words below
    uint32_t marker;          // a fixed value while the set lives
    uint32_t incarnation;     // tells one life of the memory from the next
    uint32_t kind;            // SQLO_SYNC_SLEEP or SQLO_SYNC_SPIN
    uint32_t members;         // members still in the set
    uint32_t arrived;         // members arrived in this round
    uint32_t round;           // counts the rounds; waiters sleep on it
    uint32_t state;           // live, interrupted or ended
    uint32_t interruptRound;  // the round that the interrupt or the end cut short
    uint32_t code;            // the interrupt's code
    uint32_t waiters;         // threads inside sqloSyncUp
    uint32_t ending;          // 1 while sqloTermSyncObj waits for the waiters to leave
    uint32_t sleepers;        // waiters asleep on the round, or about to be
    uint32_t reserved;
} SQLO_SYNC_OBJ;

// Prepares the set in `set` for `members` members (at least 1) of `kind`
// (tables/syncoptions.def). Answers 0, or SQLO_CALL_FAILED for a count of
// 0, an unknown kind, or a set that members are waiting at.
int sqloInitSyncObj(SQLO_SYNC_OBJ* set, uint32_t members, uint32_t kind);

// Arrives at the set and waits until every member has arrived in this
// round: 0; the interrupt's code when the set was interrupted before or
// while waiting; SQLO_INTERRUPTED when the set was ended while waiting;
// SQLO_CALL_FAILED for memory that holds no set.
int sqloSyncUp(SQLO_SYNC_OBJ* set);

// Wakes every waiter of the set with `code` and gives it to every later
// arrival, until the set ends. Answers 0, or SQLO_CALL_FAILED.
int sqloInterruptSyncSet(SQLO_SYNC_OBJ* set, int32_t code);

// The calling member leaves the set: when the others have all arrived, the
// round ends and they go on. Answers 0; SQLO_SYNC_ALREADY_LEFT when the
// calling thread left this set before or no member is left; SQLO_CALL_FAILED
// for memory that holds no set.
int sqloDecrementSyncObjSet(SQLO_SYNC_OBJ* set);

// Ends the set: its waiters wake with SQLO_INTERRUPTED, and the call returns
// once none of them touches the memory any more, so the caller may free it.
// Answers 0, or SQLO_CALL_FAILED for memory that holds no set.
int sqloTermSyncObj(SQLO_SYNC_OBJ* set);

#define SQLO_SYNC_OBJ_SIZE 56

#ifdef __cplusplus
static_assert(sizeof(SQLO_SYNC_OBJ) == SQLO_SYNC_OBJ_SIZE, "a synchronisation set keeps its 56 bytes");
}  // extern "C"
#endif
