// The load-copy restore's run between the calls of sqludcpy: its restore
// agent block, its threads (one restore buffer manipulator, one media
// reader per session) with what the agent knows of each, the sequence
// table, the transfer buffers, and the result its steps leave for the
// report. It lives in the rollforward's SQLP_LRSCB (copyRun).
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "restorerun.h"
#include "sqlca.h"
#include "sqludcpy.h"
#include "sqlumciblkh.h"
#include "utilqueues.h"

struct SQLP_LRSCB;
struct SQLD_RECOV_INFO;
struct SQLU_BAGT_CB;
struct sqle_agent_privatecb;

// Agent states of the load copy's restore.
enum : uint32_t {
    SQLUD_CPY_START = 0, SQLUD_CPY_SET_UP = 1, SQLUD_CPY_FIRST_READER = 2, SQLUD_CPY_EDUS_STARTED = 3,
    SQLUD_CPY_RESTORING = 4, SQLUD_CPY_RESTORED = 5, SQLUD_CPY_CLEANED_UP = 6, SQLUD_CPY_EDUS_ENDED = 7,
};
// Recovery status.
enum : uint32_t { SQLUD_CPY_STATUS_RESTORED = 4, SQLUD_CPY_STATUS_FAILED = 16, SQLUD_CPY_STATUS_TERMINATED = 64 };
// Caller actions.
enum : uint16_t {
    SQLUD_CPY_ACTION_START = 31, SQLUD_CPY_ACTION_CONTINUE = 11, SQLUD_CPY_ACTION_TERMINATE = 12,
    SQLUD_CPY_ACTION_DEVICE_DONE = 13,
};
// States of a child as the agent sees it.
enum : int32_t {
    SQLUD_CHILD_SPAWNED = 0, SQLUD_CHILD_ACTIVE = 1, SQLUD_CHILD_ENDED = 2, SQLUD_CHILD_DEVICE_DONE = 4,
    SQLUD_CHILD_TERMINATED = 7, SQLUD_CHILD_WAITING = 8, SQLUD_CHILD_TOLD_END = 9,
};
enum : int32_t { SQLUD_CHILD_BUFMAN = 3, SQLUD_CHILD_READER = 4 };

// Results of the steps (the report maps them; the location file's codes
// of sqludCpyFileResult are results too).
enum : int32_t {
    SQLUD_CPY_RC_BM_WARNING = 2, SQLUD_CPY_RC_CLASS3 = 3, SQLUD_CPY_RC_RECOVERABLE = 4, SQLUD_CPY_RC_WARNING = 5,
    SQLUD_CPY_RC_NO_BLOCK = -4, SQLUD_CPY_RC_BAD_ACTION_STATE = -9, SQLUD_CPY_RC_BAD_ACTION = -12,
    SQLUD_CPY_RC_READ = -14, SQLUD_CPY_RC_SENDER = -21, SQLUD_CPY_RC_MEDIA_TYPE = -24, SQLUD_CPY_RC_BM_ERROR = -30,
    SQLUD_CPY_RC_CHILD_ERROR = -31, SQLUD_CPY_RC_TERMINATED = -32, SQLUD_CPY_RC_POOL_LSN = -33,
    SQLUD_CPY_RC_QUEUES = -34, SQLUD_CPY_RC_SPAWN = -2043, SQLUD_CPY_RC_QUEUE = -2044,
    SQLUD_CPY_RC_FAILED = -3785,
};

inline constexpr uint32_t SQLUD_CPY_SAVE_SLOTS = 20;
inline constexpr uint32_t SQLUD_CPY_SEQ_GROWTH = 1024;
inline constexpr uint32_t SQLUD_CPY_BUFFER_HEAD = 104;

// One received message in a child's save area.
struct SQLUD_CPY_SAVE_SLOT {
    uint32_t kind = 0;
    int32_t values[3] = {};
    uint32_t agentState = 0;
    uint32_t time = 0;
};
struct SQLUD_CPY_SAVE_AREA {
    uint32_t next = 0;
    uint32_t eduId = 0;
    int32_t kind = 0;
    int32_t session = 0;
    SQLUD_CPY_SAVE_SLOT slots[SQLUD_CPY_SAVE_SLOTS];
};

// What the agent knows of one entry of the EDU list (3: the buffer
// manipulator, 4 on: the readers).
struct SQLUD_CPY_CHILD {
    uint32_t eduId = 0;
    int32_t kind = 0;
    int32_t state = SQLUD_CHILD_SPAWNED;
    uint32_t lastKind = 0xFFFF;
    char mediaType = 0;
    char deviceType = 0;
    int32_t session = 0;
    uint32_t mediaEntry = 0;  // the media entry it reads
};

struct SQLUD_CPY_RUN {
    ~SQLUD_CPY_RUN();
    // The restore agent block (SQLP_LRSCB::restoreAgent), freed with the
    // run when the rollforward's control ends before the clean-up did.
    SQLU_BAGT_CB* agentBlock = nullptr;
    SQLUD_CPY_CHOICE choice;
    uint32_t currentEntry = 0;         // the entry the next reader takes
    std::vector<uint8_t> sequences;    // byte n: sequence n seen
    uint32_t seqLength = 0;            // the number of sequences (0 until the tail)
    int32_t allSeen = 0;
    // The threads.
    uint32_t eduCount = 0;
    std::unique_ptr<SQLU_EDU_ENTRY[]> edus;
    std::vector<SQLUD_CPY_CHILD> children;
    std::vector<SQLUD_CPY_SAVE_AREA> saves;  // BM first, then the readers by session
    int32_t queuesMade = 0;
    int32_t spawned = 0;
    uint32_t lastChild = 0;            // the entry of the last sender
    int32_t lastTimedOut = 0;
    SQLUD_BM_START bmStart;
    std::vector<sqlumMCStart> readerStarts;
    sqlumMCParms parms;
    SQLU_SEQ_SHARED seq;
    char dbPathCopy[285] = {};
    // The transfer buffers.
    std::vector<SQLU_XFER_BUFFER> buffers;
    std::vector<std::unique_ptr<uint8_t[]>> bufferAreas;
    // The tables of the block.
    char mediaTable[1001] = {};
    // What the last failing step left for the report.
    int32_t errorCode = 0;       // an error-information code (a child's code, a warning class)
    int32_t errorClass = 0;
    sqlca childCa{};             // the sqlca of a child's error or warning message
    int32_t warningClass = 0;    // 96-99 of the last warning
    int32_t spawnCode = 0;
    int32_t diagnosed = 0;       // the first negative result's record was written
};

// ------------------------------------------------------------- the steps
// Each answers 0 or a result of the table above.
int32_t sqludCpyBuildAgent(SQLP_LRSCB* s, sqle_agent_privatecb* agent);
int32_t sqludCpySetUp(SQLP_LRSCB* s, sqle_agent_privatecb* agent);
int32_t sqludCpyAwaitBufferSize(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery);
int32_t sqludCpyStartOthers(SQLP_LRSCB* s);
int32_t sqludCpyRestore(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery);
// Ends the threads with END_OF_COPY (success) or TERMINATE, destroys the
// queues and frees the buffers; state 7. 0 or -34.
int32_t sqludCpyEndEDUs(SQLP_LRSCB* s, sqle_agent_privatecb* agent, bool success);
// Frees the tables and the restore agent block; state 6.
void sqludCpyCleanUp(SQLP_LRSCB* s);
// Flushes and purges the loaded objects after a successful run: 0 or -3785.
int32_t sqludCpyFlushObjects(SQLP_LRSCB* s, sqle_agent_privatecb* agent);
// Reads and handles one message: 0, or a result.
int32_t sqludCpyReadOne(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery);
// Handles one message read into an area of SQLUD_CPY_MESSAGE_AREA bytes
// (the rest of the area zero): its sender found, kept in its save area,
// handled by the sender's kind. 0, or a result.
inline constexpr uint32_t SQLUD_CPY_MESSAGE_AREA = 1800;
int32_t sqludCpyHandleMessage(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery,
                              const uint8_t* area);
// Sends the reader of entry `entry` its INITIATE (or NEW_DEVICE) for the
// current media entry.
int32_t sqludCpyStartReader(SQLP_LRSCB* s, uint32_t entry, uint32_t kind);
// Sends a 16-byte control message to a child's queue.
int32_t sqludCpySendControl(SQLP_LRSCB* s, uint32_t entry, uint32_t kind, uint32_t priority);
// The all-seen flag from the sequence table.
void sqludCpyUpdateAllSeen(SQLUD_CPY_RUN* run);
// The run of the block (made on first use), or null when it cannot be had.
SQLUD_CPY_RUN* sqludCpyRunOf(SQLP_LRSCB* s);
SQLU_BAGT_CB* sqludCpyAgentOf(SQLP_LRSCB* s);

// Maps a step's result to the sqlca (3799 or -3785, reason, information,
// the five tokens) and, by its class, ends the threads: a recoverable one
// leaves state 1 for the next call. Answers 0, 3799 or -3785.
int32_t sqludCpyReport(SQLP_LRSCB* s, sqle_agent_privatecb* agent, int32_t result, sqlca* ca);
// The report's mapping alone: sqlcode, reason, information text, class.
struct SQLUD_CPY_MAPPED {
    int32_t sqlcode = 0, reason = 0, errorClass = 0;
    char info[72] = {};
};
SQLUD_CPY_MAPPED sqludCpyMapResult(const SQLUD_CPY_RUN* run, uint32_t agentState, int32_t result, int32_t systemError);
