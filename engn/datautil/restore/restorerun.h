// The restore run: the restore buffer manipulator's thread (sqlubbuf's
// restore main), the start of the restore's threads, the agent's loop over
// the messages of its media readers and buffer manipulators with the end of
// an image and of the restore, and the driver sqludrsa that runs one call
// of the caller's conversation.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "restorebuffer.h"
#include "restorepools.h"
#include "utilmessages.h"

struct SQLU_BAGT_CB;
struct SQLU_BAPP_CB;
struct SQLU_BUFMAN_CB;
struct SQLU_EDU_ENTRY;
struct SQLE_UC_INTERFACE;
struct sqlu_media_list;
struct sqlu_tablespace_bkrst_list;
struct sqlca;

// Function numbers of the run's diagnostic entries.
inline constexpr uint32_t SQLUD_FN_BUFMAN = 2381;   // the restore buffer manipulator
inline constexpr uint32_t SQLUD_FN_EDUS = 2382;     // sqludStartEDUs
inline constexpr uint32_t SQLUD_FN_LOOP = 2383;     // sqludAgentLoop, sqludHandleMCMsg
inline constexpr uint32_t SQLUD_FN_BMMSG = 2384;    // sqludHandleBMMsg, sqludFinishRestore
inline constexpr uint32_t SQLUD_FN_DRIVER = 2385;   // sqludrsa
inline constexpr uint32_t SQLUD_FN_INITIAL = 2389;  // the initial sections of an image

// Caller actions of the conversation.
inline constexpr int32_t SQLUD_ACTION_START = 0;
inline constexpr int32_t SQLUD_ACTION_CONTINUE = 1;
inline constexpr int32_t SQLUD_ACTION_TERMINATE = 2;
inline constexpr int32_t SQLUD_ACTION_NOPROMPT = 3;
inline constexpr int32_t SQLUD_ACTION_DEVICE_TERMINATE = 9;
inline constexpr int32_t SQLUD_ACTION_PARM_CHECK = 10;
inline constexpr int32_t SQLUD_ACTION_PARM_CHECK_ONLY = 11;
inline constexpr int32_t SQLUD_ACTION_ABORT_INCREMENTAL = 13;
inline constexpr int32_t SQLUD_ACTION_REDIRECT = 100;
inline constexpr int32_t SQLUD_ACTION_REDIRECT_NOPROMPT = 101;
inline constexpr int32_t SQLUD_ACTION_INTERNAL_TERMINATE = 0x9999;

// Agent states.
inline constexpr int32_t SQLUD_STATE_RUNNING = 0;
inline constexpr int32_t SQLUD_STATE_COMPLETE = 1;
inline constexpr int32_t SQLUD_STATE_FAILED = 2;
inline constexpr int32_t SQLUD_STATE_WAITING = 4;

// The driver's result bits.
inline constexpr uint32_t SQLUD_RESULT_ERROR = 0x40;
inline constexpr uint32_t SQLUD_RESULT_ENDED = 0x20000;

// Codes of the run.
inline constexpr int32_t SQLUD_SQLCODE_NO_RESTORE = -2008;
inline constexpr int32_t SQLUD_SQLCODE_TERMINATED = -2001;
inline constexpr int32_t SQLUD_SQLCODE_FORCED = -1224;
inline constexpr int32_t SQLUD_SQLCODE_LATCH = -1552;
inline constexpr int32_t SQLUD_SQLCODE_SPAWN = -2043;
inline constexpr int32_t SQLUD_SQLCODE_QUEUE = -2044;
inline constexpr int32_t SQLUD_SQLCODE_INTERNAL = -2038;
inline constexpr int32_t SQLUD_SQLCODE_BAD_TYPE = -2054;
inline constexpr int32_t SQLUD_SQLCODE_MEDIA_ENDED = -2538;
inline constexpr int32_t SQLUD_SQLCODE_FIRST_NOT_ONE = -2546;
inline constexpr int32_t SQLUD_SQLCODE_OUT_OF_SPACE = -2544;
inline constexpr int32_t SQLUD_SQLCODE_BAD_PARM = -2032;
inline constexpr int32_t SQLUD_SQLCODE_START_MARKER = -2154;
inline constexpr int32_t SQLUD_SQLCODE_IN_USE = -1035;
inline constexpr int32_t SQLUD_WARNING_NEXT_MEDIUM = 2058;
inline constexpr int32_t SQLUD_WARNING_SPACE = 2059;
inline constexpr int32_t SQLUD_WARNING_DEVICE = 2065;
inline constexpr int32_t SQLUD_WARNING_CONTAINERS = 1277;
inline constexpr int32_t SQLUD_WARNING_SEQUENCE = 2536;
inline constexpr int32_t SQLUD_WARNING_TS_IMAGE = 2561;
inline constexpr int32_t SQLUD_WARNING_NOT_ALL = 2563;
inline constexpr int32_t SQLUD_WARNING_TYPE_CHAIN = 2565;
inline constexpr int32_t SQLUD_WARNING_DATALINK = 2566;
inline constexpr int32_t SQLUD_CONTAINERS_REASON = int32_t(0x8400001E);

// The pending steps of an EDU entry.
inline constexpr int32_t SQLUD_STEP_NONE = 0;
inline constexpr int32_t SQLUD_STEP_INITIATED = 1;   // buffer manipulator 0 has its INITIATE
inline constexpr int32_t SQLUD_STEP_DATA = 2;        // buffer manipulator 0 has set up
inline constexpr int32_t SQLUD_STEP_ENDED = 7;       // a media reader sent its end
inline constexpr int32_t SQLUD_STEP_TOLD_END = 8;    // buffer manipulator 0 was told the end
inline constexpr int32_t SQLUD_STEP_ACCEPTED = 9;    // header accepted / a further controller
inline constexpr int32_t SQLUD_STEP_FIRST = 10;      // the first media controller
inline constexpr int32_t SQLUD_STEP_HEADER = 11;     // its first header is being checked
inline constexpr int32_t SQLUD_STEP_SPAWNED = 14;

// What the agent keeps of each entry of its EDU list (parallel to it).
struct SQLUD_EDU_STATE {
    int32_t finished = 0;       // 2: finished or told to finish
    int32_t waiting = 0;        // 1 waits for the agent, 2 runs
    uint32_t lastKind = 0xFFFF; // the last message exchanged with it
    int32_t pendingStep = 0;
    char deviceType = char(0xFF);
    int16_t sequence = 0;
    uint32_t mediaIndex = 0;    // 1-based, media controllers
    int32_t warningClass = 0;
    int32_t lastWarning = 0;
};

// What a buffer manipulator wrote: an object of a pool (kind its class),
// or the containers of a pool written by page (wholePool).
struct SQLUD_WRITTEN {
    uint16_t poolId = 0;
    uint16_t objectId = 0;
    uint8_t kind = 0;
    uint8_t wholePool = 0;
};

// The run's state in the agent block (SQLUD_RESTORE_AGENT::run).
struct SQLUD_RUN {
    SQLUD_EDU_STATE* edus = nullptr;   // eduCount entries
    uint32_t current = 0;              // the entry of the last sender
    int32_t imageSequences = 0;        // from the tail
    int32_t allSequencesDone = 0;
    uint16_t headerSequence = 0;       // the sequence in the agent's header copy
    int32_t compressed = 0;            // the image's compression flag (header byte 145)
    int32_t checkSpace = 0;            // a buffer manipulator reported container trouble
    int32_t spawned = 0;               // EDUs were started
    int32_t interrupt = 0;             // the word the EDUs watch
    int32_t stop = 0;                  // every EDU: stop between messages
    int32_t latchHeld = 0;
    int32_t timeouts = 0;
    uint32_t idleRounds = 100;         // time-outs before the liveness check
    int32_t dataStarted = 0;
    int32_t eduNumber = 0;             // the agent's EDU number in thread names
    // The restore type as the loop changed it (a conversion to 4).
    int32_t convertedToTablespace = 0;
    // Setting 416: a database restore may take a table-space image.
    int32_t allowTablespaceImage = 0;
    // A log header area of the image (type 8) and its length.
    uint8_t* logHeader = nullptr;
    uint32_t logHeaderLength = 0;
    // The linked-file control record and block chain.
    uint8_t* linkRecord = nullptr;
    struct SQLUD_LINK_BLOCK* linkChain = nullptr;
    // The page store the driver opened itself: a database that waits for
    // a restore takes no connection, so its restore writes through a page
    // store of its own, closed at the end.
    struct SQLB_GLOBALS* ownStorage = nullptr;
    // What the buffer manipulators wrote, each once, in the order first
    // written: the end of a database restore syncs it from a few threads at
    // once before the pools' flush (sqludSyncWritten), which still syncs
    // whatever is left.
    std::mutex writtenMutex;
    std::set<uint64_t> writtenKeys;
    std::vector<SQLUD_WRITTEN> written;
};

// Notes what the buffer manipulator's current piece wrote (its object, or
// with wholePool its pool's containers) in the run, once.
void sqludNoteWritten(SQLU_BUFMAN_CB* bm, bool wholePool);
// Syncs everything the run's buffer manipulators wrote: 0 or the first
// engine code. Called once they have all ended.
int sqludSyncWritten(SQLU_BAGT_CB* agent);

// A 4096-byte block of the linked-file control data.
struct SQLUD_LINK_BLOCK {
    SQLUD_LINK_BLOCK* next = nullptr;
    uint8_t bytes[4096] = {};
};

// ---------------------------------------------- the buffer manipulator
void sqludBufManMain(void* start, uint32_t size);
int32_t sqludBufManAttach(SQLU_BUFMAN_CB* bm);
int32_t sqludRestoreNextObject(SQLU_BUFMAN_CB* bm);
int32_t sqludRestoreEnd(SQLU_BUFMAN_CB* bm);
int32_t sqludSetBackupIds(SQLU_BUFMAN_CB* bm);
int32_t sqludSetPoolBackupTimes(SQLU_BUFMAN_CB* bm);
int32_t sqludRestorePathCfg(SQLU_BUFMAN_CB* bm);
// The smaller of the two log positions of the image's log header (6 bytes
// compared bytewise), as the engine's position.
void sqludImageLogPosition(const SQLU_BAGT_CB* agent, uint8_t out[6]);

// The start record of a restore buffer manipulator.
struct SQLUD_BM_START {
    uint32_t type = 29;
    uint32_t stackWord = 51200, secondWord = 978710, kernelValue = 0;
    SQLU_BAGT_CB* agent = nullptr;
    SQLU_EDU_ENTRY* entry = nullptr;
    int32_t number = 0;
};

// ------------------------------------------------------- EDU start-up
int32_t sqludStartEDUs(SQLU_BAGT_CB* agent, uint32_t bufferManipulators);
int32_t sqludCreateEDUList(SQLU_BAGT_CB* agent);
int32_t sqludSpawnEDUs(SQLU_BAGT_CB* agent);
int32_t sqludSendInitiate(SQLU_BAGT_CB* agent);

// --------------------------------------------------------- agent loop
int32_t sqludAgentLoop(SQLU_BAGT_CB* agent, SQLU_BAPP_CB* request, SQLE_UC_INTERFACE* uc);
// Reads one message of at most 1780 bytes into `area`: 0, the queue's
// "nothing" codes, or the recorded sqlcode.
int32_t sqludReceiveMsg(SQLU_BAGT_CB* agent, uint8_t* area, uint32_t size);
int32_t sqludHandleMCMsg(int32_t* action, SQLU_BAGT_CB* agent, const uint8_t* message, uint32_t kind);
int32_t sqludHandleMCWarning(int32_t* action, SQLU_BAGT_CB* agent, const uint8_t* message);
int32_t sqludHandleBMMsg(int32_t* action, SQLU_BAGT_CB* agent, uint32_t entry, const uint8_t* message, uint32_t kind);
int32_t sqludCheckMediaComplete(SQLU_BAGT_CB* agent);
bool sqludAllSequencesDone(SQLU_BAGT_CB* agent);
uint32_t sqludCountActiveMCs(const SQLU_BAGT_CB* agent);
void sqludLogRestoreStart(int32_t type, uint32_t incremental, int32_t continuing, int32_t announce, int32_t pid);
int32_t sqludCompleteImage(SQLU_BAGT_CB* agent);
int32_t sqludFinishRestore(SQLU_BAGT_CB* agent, void* monitor);
// Takes a thread's sqlca from its message into the agent's record: tokens
// within their 70 bytes, and a code outside the SQL codes (or an error
// that says no error) replaced by -2038. Answers the code taken.
int32_t sqludTakeMessageCa(SQLU_BAGT_CB* agent, const sqlca& ca, bool error);
// Sends a control message to the entry's own queue and records it.
int32_t sqludSendTo(SQLU_BAGT_CB* agent, uint32_t entry, uint32_t kind, int32_t value);
// The entries of the list by role.
inline uint32_t sqludFirstBM() { return 3; }
uint32_t sqludFirstMC(const SQLU_BAGT_CB* agent);

// ------------------------------------------------------------ driver
extern "C" uint32_t sqludrsa(int32_t action, char* timestamp, char* agentId, int32_t parallelism, void* passThrough,
                             int32_t* status, int32_t* restoreFlags, SQLU_BAPP_CB* request,
                             sqlu_tablespace_bkrst_list* tablespaces, sqlu_media_list* media, bool translate,
                             sqlca* ca);
int32_t sqludAbortIncremental(SQLU_BAGT_CB* agent);
int32_t sqludDatalinkSqlca(uint32_t function, uint32_t probe1, uint32_t probe2, void* record, void* agent,
                           int32_t sqlcode, int32_t value, int32_t serverId);
