// A media controller's information block, one per controller (writer or
// reader), private to its thread and zero-filled at allocation; the start
// record and the agent's parameter block a controller is started with.
// The records carry pointers: they live in one process only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "roundrobin.h"
#include "sqlofile.h"
#include "sqlomod.h"
#include "sqlumsocketdev.h"
#include "sqluvend.h"
#include "utilmessages.h"
#include "utilqueues.h"

// The slots of paSeqNum (the search's sequence numbers, ascending, then -1).
inline constexpr uint32_t SQLUM_SEQUENCE_SLOTS = 1000;
inline constexpr size_t SQLUM_AREA_A = 1624;
inline constexpr size_t SQLUM_AREA_B = 1780;
inline constexpr size_t SQLUM_TEXT_SIZE = 256;

// The device types.
enum : char {
    SQLUM_DEV_DISK = 'D',
    SQLUM_DEV_DISKETTE = 'K',
    SQLUM_DEV_NULL = 'N',
    SQLUM_DEV_PIPE = 'P',
    SQLUM_DEV_TAPE = 'T',
    SQLUM_DEV_UNKNOWN = '?'
};

// The states of the writer's and the reader's state machines.
enum sqlumState : int32_t {
    SQLUM_ST_WAITING = 0,
    SQLUM_ST_PARMS_OK = 1,
    SQLUM_ST_TYPE_SENT = 2,   // reader: media type sent
    SQLUM_ST_MEDIA_TYPE = 3,  // writer: media type sent; reader: header sent
    SQLUM_ST_TRANSFER = 4,    // writer
    SQLUM_ST_READING = 5,     // reader
    SQLUM_ST_DONE = 6,
    SQLUM_ST_ERROR = 7,
    SQLUM_ST_WARNED = 8
};

struct SQLU_REMLD_CB;
struct sqlumPreparseState;

// The agent's media-controller parameters (one block shared by the
// controllers it starts).
struct sqlumMCParms {
    char agentQueue[SQLO_QUEUE_NAME_SIZE] = {};
    char emptyQueue[SQLO_QUEUE_NAME_SIZE] = {};
    char fullQueue[SQLO_QUEUE_NAME_SIZE] = {};               // the single receiver
    const char (*fullQueues)[SQLO_QUEUE_NAME_SIZE] = nullptr; // several receivers
    uint32_t fullCount = 1;
    uint32_t agentEduId = 0;
    uint32_t vendorValue1 = 0, vendorValue2 = 0;
    SQLU_SEQ_SHARED* seq = nullptr;  // nextSeqNum, seqLatch and the media header slots
    const char* databaseFolder = nullptr;  // the database's folder (its db.cfg), or none
    uint32_t loadValue = 0;
    // The load reader's values.
    int32_t oneReceiver = 0;      // keep one receiver (round-robin mode 0)
    char preparse = 0;            // '1': pre-parse the data
    uint8_t preparseByte = 0;     // the pre-parser's settings
    uint32_t preparseValue = 0;
    int32_t headerOnly = 0;       // a first buffer of a partition header only goes back
    int32_t returnToAgent = 0;    // empty buffers go to the agent queue
    int32_t socket = 0;           // the input comes through a socket
    // A socket device's senders and the load's port range.
    uint32_t socketConnections = 1;
    uint16_t socketLowPort = 0, socketHighPort = 0;
    uint32_t localReadSize = 0;   // the default size of local reads
    uint32_t ioMode = 0;          // the engine's I/O mode word (4: direct)
    SQLU_REMLD_CB* remote = nullptr;  // a client's data
    // The load's keep-receiver conditions.
    int32_t keepFlag = 0;
    uint32_t keepFlagWord = 0;
    int32_t keepCount = 0;
};

// What the spawner hands to a controller (copied by the EDU service).
struct sqlumMCStart {
    void* bufferSet = nullptr;          // the memory holding the transfer buffers
    SQLU_EDU_ENTRY* entry = nullptr;    // its first 17 bytes name the listen queue
    sqlumMCParms* parms = nullptr;
    SQLU_EDU_ENTRY* childEntry = nullptr;
};

// A writer whose queues carry buffers of another layout (a load's page
// buffers): `view` gives the transfer buffer to write for the address a
// buffer message carries (null: not a buffer of that kind), `address` the
// address that goes back once it is written.
struct sqlumBufferViews {
    SQLU_XFER_BUFFER* (*view)(void* context, void* address) = nullptr;
    void* (*address)(void* context, SQLU_XFER_BUFFER* buffer) = nullptr;
    void* context = nullptr;
};

struct sqlumciblkh {
    // 1-3. Queues: agent, listen, empty-buffer and the full-buffer queues
    // with their open flags; the round robin over the full-buffer queues.
    SQLU_MEDIA_QUEUES queues;
    char agentQueueName[SQLO_QUEUE_NAME_SIZE] = {};
    char listenQueueName[SQLO_QUEUE_NAME_SIZE] = {};
    char emptyQueueName[SQLO_QUEUE_NAME_SIZE] = {};
    const char (*fullNames)[SQLO_QUEUE_NAME_SIZE] = nullptr;
    uint32_t fullNameCount = 1;
    SQLO_QUE_DESC* currentFull = nullptr;
    SQLU_ROUND_ROBIN rr;
    // 4. Sequence numbering: nextSeqNum, seqLatch, the slot array, seqNum.
    SQLU_SEQ_CLIENT seq;
    int32_t claimedSeq = 0;  // the number of the file being opened

    // 5. The restore's search and set (sqluMatchBackupFile1 fills them).
    char alias[9] = {};            // the database alias
    int16_t node = 0;
    int16_t catalogNode = 0;
    char searchTimestamp[15] = {}; // 0 to 14 digits: a prefix of the image's time stamp
    int32_t sessionCount = 0;      // numFileInDir: device type 'D', the files found
    char foundPrefix[512] = {};    // the base name: the first image's path up to "hhmmss"
    int32_t sequenceSlots[SQLUM_SEQUENCE_SLOTS] = {};  // paSeqNum
    int16_t seqIndex = 0;          // "Current index into paSeqNum array"
    int32_t savedSystemCode = 0;

    // 6. The device.
    void* bufferSet = nullptr;            // "media buf shared mem hdl"
    SQLU_XFER_BUFFER* buffer = nullptr;   // "media buffer"
    int32_t state = SQLUM_ST_WAITING;     // "FSM state"
    char targetPath[256] = {};            // "Taget file device"; the search's path first
    SQLO_FHANDLE file = -1;
    int32_t devOpen = 0;                  // "Device open flag"
    char deviceType = 0;
    char notWritable = 0;

    // 7. The vendor library.
    void* vendorHandle = nullptr;         // "vender CB"
    SQLU_VENDOR_INIT_IN* vendorIn = nullptr;
    SQLU_VENDOR_INFO* vendorInfo = nullptr;
    SQLU_VENDOR_INIT_OUT vendorOut = {};
    SQLO_MODULE module = {};
    int32_t libLoaded = 0;                // "Shared libaray loaded"
    int32_t libUnsafe = 0;                // a signal came from inside it: never called again
    sqluvint_fn vint = nullptr;
    sqluvget_fn vget = nullptr;
    sqluvput_fn vput = nullptr;
    sqluvend_fn vend = nullptr;

    // 8. Flags and counters.
    int32_t isFirstBuf = 0;               // "Is first buf"
    uint32_t eduId = 0;
    uint32_t agentEduId = 0;
    uint32_t devInited = 0;               // "Dev inited"
    uint32_t mediaHeaderInited = 0;       // "Media header inited"
    uint32_t originalBufferSize = 0;      // "Original backup buf size"
    int16_t restoreMediaSeq = 0;          // "Restore media seq num"
    uint16_t newDeviceCount = 0;          // "New device count"
    uint32_t backupBufferSize = 0;        // "Size of transfer buffer in backup"
    int32_t reason = 0;                   // "Reason code"
    int32_t writer = 0;
    int32_t action = 0;                   // "Action type"
    int32_t notABuffer = 0;
    int32_t pollFirst = 0;
    int32_t returnFirst = 0;              // the next hand-off goes ahead of what is queued

    // 9. Message areas, the reader's header message, the counters.
    alignas(8) uint8_t areaB[SQLUM_AREA_B] = {};
    alignas(8) uint8_t areaA[SQLUM_AREA_A] = {};
    SQLU_MEDIA_HEADER_MSG headerMsg = {};
    uint32_t mediaSession = 0;            // "Current media session (1 indexed)"
    uint32_t buffersProcessed = 0;        // "Number of buffers processed"
    char messageText[SQLUM_TEXT_SIZE] = {};

    // 10. The load reader.
    int32_t headerOnly = 0;
    char preparse = 0;
    uint8_t preparseByte = 0;
    uint32_t preparseValue = 0;
    sqlumPreparseState* preparseState = nullptr;
    int32_t returnToAgent = 0;
    SQLO_QUE_DESC* returnQueue = nullptr;
    int32_t keepFlag = 0;
    uint32_t keepFlagWord = 0;
    int32_t keepCount = 0;
    int32_t keepReceiver = 0;
    int32_t socket = 0;
    uint32_t ioMode = 0;
    uint32_t localReadSize = 0;
    SQLU_REMLD_CB* remote = nullptr;
    int32_t remoteOpen = 0;               // its queues are open
    SQLU_QUEUE_STATS bufferStats = {};
    SQLU_QUEUE_STATS agentStats = {};
    uint64_t bytesWritten = 0;
    uint64_t writesDone = 0;
    SQLU_EDU_ENTRY* childEntry = nullptr;
    sqlumMCParms* parms = nullptr;
    sqlumBufferViews views;
    // 11. A socket device and the chunk carry-over of a socket stream.
    sqlumSocketDevice socketDevice;
    sqlumChunkCarry carry;

    SQLU_INITIATE_MSG* initiate() { return reinterpret_cast<SQLU_INITIATE_MSG*>(areaA); }
    const SQLU_INITIATE_MSG* initiate() const { return reinterpret_cast<const SQLU_INITIATE_MSG*>(areaA); }
    SQLU_MSG_HEAD* msgB() { return reinterpret_cast<SQLU_MSG_HEAD*>(areaB); }
    char deviceClass() const { return initiate()->deviceClass; }
};
static_assert(sizeof(SQLU_INITIATE_MSG) <= SQLUM_AREA_A && sizeof(SQLU_NEW_DEVICE_MSG) <= SQLUM_AREA_B);
