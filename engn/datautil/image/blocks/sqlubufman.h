// A buffer manipulator's control block: the first slice, with the fields
// that its set-up from the agent fills (sqlubFillBufManCB). The backup and
// restore buffer manipulators add the rest of their fields.
#pragma once

#include <cstdint>

#include "imageformat.h"
#include "restorebufman.h"
#include "sqlubagt.h"
#include "sqlubcomprcb.h"
#include "sqluint.h"
#include "utilqueues.h"

// What a buffer manipulator's set-up acquired, one flag per step; its
// tear-down releases exactly these, in the reverse order.
struct SQLU_BUFMAN_SETUP {
    uint8_t agentQueueOpen = 0;
    uint8_t listenQueueOpen = 0;
    uint8_t emptyQueueOpen = 0;
    uint8_t fullQueueOpen = 0;
    uint8_t descriptorAllocated = 0;
    uint8_t tablespaceServices = 0;
    uint8_t poolCreated = 0;
    uint8_t logAgent = 0;
    uint8_t dataAgent = 0;
    uint8_t monitorBlock = 0;
    uint8_t parallelIO = 0;
    uint8_t restoreMode = 0;
    uint8_t compressionContext = 0;
    uint8_t pacingControl = 0;
    uint8_t compressionModule = 0;
};

// The buffer manipulator's state word after it failed.
inline constexpr int32_t SQLU_BM_STATE_FAILED = 8;
// ... and after a buffer read met a message on its listen queue.
inline constexpr int32_t SQLU_BM_STATE_LISTEN = 10;
inline constexpr uint32_t SQLU_OBJECT_DESCRIPTOR_SIZE = 76;

struct SQLU_BUFMAN_CB {
    SQLU_ERR_REC errorRecord = {};
    int32_t action = 0;               // 0 backup, 1 restore, 3 restore of a load copy
    uint32_t eduId = 0;               // the buffer manipulator's own thread id
    SQLU_BAGT_CB* agent = nullptr;    // its agent
    void* requestCopy = nullptr;      // the agent's copy of the request's application block
    int32_t number = 0;               // the buffer manipulator's number (restore: from its start parameters)
    SQLU_EDU_ENTRY* eduEntry = nullptr;  // its entry of the agent's EDU list (restore: from its start parameters)
    void* tablespaceList = nullptr;   // backup: the agent's table-space list
    char listenQueue[SQLO_QUEUE_NAME_SIZE] = {};
    char agentQueue[SQLO_QUEUE_NAME_SIZE] = {};
    char emptyQueue[SQLO_QUEUE_NAME_SIZE] = {};
    char fullQueue[SQLO_QUEUE_NAME_SIZE] = {};
    uint32_t mediaListWord = 0;       // the first word of the request's media list
    uint32_t agentWord = 0;           // the agent's further word
    SQLU_MEDIA_HEADER* mediaHeader = nullptr;  // the agent's copy of the media header
    SQLU_XFER_BUFFER* buffer = nullptr;        // the buffer held: none at the start

    // The set-up's resources (sqlubBufManInit).
    SQLO_QUE_DESC agentQ = {};
    SQLO_QUE_DESC listenQ = {};
    SQLO_QUE_DESC emptyQ = {};
    SQLO_QUE_DESC fullQ = {};
    SQLU_QUEUE_STATS queueStats = {};
    uint8_t* objectDescriptor = nullptr;  // 76 bytes, zeroed
    void* pacing = nullptr;               // the utility's pacing control (backup)
    void* parallelIO = nullptr;           // the parallel I/O handle
    void* pool = nullptr;                 // restore: the thread's memory pool
    uint32_t poolSize = 0;
    SQLU_BUFMAN_SETUP setup;
    // The error area: the pool worked on, a further identification word,
    // the state word (SQLU_BM_STATE_FAILED after a report).
    uint16_t errorPool = 0;
    uint32_t errorWord = 0;
    int32_t state = 0;

    // The compression library of this thread.
    SQLU_COMPR_BM compr;

    // The current record (sqlubbuf): its slot in the current buffer and the
    // object its header describes.
    uint32_t bufferSize = 0;              // bytes of one transfer buffer
    uint8_t* slotHeader = nullptr;        // the slot's 512-byte header area
    uint8_t* slotData = nullptr;          // its data area right behind it
    sqluboh object;                       // name, id, kind, size word, pool, flags, extra
    uint8_t boundCheck = 0;               // sqlubCompressPiece: ask the bound first this round
    // A backup's readers (sqlubrd) and its states (sqlubbuf): the engine
    // agent the thread reads through, the table space of the round and its
    // figures, an incremental's reference position, the section flags of a
    // file object, the highest state reached and the last message's kind.
    sqle_agent_privatecb* dbAgent = nullptr;
    SQLU_TBSP_ENTRY* tbsp = nullptr;
    char tbspName[20] = {};
    uint32_t pageSize = 0;
    uint32_t extentSize = 0;
    uint32_t containers = 0;
    uint8_t reference[6] = {};
    uint32_t sectionFlags = 0;
    int32_t highestState = 0;
    uint32_t lastKind = 0;
    // A restore's own fields.
    SQLUD_RESTORE_BUFMAN rst;
};

// Fills the block from its agent before the buffer manipulator starts its
// work: the error record reset, its own thread id; for a backup its number
// taken from the agent's counter under the agent's latch, its EDU list
// entry (the number-th buffer manipulator's) marked alive with its thread
// id, and the agent's table-space list; the restore's number and entry come
// from its start parameters. Either way it posts the entry's started signal
// and copies the queue names.
void sqlubFillBufManCB(SQLU_BUFMAN_CB* bm);

// The buffer manipulator's set-up, error report and tear-down (sqlubmcom).
// Sets itself up as a small agent of the operation, each step's success
// remembered in `setup`; 0 or the first failure's sqlcode (recorded and,
// from the second step on, reported to the agent).
int32_t sqlubBufManInit(SQLU_BUFMAN_CB* bm, uint32_t job);
// Releases what `setup` says, in the reverse order; a restore's manipulator
// 0 and every manipulator of a load-copy restore send the agent their end
// message; the ended event is posted last. The last failure's code (each
// is only logged).
int32_t sqlubBufManTerm(SQLU_BUFMAN_CB* bm);
// Sends the agent the 292-byte SQLU_ERROR_MSG with `code` and the block's
// sqlca, and sets the state word to SQLU_BM_STATE_FAILED.
void sqlubBufManReportError(SQLU_BUFMAN_CB* bm, int32_t code);
// The size of a restore manipulator's memory pool for the database's
// configured utility heap (UTIL_HEAP_SZ, in 4 KB pages): 64 KB, or the
// value x 4096 bytes when it is above 16.
uint64_t sqlubBufManPoolSize(int64_t configured);
