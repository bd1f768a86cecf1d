// Engine threads (EDUs) and their static data (libkvtsys.so). An EDU is a
// named thread that the layer starts and keeps in one registry of the
// process; each has a static-data block through which the utilities reach
// their agent record and control blocks. The layer knows none of the
// engine's types: the block holds them as plain pointers. A thread that the
// layer did not start (a program's main thread, an agent of the instance)
// takes a block with kvtEduAdoptThread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlofile.h"
#include "sqlomem.h"

#ifdef __cplusplus
extern "C" {
#endif

// An EDU's body: runs on the new thread with the layer's copy of the
// parameter block (null for a block of size 0) and its size. The copy is
// freed when the body returns.
typedef void (*SQLO_EDU_ENTRY)(void* parameterBlock, uint32_t parameterSize);

// The spawn attributes (start record) of one spawn, 56 bytes. The words
// carry no meaning to this layer; it keeps them for the dump and for
// kvtEduGetInfo. The name, terminated within its 36 bytes, names the EDU.
typedef struct SQLO_EDU_SPAWN_ATTRS {
    uint32_t stackWord;   // 153600, 51200, 16192, ... (the caller's first word)
    uint32_t secondWord;  // 978710, 532, ...
    uint32_t flagWord;    // 1 or 0
    uint32_t classValue;  // the engine's configured value of the EDU's class
    uint32_t eduClass;    // 32, 33, 34, 35, 7, ...
    char name[36];        // "kvtlfrm0", "tcpprotocm", ...
} SQLO_EDU_SPAWN_ATTRS;

// The calling thread's static data. Byte 8 holds the record whose first
// word is the current client interface; the rest are the slots the
// utilities keep here, each cleared when the block is made.
typedef struct SQLO_STATIC_DATA {
    void* agent;                 // the current agent record (engine agent control block)
    void* clientRecord;          // at byte 8: the record whose first word is the current client interface
    void* appContext;            // the current application context
    void* loadControl;           // the load-control area (load API control block)
    void* loadId;                // the load identification (the load's unique token)
    void* loadRequest;           // the load request of the running load
    void* utility;               // the running utility's per-EDU block
    void* restore;               // the restore's block
    void* autoRestore;           // the automatic restore's block
    void* scanSlots[8];          // the table-scan EDUs' blocks
    void* currentSubAgent;       // the current sub-agent of a partitioned load
    void* crossLoad;             // the cross-load (cursor input) block
    void* dataFormatter;         // the current generated-column data formatter
    void* defaultValues;         // the load's default-value area
    void* catalogWorkArea;       // the agent's catalog work area
    void* partitionWorkArea;     // the partition work area of a load query
    void* callbackChainHead;     // the head of the agent's callback chain
    SQLO_FHANDLE messageFile;    // the agent's message-file handle (-1: none)
    int32_t nodeNumber;          // the node (partition) number of the thread
    SQLO_MEM_POOL defaultPool;   // the pool of sqlogmblk(0, ...) on this thread (null: the process's)
    unsigned char agentWorkArea[844];  // the agent's private work area
    char applicationId[70];            // the application identity of the load
    // The load query's message area: the twenty 136-byte message slots
    // (sqlca) a query fills, which the request codes that answer by
    // reference hand out in place, valid until the EDU's next query ...
    uint64_t messageArea[20 * 136 / 8];
    // ... and the load-list entry whose message readers the query that
    // opened `messageFile` joined (null: none), with its table (pool id << 16
    // | table id): the registration ends when that handle is closed.
    void* messageFileReader;
    uint32_t messageFileTable;
    // ... and the load's base name that `messageFile` was opened from, with
    // its table (pool id << 16 | table id; empty: none), which the later
    // calls of the same query take instead of the table's location file.
    uint32_t messageFileBaseTable;
    char messageFileBase[256];
} SQLO_STATIC_DATA;

#ifdef __cplusplus
static_assert(sizeof(SQLO_EDU_SPAWN_ATTRS) == 56, "the start record keeps its 56 bytes");
static_assert(offsetof(SQLO_STATIC_DATA, clientRecord) == 8, "the client record sits at byte 8");
#endif

// Starts an EDU: copies the parameter block (`parameterSize` bytes) and the
// attributes, registers the EDU, and starts a thread named by the
// attributes (the kernel's copy of the name is cut to 15 characters) with
// at least 1 MiB of stack, which runs `entry`. `eduId` receives the EDU id.
// Answers 0, SQLO_NO_MEMORY (the copy could not be made), SQLO_NO_RESOURCES
// (no thread could be started) or SQLO_CALL_FAILED (no entry, no
// attributes, or a block without its size); a failed spawn leaves nothing.
int sqloSpawnEDU(SQLO_EDU_ENTRY entry, const void* parameterBlock, uint32_t parameterSize,
                 const SQLO_EDU_SPAWN_ATTRS* attributes, uint32_t* eduId);

// Non-zero while the EDU of that id lives (a spawned EDU whose body has not
// returned, or an adopted thread that has not released its block).
int sqlo_does_thread_exist_as_an_EDU(uint32_t eduId);

// The calling thread's static data; null on a thread that has none.
SQLO_STATIC_DATA* sqlo_get_static_data(void);

// Writes one diagnostic-log entry on the EDU (0: the calling thread): its
// name, id, state and the queue or wait/post area it waits on.
void sqloDumpEDU(uint32_t eduId);

// --- Calls of this layer (tests and the instance process) ---

// Gives the calling thread, which the layer did not start, an EDU id and a
// static-data block, until kvtEduReleaseThread or the thread's end. Answers
// 0, or SQLO_ALREADY_ATTACHED (and the id it has) when it has one already.
int kvtEduAdoptThread(const char* name, uint32_t* eduId);
// Takes the calling thread's adopted block back; a spawned EDU keeps its own.
// Answers 0, or SQLO_CALL_FAILED when the thread has no adopted block.
int kvtEduReleaseThread(void);

// The calling thread's EDU id; 0 on a thread without static data.
uint32_t kvtEduCurrentId(void);

// Waits until the spawned EDU has ended and its thread is joined (by this
// call or by the registry before it; an id the registry does not hold is
// taken as one joined already). Answers 0, or SQLO_CALL_FAILED for the
// caller's own id or an adopted thread's.
int kvtEduJoin(uint32_t eduId);
// Waits until every spawned EDU has ended and is joined (the caller's own
// thread excepted); answers how many it joined.
int kvtEduJoinAll(void);

// How many spawned EDUs live now.
int kvtEduCount(void);

// At most `count` spawned EDUs may live at once (0: no limit of the layer's
// own); a spawn beyond it answers SQLO_NO_RESOURCES, as when the system
// refuses the thread.
void kvtEduSetLimit(int count);

// What the registry keeps of an EDU.
typedef struct KVT_EDU_INFO {
    uint32_t eduId;
    char name[36];
    SQLO_EDU_SPAWN_ATTRS attributes;  // zero for an adopted thread
    int adopted;                      // 1: a thread the layer did not start
    int ended;                        // 1: the body has returned
    char waitingOn[64];               // what it waits on now ("queue KVTQ…", "wait/post area 0x…"), or ""
} KVT_EDU_INFO;
// Fills `info` for an EDU the registry holds (also one that ended and is
// not joined yet). Answers 0 or SQLO_CALL_FAILED.
int kvtEduGetInfo(uint32_t eduId, KVT_EDU_INFO* info);

#ifdef __cplusplus
}  // extern "C"
#endif
