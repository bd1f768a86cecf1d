// The queues of one backup, restore or load: the queue set the agent
// creates, the small family of queue operations every thread uses, the
// transfer buffers whose addresses travel through them, and the shared
// media sequence counter. Built on the operating-system layer's queues
// (sqloque.h): every failure of a queue call is written to the diagnostic
// log as a system error with the call's code.
#pragma once

#include <cstdint>

#include "edusignals.h"
#include "sqloque.h"
#include "sqlolatch.h"
#include "utilmessages.h"

// The roles of the queue set's entries.
enum sqluQueueRole : int32_t {
    SQLU_QUEUE_AGENT = 0,         // read by the agent
    SQLU_QUEUE_EMPTY_BUFFERS = 1,
    SQLU_QUEUE_FULL_BUFFERS = 2,
    SQLU_QUEUE_BUFMAN_LISTEN = 3, // a buffer manipulator's listen queue
    SQLU_QUEUE_MEDIA_LISTEN = 4   // a media controller's listen queue
};

// One entry of the agent's EDU list as the queues see it.
struct SQLU_QUEUE_ENTRY {
    char name[SQLO_QUEUE_NAME_SIZE];  // the queue's name, filled by the layer
    SQLO_QUE_DESC handle;
    int32_t role;                     // sqluQueueRole
    int32_t flag;                     // 1 for entries 0-2, else 0
    uint32_t agentEduId;              // entry 0: the agent's thread id
};

// An entry of the agent's EDU list: its queue, the thread and its signals.
struct SQLU_EDU_ENTRY {
    SQLU_QUEUE_ENTRY queue;
    uint32_t eduId = 0;   // the thread's id once it runs
    int32_t alive = 0;    // the thread has come up
    uint32_t expectedReply = 0;  // the message kind the agent waits for from it
    uint32_t session = 0;        // a media controller's session, from 1
    SQLU_EDU_SIGNALS signals;
};

// The four counters of one traffic class of a thread.
struct SQLU_QUEUE_STATS {
    uint32_t reads;
    uint32_t readFailures;
    uint32_t writes;
    uint32_t writeFailures;
};
static_assert(sizeof(SQLU_QUEUE_STATS) == 16);

// The queue set of n buffer manipulators and m media controllers, one
// queue per entry of the agent's EDU list: n + m + 3 entries, roles 0, 1,
// 2, then n of role 3 and m of role 4; each queue is created (its name
// generated) in list order. `list` holds n + m + 3 entries. Answers 0 or
// the first failing creation's code (the queues made before it are
// destroyed again).
int sqluCreateQueueSet(SQLU_EDU_ENTRY* list, uint32_t bufferManipulators, uint32_t mediaControllers,
                       uint32_t agentEduId);
// Destroys every queue of the set.
void sqluDestroyQueueSet(SQLU_EDU_ENTRY* list, uint32_t count);

// Opens a queue by name: mode 0 the thread's own listen queue, 1 a buffer
// queue, 2 the agent queue (any other mode is 0). The layer's "open already"
// counts as success. 0 or the layer's code.
int sqluOpenQueue(SQLO_QUE_DESC* handle, const char* name, uint32_t mode);
int sqluCloseQueue(SQLO_QUE_DESC* handle);
// Creates a queue; the layer writes its name into `name` (17 bytes).
int sqluCreateQueue(SQLO_QUE_DESC* handle, char* name);
int sqluDestroyQueue(SQLO_QUE_DESC* handle);

// Writes a whole record. Its length word counts the record; while it is
// written the word holds the length less 4 (what the layer's length word
// counts) and is given back afterwards. 0, -1 for a null record, or the
// layer's code (a write failure counted).
int sqluWriteMsg(SQLO_QUE_DESC* queue, SQLU_MSG_HEAD* record, SQLU_QUEUE_STATS* stats);
// Writes a buffer-address record; the caller fills kind 19 and the address.
int sqluWriteBufAddr(SQLO_QUE_DESC* queue, SQLU_BUF_ADDR_MSG* record, SQLU_QUEUE_STATS* stats);
// Hands a buffer back ahead of what is queued (a buffer whose write failed
// keeps its place before the buffers and the end message behind it).
int sqluReturnBufAddr(SQLO_QUE_DESC* queue, SQLU_BUF_ADDR_MSG* record, SQLU_QUEUE_STATS* stats);
// Reads the next message into `record`, whose length word holds its
// capacity. Options OR 0x18 and the time-out (seconds of engine time, -1
// no limit) go to the layer. 0 with the record's length word counting the
// whole record; 0x870F0040 and 0x870F00B9 (nothing arrived in time) as
// they are; -2044 for any other failure and for a null record.
int sqluReadMsg(SQLO_QUE_DESC* queue, SQLU_MSG_HEAD* record, uint32_t options, int32_t timeout,
                SQLU_QUEUE_STATS* stats);
// The answer of a buffer-address read that met another message.
inline constexpr int SQLU_NOT_A_BUFFER = 0xFF00;
// Reads a buffer-address record (options OR 0x14): 0 for kind 19; for any
// other kind, or a message too long for the record (0x870F003F), the
// not-a-buffer flag is set and the answer is 0xFF00; nothing in time as
// sqluReadMsg; -2044 for other failures.
int sqluReadBufAddr(SQLO_QUE_DESC* queue, SQLU_BUF_ADDR_MSG* record, uint32_t options, int32_t timeout,
                    int32_t* notABuffer, SQLU_QUEUE_STATS* stats);
// Fills and writes a control message: kinds 3, 5 and 23 get length 176
// (the record must hold an SQLU_END_MSG), every other kind 20; `value` goes
// to +8 and `sender` to +12, the rest is zero.
int sqluSendCtlMsg(SQLO_QUE_DESC* queue, SQLU_MSG_HEAD* record, uint32_t kind, int32_t value, uint32_t sender,
                   SQLU_QUEUE_STATS* stats);
// True when the queue holds at least one message.
bool sqluQueueHasMsgs(SQLO_QUE_DESC* queue);

// The code of a failed message or buffer read.
inline constexpr int SQLU_QUEUE_READ_FAILED = -2044;

// A transfer buffer: the fields that change hands with its address.
struct SQLU_XFER_BUFFER {
    uint32_t size = 0;        // capacity of the data area
    uint32_t used = 0;        // bytes of data; 0 when returned empty
    uint32_t taken = 0;       // 1 while a media controller holds it
    uint32_t flags = 0;       // KVT_IMG_BUFFER_TAIL_FLAG: written up to its used length's page
    uint32_t holdCount = 0;   // load writer: not handed back while not zero
    uint32_t pending = 0;     // load writer: cleared under the latch
    SQLO_LATCH* latch = nullptr;  // load writer: the buffer's latch
    int32_t mediaSequence = 0;    // the media the data came from (restore)
    int16_t receiver = 0;         // the full-buffer queue chosen for it, 0, or -1
    uint8_t* data = nullptr;      // the data area
};

// The shared media sequence counter of an operation, and the restore's
// media header slots ('0' not taken, '1' claimed, '2' being restored, '3'
// finished), all under seqLatch.
inline constexpr uint32_t SQLU_MEDIA_SLOTS = 1001;
struct SQLU_SEQ_SHARED {
    int16_t nextSeqNum = 1;
    SQLO_LATCH seqLatch = {};
    char slots[SQLU_MEDIA_SLOTS];
};
void sqluInitSeqShared(SQLU_SEQ_SHARED* shared);

// A media controller's view of the counter.
struct SQLU_SEQ_CLIENT {
    int16_t* nextSeqNum = nullptr;
    SQLO_LATCH* seqLatch = nullptr;
    char* slots = nullptr;   // the restore's media header slots
    int32_t holdsLatch = 0;  // the controller holds seqLatch
    int16_t seqNum = 0;      // the number of its current media
};
// A client of the shared counter.
SQLU_SEQ_CLIENT sqluSeqClientOf(SQLU_SEQ_SHARED* shared);
// Takes and releases seqLatch; both may be called again without effect.
void sqluTakeSeqLatch(SQLU_SEQ_CLIENT* client);
void sqluReleaseSeqLatch(SQLU_SEQ_CLIENT* client);
// A new media: takes the latch (when not held) and copies nextSeqNum into
// seqNum; the controller writes the header, then sqluCommitSequence
// increments nextSeqNum and releases the latch.
int16_t sqluBeginSequence(SQLU_SEQ_CLIENT* client);
void sqluCommitSequence(SQLU_SEQ_CLIENT* client);
// Moves a restore slot from one state to the next under seqLatch (taken
// for the move unless the client holds it): true when the slot of
// `sequence` (0 to 1000) was in state `from` and is now `to`.
bool sqluMoveSlot(SQLU_SEQ_CLIENT* client, int32_t sequence, char from, char to);

// The queues a media controller opens at its start, in this order: the
// agent queue (mode 2), its listen queue (0), its full-buffer queues (1)
// and the empty-buffer queue (1); it closes exactly those it opened.
struct SQLU_MEDIA_QUEUES {
    SQLO_QUE_DESC agent = {};
    SQLO_QUE_DESC listen = {};
    SQLO_QUE_DESC empty = {};
    SQLO_QUE_DESC* full = nullptr;  // fullCount handles, zeroed
    uint32_t fullCount = 0;         // at least 1
    uint32_t fullOpen = 0;          // how many of them are open
    uint8_t agentOpen = 0, listenOpen = 0, emptyOpen = 0;
};
// `fullNames` holds `fullCount` names of 17 bytes (a count of 0 is taken
// as 1). 0, the first failing open's code, or -2009 when the handle array
// cannot be had; on a failure the queues opened stay recorded for the
// close.
int sqluOpenMediaQueues(SQLU_MEDIA_QUEUES* queues, const char* agentName, const char* listenName,
                        const char (*fullNames)[SQLO_QUEUE_NAME_SIZE], uint32_t fullCount, const char* emptyName);
void sqluCloseMediaQueues(SQLU_MEDIA_QUEUES* queues);
