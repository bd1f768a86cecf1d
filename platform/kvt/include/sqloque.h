// The engine's message queues (libkvtsys.so), through which EDUs talk. A
// message's first 32-bit word counts the bytes after it; a message is
// copied whole on write and taken whole on read. Higher priority first,
// first in first out within a priority. A read waits at most the given
// number of seconds on the engine clock. The options, modes and priorities
// the callers pass are in tables/queueoptions.def.
//
// A queue handle (SQLO_QUE_DESC, 64 bytes) names an entry of the process's
// handle table by its index and generation: a handle that was closed, or
// whose queue was deleted, is recognised and answers
// SQLO_QUEUE_NO_HANDLE, never touches freed memory.
//
// A queue whose name the layer makes (prefix "KVTQ") lives in the process.
// A queue whose name its creator gives is a queue between processes of one
// user (an AF_UNIX datagram socket in the run folder: the instance's, else
// the user's own), which other processes open by that name; an open looks
// among the process's own queues first. Its elements keep the rule of the
// command line's link to its back end: the first word counts the whole
// element, the word included (at most 117,772 bytes), a read area's first
// word gives the area's size, one priority keeps arrival order, and a write
// that finds the queue full answers SQLO_QUEUE_FULL, SQLO_QUEUE_NO_BUFFER
// or SQLO_QUEUE_BUSY, which the caller retries. An instance's engine queue
// (sqloOpenMLNQue) takes fixed requests: sqlowque's third argument is the
// request's length.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The longest queue name: 16 characters and a terminator.
#define SQLO_QUEUE_NAME_SIZE 17
// The prefix of the names the layer makes.
#define SQLO_QUEUE_NAME_PREFIX "KVTQ"
// The longest message: its length word and the bytes it counts.
#define SQLO_QUEUE_MAX_MESSAGE (1u << 20)

typedef struct SQLO_QUE_DESC {
    uint32_t index;       // the handle table's entry
    uint32_t generation;  // the entry's generation when the handle was given
    uint32_t mode;        // the open mode (0 read, 1 read and write, 2 write)
    uint32_t kind;        // the back end: 1 in the process, 2 between processes, 3 an engine queue
    char name[SQLO_QUEUE_NAME_SIZE];  // the queue's name, for the caller's diagnostics
    char reserved[64 - 16 - SQLO_QUEUE_NAME_SIZE];
} SQLO_QUE_DESC;

#ifdef __cplusplus
static_assert(sizeof(SQLO_QUE_DESC) == 64, "a queue descriptor keeps its 64 bytes");
#endif

// Creates a queue and opens it for the caller. `name` is a buffer of at
// least SQLO_QUEUE_NAME_SIZE bytes: when it is empty the layer writes the
// queue's generated name into it; a name given (up to 64 letters, digits,
// '_', '-' and '.') makes a queue between processes. `flags` only pass
// (SQLO_QUE_CREATE_*). Answers 0, SQLO_CALL_FAILED (no handle or name
// buffer), SQLO_NO_MEMORY; for a name given SQLO_ALREADY_EXISTS while a
// process has the queue (a socket that a dead owner left is replaced),
// SQLO_PATH_NOT_VALID for a name that is not one, SQLO_NO_RESOURCES when
// the socket's buffers cannot hold an element.
int sqloique(SQLO_QUE_DESC* queue, char* name, uint32_t flags);

// Opens the queue named `name` (the first argument is 0) in `mode`
// (SQLO_QUE_OPEN_*; any other mode is read as 0). Answers 0, or
// SQLO_QUEUE_OPEN (success too) when the calling thread has the queue open
// already (it gets a new handle all the same), or SQLO_QUEUE_NOT_FOUND.
int sqloOpenQue(uint32_t reserved, SQLO_QUE_DESC* queue, const char* name, uint32_t mode);

// Writes a copy of `message` (its first word counts the bytes after it) with
// `priority` (0 to 15: SQLO_QUE_PRIORITY_*). Answers 0, SQLO_QUEUE_NO_HANDLE,
// SQLO_CALL_FAILED (no message, a priority above 15, a message longer than
// SQLO_QUEUE_MAX_MESSAGE), SQLO_NO_MEMORY, or the code of a queue fault hook.
int sqlowque(SQLO_QUE_DESC* queue, const void* message, uint32_t priority);

// Reads the next message into `area`, whose first word holds its capacity
// in bytes (the word included). `options` only pass (SQLO_QUE_READ_*).
// `timeout`: -1 waits without limit, 0 not at all (an empty queue answers
// SQLO_QUEUE_EMPTY), n waits at most n seconds of engine time (then
// SQLO_TIMED_OUT). A message longer than the area is taken: what fits is
// copied, the length word then holds the message's own length, a
// diagnostic entry is written and the answer is SQLO_QUEUE_GONE (0x870F003F,
// "not a buffer" to the readers of buffer addresses). A
// queue deleted while the read waits answers SQLO_QUEUE_NO_HANDLE.
int sqlorque2(SQLO_QUE_DESC* queue, void* area, uint32_t options, int32_t timeout);

// Reads the next message of whichever of `count` queues (1 to 8) holds
// one: each is read as sqlorque2 reads it without waiting, in the order
// given, and while all are empty the call waits for a write into any of
// them (or a delete of one), at most `timeout` seconds of engine time (-1
// no limit, 0 no wait: SQLO_QUEUE_EMPTY). `*which` gets the index of the
// queue that answered. Answers as sqlorque2 answers for that queue, or
// SQLO_TIMED_OUT; SQLO_QUEUE_NO_HANDLE for a stale handle among them;
// SQLO_CALL_FAILED for a count outside 1 to 8, a missing argument, or a
// queue between processes or an engine queue among them (only this
// process's queues are waited on together).
int sqlorqueAny(SQLO_QUE_DESC* const* queues, uint32_t count, void* area, uint32_t options, int32_t timeout,
                uint32_t* which);

// Closes the handle; the queue lives on. Answers 0 or SQLO_QUEUE_NO_HANDLE.
int sqlocque(SQLO_QUE_DESC* queue);
// Deletes the queue: its messages are dropped, every handle to it becomes
// stale and every reader waiting on it wakes with SQLO_QUEUE_NO_HANDLE.
int sqlodque(SQLO_QUE_DESC* queue);

// How many messages wait in the queue.
int sqloqque(SQLO_QUE_DESC* queue, uint32_t* count);

// 0 while a queue of that name exists (the first argument is 0), else
// SQLO_QUEUE_NOT_FOUND.
int sqloDoesQueExist(uint32_t reserved, const char* name);

// Opens the engine queue `name` of the instance `instance` that the
// instance's engine process created, for writing its fixed requests: of
// node `node` when `nodeFlag` is SQLO_QUE_NODE_PARTITIONED, else the
// instance's one. The fourth argument (1) passes. Answers 0,
// SQLO_QUEUE_NOT_FOUND when no engine process has the queue, or
// SQLO_INSTANCE_NOT_VALID.
int sqloOpenMLNQue(const char* instance, SQLO_QUE_DESC* queue, const char* name, uint32_t flags, uint32_t nodeFlag,
                   uint32_t node);

// Closes every handle that sqloOpenMLNQue gave for that instance and node.
int sqloCloseInstanceQueues(const char* instance, uint32_t nodeFlag, uint32_t node);

#ifdef __cplusplus
}  // extern "C"
#endif
