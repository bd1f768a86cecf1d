// Named locks (libkvtsys.so): an exclusive lock that keeps processes, and
// threads of one process, apart on a named file. The lock is an exclusive
// flock on a lock file of its own beside the named file ("kvtrhist.asc" is
// locked through "kvtrhist.asc.lck"), never on the named file itself, which
// its users delete, re-create and rename while they hold the lock. Lock
// files stay: removing one would let a third taker lock a new file while a
// second still waits on the old one. Waits are not ended by signals; a time
// limit is measured on the engine clock. Names take '\' as a separator.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLO_NLCK_NAME_MAX 4095                     // the longest name of a named file
#define SQLO_NLCK_NAME_SIZE (SQLO_NLCK_NAME_MAX + 5)  // the lock file's path: the name, ".lck" and the zero

typedef struct SQLO_NLCK {
    uint32_t marker;                  // a fixed value between init and term
    int32_t fd;                       // the lock file's descriptor while held, else -1
    char path[SQLO_NLCK_NAME_SIZE];   // "<name>.lck"
} SQLO_NLCK;

// Prepares `lock` for the file `name` (at most SQLO_NLCK_NAME_MAX characters);
// the lock file is created when first locked. Answers 0, SQLO_PATH_NOT_FOUND
// when the named file's folder does not exist, SQLO_AREA_TOO_SMALL for a name
// too long, SQLO_CALL_FAILED for no name.
int sqloNLCKInit(SQLO_NLCK* lock, const char* name);

// Takes the lock, waiting at most `milliseconds` of engine time
// (SQLO_NLCK_NO_LIMIT: for as long as it takes; SQLO_NLCK_NO_WAIT: not at
// all). Answers 0; SQLO_TIMED_OUT when another held it all along;
// SQLO_CALL_FAILED when this lock is held already or was not prepared; the
// reason code of a lock file that cannot be opened.
int sqloNLCKLock(SQLO_NLCK* lock, int32_t milliseconds);

// Gives the lock back: 0, or SQLO_CALL_FAILED when it is not held.
int sqloNLCKUnlock(SQLO_NLCK* lock);

// Ends the lock, giving it back when it is held: 0, or SQLO_CALL_FAILED when
// it was not prepared.
int sqloNLCKTerm(SQLO_NLCK* lock);

#ifdef __cplusplus
}  // extern "C"
#endif
