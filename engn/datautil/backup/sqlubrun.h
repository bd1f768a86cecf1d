// The backup agent's run (sqlubcka): its conversation of caller actions,
// its message loop over the buffer manipulators and media controllers, its
// end (clean-up, the removal of a partial image, the table spaces' finish,
// the history entries) and what lives between its calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sqlubackup.h"
#include "sqlumciblkh.h"

struct sqlca;
struct sqlu_media_list;
struct sqlu_tablespace_bkrst_list;

inline constexpr uint32_t SQLUB_FN_AGENT_RUN = 1314;   // sqlubcka
inline constexpr uint32_t SQLUB_FN_AGENT_LOOP = 1315;  // the message loop
inline constexpr uint32_t SQLUB_FN_AGENT_END = 1316;   // sqlubaTerm
inline constexpr uint32_t SQLUB_FN_HISTORY = 1317;     // the history entries

// Caller actions.
enum : int32_t {
    SQLUB_ACTION_START = 0,
    SQLUB_ACTION_CONTINUE = 1,
    SQLUB_ACTION_TERMINATE = 2,
    SQLUB_ACTION_NO_INTERRUPT = 3,
    SQLUB_ACTION_DEVICE_TERMINATE = 9,
    SQLUB_ACTION_PARM_PAUSE = 10,
    SQLUB_ACTION_PARM_CHECK = 11,
    SQLUB_ACTION_ABORT = 0x9999
};
// Agent states (and status outputs).
enum : int32_t { SQLUB_RUNNING = 0, SQLUB_COMPLETED = 1, SQLUB_FAILED = 2, SQLUB_PAUSED = 4 };
// Reply flags.
inline constexpr uint32_t SQLUB_REPLY_CONDITION = 0x40;
inline constexpr uint32_t SQLUB_REPLY_ENDED = 0x20000;

// Codes of the run.
inline constexpr int32_t SQLUB_LATCH_BUSY = -1552;
inline constexpr int32_t SQLUB_NO_DATABASE = -1024;
inline constexpr int32_t SQLUB_NOT_IN_PROGRESS = -2008;
inline constexpr int32_t SQLUB_TERMINATED = -2001;
inline constexpr int32_t SQLUB_FORCED = -1224;
inline constexpr int32_t SQLUB_BAD_PARAMETER = -2032;
inline constexpr int32_t SQLUB_NO_MEMORY_RUN = -2009;
inline constexpr int32_t SQLUB_DEVICE_KEPT = 2065;
inline constexpr int32_t SQLUB_TAPE_MOUNT = 2031;
inline constexpr int32_t SQLUB_DEVICE_FULL = 2059;
inline constexpr int32_t SQLUB_SESSION1_LOST = -2420;
inline constexpr int32_t SQLUB_LAST_DEVICE_FULL = -2419;
inline constexpr int32_t SQLUB_MSG_FAILED = -2027;
inline constexpr int32_t SQLUB_HISTORY_WARNING = 2172;
inline constexpr int32_t SQLUB_SYSTEM_TOKEN = -1042;

// The phases of the first buffer manipulator (and of a media controller).
enum : int32_t {
    SQLUB_PHASE_INITIAL = 0,
    SQLUB_PHASE_INIT_DONE = 2,
    SQLUB_PHASE_END_DATA = 3,
    SQLUB_PHASE_MC_END_WAIT = 6,
    SQLUB_PHASE_MC_WARNED = 9,
    SQLUB_PHASE_MC_CONTINUED = 12,
    SQLUB_PHASE_OWN_DONE = 15,
    SQLUB_PHASE_END_WRITTEN = 16
};

// One session of the history: the media index (from 1) and the image
// sequence number its controller wrote.
struct SQLU_SEQ_INFO {
    SQLU_SEQ_INFO* previous = nullptr;
    SQLU_SEQ_INFO* next = nullptr;
    SQLU_SEQ_INFO* last = nullptr;   // in the first node only
    int32_t mediaIndex = 0;
    int32_t sequence = 0;
    int32_t count = 0;               // in the first node only
};

// What the loop keeps of an EDU entry.
struct sqlubEduRun {
    uint8_t waiting = 0;     // it expects an answer of the agent
    uint32_t lastKind = 0;
    int32_t phase = 0;
    char deviceType = 0;
    int32_t warningClass = 0;
    uint8_t endSent = 0;     // a media controller was sent its end
    uint8_t running = 0;     // a media controller that has not ended
    uint8_t continued = 0;   // a media controller told to continue
    uint8_t terminated = 0;  // a buffer manipulator told to terminate
    char deviceName[256] = {};
};

// The run's state between the calls of the conversation.
struct sqlubRunState {
    std::vector<sqlubEduRun> edus;          // by EDU list index
    std::vector<SQLU_XFER_BUFFER> buffers;
    std::vector<void*> memory;              // each buffer's allocation
    uint32_t mcRunning = 0;
    uint32_t bmReading = 0;
    uint32_t endsSent = 0;
    uint32_t parmsOk = 0;
    uint8_t dataPhase = 0;
    uint8_t endDataRequested = 0;
    uint8_t initiated = 0;                  // the media controllers heard INITIATE
    int32_t interrupt = 0;                  // the buffer manipulators watch it
    int32_t pausedBy = -1;                  // the EDU entry whose message paused the backup
    SQLU_SEQ_INFO* sessions = nullptr;
    char firstLog[16] = {};
    std::string jobDescription;
    uint64_t actualBytes = 0;
};

// The agent (exported): the eleven arguments of the entry points.
extern "C" uint32_t sqlubcka(int32_t action, char* timestamp, char* agentId, int32_t parallelism, uint32_t* sizeMB,
                             int32_t* status, SQLU_BAPP_CB* request, sqlu_tablespace_bkrst_list* tablespaces,
                             sqlu_media_list* media, int32_t translate, sqlca* ca);
// The entry points: a request block, a requester's descriptor areas.
struct sqle_kvtra;
struct sqlda;
extern "C" uint32_t sqlubcka_route_in(sqle_kvtra* request);
extern "C" int32_t sqlubcka_route_in_DA(sqlda* in, sqlda* out, sqlca* ca);
// The forwarder: the same with the flag made 0 or 1 (nothing calls it).
uint32_t sqlubckaForward(int32_t action, char* timestamp, char* agentId, int32_t parallelism,
                                    uint32_t* sizeMB, int32_t* status, SQLU_BAPP_CB* request,
                                    sqlu_tablespace_bkrst_list* tablespaces, sqlu_media_list* media,
                                    int32_t translate, sqlca* ca);

// The message loop and its parts.
void sqlubAgentLoop(SQLU_BAGT_CB* cb, int32_t* action);
int32_t sqlubCheckInterrupt(SQLU_BAGT_CB* cb);
bool sqlubEDUDied(SQLU_BAGT_CB* cb);
int32_t sqlubAdvance(SQLU_BAGT_CB* cb, int32_t* action);
int32_t sqlubStartUserData(SQLU_BAGT_CB* cb, int32_t* action);
uint32_t sqlubBuffersInUse(SQLU_BAGT_CB* cb, uint32_t* waiting);
// Sends a control message of `kind` to an EDU entry's listen queue (or to
// the named queue): 0 or the queue's code.
int sqlubSendTo(SQLU_BAGT_CB* cb, uint32_t entry, uint32_t kind);
int sqlubSendToQueue(const char* queue, uint32_t kind);
// Takes over a condition reported by a thread (the first error wins, an
// error replaces a warning).
void sqlubTakeOver(SQLU_BAGT_CB* cb, const sqlca& ca);

// The end of a backup.
void sqlubResetPoolStates(SQLU_BAGT_CB* cb);
int32_t sqlubDeletePartialImage(SQLU_BAGT_CB* cb);
int32_t sqlubFinishTablespace(SQLU_BAGT_CB* cb, SQLU_TBSP_ENTRY* entry);
int32_t sqlubCompletion(SQLU_BAGT_CB* cb);
// The unit of work's end of the clean-up: commit, or roll back after an error.
int32_t sqlubEndUnit(SQLU_BAGT_CB* cb);

// History entries.
extern "C" int sqluLinkNextHistFileEntry(SQLU_SEQ_INFO** list, void* pool, int32_t sequence, int32_t mediaIndex);
extern "C" int sqluFreeHistFileList(SQLU_SEQ_INFO** list, void* pool);
// The entry text and the operation type of a backup (restore 0) or a
// restore (1) of `alias`.
void sqluBuildHistoryComment(int32_t restore, const char* alias, int32_t online, uint32_t mode, int32_t withRf,
                             std::string& comment, char& operationType);
int32_t sqluRecordBackupHistory(SQLU_BAGT_CB* cb);
// The restore's writers: the image's backup entries (completed or
// inserted again) and the restore entries, one per session.
struct SQLUH_HANDLE;
struct SQLUH_ENTRY;
int sqluFindBackupEntry(SQLUH_HANDLE* h, const char* stamp, uint32_t session, SQLUH_ENTRY* entry);
int32_t sqluInsertImageBackupEntries(SQLU_BAGT_CB* cb, SQLUH_HANDLE* h, uint32_t from);
int32_t sqluRecordImageBackupEntries(SQLU_BAGT_CB* cb);
extern "C" int sqludupHistoryFile(SQLU_BAGT_CB* cb);
