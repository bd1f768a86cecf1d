// The backup area of datautil: the buffer manipulators' set-up (sqlubmcom),
// the transfer buffers and object records (sqlubbuf.h) and the backup
// agent's control block set-up (sqlubaInit).
#pragma once

#include <cstdint>

#include "sqlubbuf.h"
#include "sqlubufman.h"

// The function numbers of this area's diagnostic entries.
inline constexpr uint32_t SQLUB_FN_BUFMAN = 1310;     // sqlubmcom
inline constexpr uint32_t SQLUB_FN_BUFFERS = 1311;    // sqlubbuf, the backup half
inline constexpr uint32_t SQLUB_FN_COMPRESS = 1312;   // sqlubCompressPiece
inline constexpr uint32_t SQLUB_FN_AGENT_INIT = 1313; // sqlubaInit

struct sqle_agent_privatecb;
struct sqlca;

// ------------------------------------------------ the agent's set-up
// Each step takes the control block and answers 0 or the sqlcode recorded
// in its error record (state 2).
inline constexpr int32_t SQLUB_MEDIA_TYPE_BAD = -2032;    // token "media_type"
inline constexpr int32_t SQLUB_TBSP_NOT_FOUND = -2066;    // token: the name, cut at 18
inline constexpr int32_t SQLUB_TBSP_NOT_AVAILABLE = -2048;  // tokens: the pool id, reason 6 (in use) or 2
inline constexpr int32_t SQLUB_SPLIT_MIRROR_SMS = -1042;
inline constexpr int32_t SQLUB_SYSTEM_ERROR = -2038;
inline constexpr int32_t SQLUB_DB_NOT_FOUND = -2418;
inline constexpr int32_t SQLUB_DIRECTORY_FAILED = -2013;   // token: the directory's result
inline constexpr int32_t SQLUB_STATE_FILE_FAILED = -2024;  // token: the code of the ".BRG" read
inline constexpr int32_t SQLUB_RESTORE_INCOMPLETE = -2405;
inline constexpr int32_t SQLUB_SPLIT_NOT_STANDBY = -2406;
inline constexpr int32_t SQLUB_ONLINE_NOT_RECOVERABLE = -2413;
inline constexpr int32_t SQLUB_TBSP_NOT_RECOVERABLE = -2421;
inline constexpr int32_t SQLUB_DB_IN_USE = -1035;
inline constexpr int32_t SQLUB_INCREMENTAL_REFUSED = -2426;  // token 1 the database, 2 a table space
inline constexpr int32_t SQLUB_EDU_START_FAILED = -2043;
inline constexpr uint32_t SQLUB_EDU_START_WAIT_MS = 60000;   // engine time for each EDU to come up
inline constexpr uint32_t SQLUB_AGENT_RUNS_UTILITY = 0x8000;  // the agent's flags: a utility runs on it
inline constexpr uint32_t SQLUB_UPPER_CASE_LEVEL = 0x01010106;  // names upper-cased from this release on
inline constexpr uint32_t SQLUB_MEDIA_SLOTS_SIZE = 1001;
inline constexpr int32_t SQLUB_SETTING_INCREMENTAL_SHARE = 423;  // the registry's share of an incremental's data

// Allocates and pre-fills the block in one allocation (the media table,
// the EDU entries, the slot array when asked for, the vendor options) with
// the request copied and the compression options copied apart: 0 or -2009
// in `ca`.
int32_t sqlubAllocAgentCB(SQLU_BAGT_CB** out, const SQLU_BAPP_CB* request, uint32_t parallelism,
                          sqle_agent_privatecb* agent, bool slots, sqlca* ca);
// Frees the block and what it holds apart.
void sqlubFreeAgentCB(SQLU_BAGT_CB* cb);
int32_t sqlubCheckMediaList(SQLU_BAGT_CB* cb);
// The database checks, the media header template and the time stamp. The
// caller's status word, 15-byte time stamp output and size output (in MB,
// may be null) are kept in the block; the time stamp is written on success.
int32_t sqlubInitAgentCB(SQLU_BAGT_CB* cb, int32_t* status, char* timestamp, uint32_t* sizeMB);
int32_t sqlubPrepareTablespaces(SQLU_BAGT_CB* cb);
// Gives back what the preparation took: the BACKUP_IN_PROGRESS states this
// backup set and its pool locks.
void sqlubReleaseTablespaces(SQLU_BAGT_CB* cb);
int32_t sqlubEstimateSize(SQLU_BAGT_CB* cb);
int32_t sqlubBuildEDUList(SQLU_BAGT_CB* cb);
// The buffer manipulators on subagents of the agent and one media
// controller EDU ("kvtmed") per session, each waited for until it has come
// up. A failure leaves what did start for sqlubAgentCleanup.
int32_t sqlubStartMediaControllers(SQLU_BAGT_CB* cb);
int32_t sqlubSendInitiate(SQLU_BAGT_CB* cb);
// Stops the EDUs the set-up started (terminate on the listen queue and on
// the buffer queue each may wait on), releases the subagents, waits for
// every EDU to end, destroys the queues and closes the agent's table-space
// files. A paused backup (state 4) keeps them. 0 or the recorded sqlcode.
int32_t sqlubAgentCleanup(SQLU_BAGT_CB* cb);

// A backup buffer manipulator's thread on its subagent: its block filled
// from the agent's, its set-up, its message loop and its tear-down.
void sqlubBufManMain(sqle_agent_privatecb* subagent, SQLU_BAGT_CB* cb);
// The thread's exported entry on an agent of the backup's application: the
// backup's block is the one in the application's utility slot.
extern "C" void sqlubbuf(sqle_agent_privatecb* agent);

// The figures of the size estimate, in 64 bits.
struct sqlubEstimateIn {
    uint64_t bufferPages = 0;
    uint64_t entries = 0;         // n: table spaces of the backup
    uint64_t defined = 0;         // T: table spaces of the database
    uint64_t history = 0;         // H
    uint64_t bufferPoolFile = 0;  // B
    uint64_t data = 0;            // D
    uint64_t parallelism = 1;
    uint64_t sessions = 1;
    bool incremental = false;
    int64_t share = 0;            // setting 423 as read: used when 0 < p < 100
};
struct sqlubEstimateOut {
    uint64_t fixed = 0;
    uint64_t dataPart = 0;        // Ds
    uint64_t estimated = 0;
    uint64_t fullEstimated = 0;
    uint64_t firstHint = 0;
    uint64_t otherHint = 0;
};
sqlubEstimateOut sqlubEstimateFigures(const sqlubEstimateIn& in);
// The size output's figure: `bytes` in whole megabytes, rounded up.
uint32_t sqlubSizeInMegabytes(uint64_t bytes);
// Setting 423 read as a whole number; 0 when it is not one.
int64_t sqlubIncrementalShare(const char* text);
