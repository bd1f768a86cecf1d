// The agent control block of one backup ("SQLUBAGT") or restore
// ("SQLURAGT"): the first slice, with the fields that the image routines
// read and write (the media header acceptance check, the buffer
// manipulators' set-up, the image names of the history). The agents'
// set-up fills it and adds the rest of its fields.
#pragma once

#include <cstdint>

#include "imageformat.h"
#include "restoreagent.h"
#include "sqlolatch.h"
#include "sqlubapp.h"
#include "sqlubcomprcb.h"
#include "sqluint.h"

struct sqle_agent_privatecb;
struct SQLU_EDU_ENTRY;
struct sqlumMCParms;
struct SQLU_SEQ_SHARED;
struct sqlubRunState;

// The identity of the image a backup writes or a restore reads, as the
// image names and the history's locations use it.
struct sqluImageIdentity {
    char alias[9] = {};         // the database alias of the image
    int32_t backupType = 0;     // 0 database, 3 table spaces
    char instance[9] = {};
    int16_t node = 0;
    int16_t catalogNode = 0;
    char timestamp[15] = {};    // 14 digits
};

// What a restore asked for, which the acceptance check of each medium's
// header compares with the image.
struct sqluRestoreRequest {
    char sourceAlias[9] = {};     // the alias of the image's database
    char timestamp[15] = {};      // the image time stamp the user gave (a prefix; may be empty)
    char furtherDbName[9] = {};   // the further database name the user gave ("" none)
    int32_t restoreType = 0;      // 0 database, 4 table space, 5 history file
    uint32_t incrementalBits = 0; // the request's incremental bits (0: not incremental)
    int32_t requestFlag = 0;      // the further request flag of the restore
    char targetDbName[9] = {};    // the target database
    uint32_t targetIdentity = 0;  // the target database's identity value
    int16_t catalogNode = 0;      // the target database's catalog node
    int16_t currentNode = 0;      // the node the restore runs on
    uint16_t engineLevel = KVT_IMG_ENGINE_LEVEL;  // the engine's own level word
    int32_t chainContinues = 0;   // 1: the restore continues an incremental chain
    char chainTargetTimestamp[15] = {};  // the chain's target image time stamp
};

// One entry of the agent's media table.
struct sqluMediaTableEntry {
    char deviceType = 0;          // 'D' disk, 'K' diskette, 'T' tape, ...
};

// A table space of a backup. Its first fields are the image's
// LIST.OF.DATA.POOLS entry.
struct SQLU_TBSP_ENTRY {
    char name[20] = {};           // zero-terminated; messages show 18 characters
    uint16_t poolId = 0xFFFF;     // 0xFFFF until matched
    uint32_t poolClass = 0;       // definition flags & 3: 1 file-system, 2 database managed
    uint32_t contentFlags = 0;    // definition flags & 0xF0: 0x50 temporary
    uint32_t lsnHigh = 0;         // the table space's identity log sequence number
    uint16_t lsnLow = 0;
    uint32_t pages = 0;           // the larger of the statistics' two counts
    uint32_t value6 = 0;          // a further value of the definition
    uint32_t backupCounter = 0;   // after this backup
    uint8_t stateSet = 0;         // BACKUP_IN_PROGRESS was set by this backup
    uint32_t usedPages = 0;       // a further statistics count
    uint32_t pageSize = 0;
    uint32_t extentSize = 0;      // a further definition value
    uint64_t sizeBytes = 0;
    uint8_t toBackUp = 0;
    uint8_t locked = 0;           // this backup holds the table space's lock
    uint64_t logPosition = 0;     // of this backup (the buffer manipulator writes it)
};

// The ordered work list: the non-temporary entries, largest first, then a
// null; the buffer manipulators take the next index under the latch.
struct SQLU_WORK_LIST {
    SQLU_TBSP_ENTRY** entries = nullptr;
    uint32_t next = 0;
    SQLO_LATCH latch = {};
};

// The media table's entries: local targets ('L', 'S') and vendor
// libraries ('A', 'O', 'X').
inline constexpr uint32_t SQLU_MEDIA_LOCAL_ENTRY = 220;
inline constexpr uint32_t SQLU_MEDIA_VENDOR_ENTRY = 520;
inline constexpr uint32_t SQLU_MEDIA_NAME_AT = 4;       // the target or library name
inline constexpr uint32_t SQLU_MEDIA_TEXT_AT = 264;     // the vendor's second text
inline constexpr uint32_t SQLU_MEDIA_NAME_SIZE = 256;

struct SQLU_BAGT_CB {
    char eyecatcher[8] = {};      // "SQLUBAGT" or "SQLURAGT"
    char requestAlias[9] = {};    // the alias of the running backup's request
    int32_t requestBackupType = 0;  // the request's backup type
    char vendorLibrary[2][256] = {};  // the request's vendor library entry: its two names
    SQLO_LATCH latch = {};        // the agent's latch
    SQLU_ERR_REC errorRecord = {};  // the agent's error record
    sqle_agent_privatecb* engineAgent = nullptr;  // the engine agent the operation runs on
    void* requestCopy = nullptr;  // the agent's copy of the request's application block
    SQLU_EDU_ENTRY* eduList = nullptr;  // the EDU list: n + m + 3 entries
    int32_t bufManCounter = 0;    // the next buffer manipulator's number (under latch)
    void* tablespaceList = nullptr;  // the backup's table-space list
    uint32_t mediaListWord = 0;   // the first word of the request's media list
    uint32_t furtherWord = 0;     // a further word the buffer manipulators keep
    sqluImageIdentity identity;   // the image's identity
    sqluRestoreRequest restore;   // a restore's request
    // What the acceptance check of the first medium notes.
    int32_t mirrorFlagsSet = 0;   // the header's database flag bits 0x30 were set
    int32_t crossPlatform = 0;    // the image is restored across platforms
    SQLU_MEDIA_HEADER mediaHeader = {};  // the accepted header (backup: the template)

    // The backup agent's own groups, filled by its set-up (sqlubaInit).
    // The EDU list header.
    uint32_t eduCount = 0;
    uint32_t mcInitiated = 0;
    uint32_t mcContinued = 0;
    uint32_t bmToldToRead = 0;
    uint32_t mcEnded = 0;
    uint32_t bufManCount = 0;
    SQLU_EDU_ENTRY* currentEdu = nullptr;  // the entry whose message is handled
    // Table spaces.
    uint32_t tbspCount = 0;
    SQLU_TBSP_ENTRY* tbsp = nullptr;
    SQLU_WORK_LIST workList;
    // The history sessions, the backup's memory, the engine's blocks.
    void* seqInfo = nullptr;
    void* appBlock = nullptr;
    void* dbcb = nullptr;
    // Totals of the media controllers.
    uint64_t bytesWritten = 0;
    uint64_t buffersWritten = 0;
    sqlumMCParms* mcParms = nullptr;
    SQLU_SEQ_SHARED* mediaSeq = nullptr;  // the media controllers' shared sequence counter
    // Vendor options copy, parameters set, interrupt word, the restore's slots.
    uint32_t vendorOptionsLength = 0;
    uint8_t* vendorOptions = nullptr;
    int32_t parmsSet = 0;
    const int32_t* interrupt = nullptr;
    char* mediaSlots = nullptr;   // 1001 entries when asked for
    void* subagents = nullptr;    // the buffer manipulators' subagents (SQLE_SCOORD_CB)
    // The copy of the request (requestCopy points at it).
    SQLU_BAPP_CB request;
    int32_t state = 0;            // 0 running, 1 completed, 2 failed, 4 paused
    char backupTimestamp[15] = {};
    int32_t firstAction = 0;
    // The order in which a table's objects are read.
    uint8_t objectOrder[6] = {0, 1, 2, 16, 4, 6};
    // Size hints of the vendor sessions, the PARMSOK count, the log header.
    uint64_t firstSessionHint = 0;
    uint64_t otherSessionHint = 0;
    uint32_t parmsOkCount = 0;
    void* logHeader = nullptr;
    // Size figures.
    uint64_t dataTotal = 0;
    uint64_t estimatedSize = 0;
    uint64_t fullEstimatedSize = 0;
    // Paths, the time stamp's sequence, identities and flags.
    char logPath[256] = {};
    char dbPath[256] = {};
    int32_t timestampSequence = 0;
    int32_t callerAction = 0;
    uint32_t tbspDefined = 0;
    uint32_t releaseLevel = 0;        // the database manager's release level (configuration token 101)
    uint32_t backupId = 0;
    uint32_t jobHandle = 0;
    uint8_t* scratchPage = nullptr;   // 4096-aligned, inside the block's allocation
    int32_t noValue = -1;
    uint8_t trackModifications = 0;
    uint8_t mcStarted = 0;            // an image may exist
    uint8_t latchHeld = 0;
    uint8_t queuesMade = 0;           // the EDU list's queue set exists
    // The end point of the backup (sqlubSetEndOfBackupPoint): the end
    // record's position and log file (online) or the time value (offline).
    uint64_t endPoint = 0;
    uint32_t endLogFile = 0;
    // What the initialisation (sqlubInitAgentCB) found and where the caller
    // wants its answers.
    int32_t* statusOut = nullptr;
    char* timestampOut = nullptr;     // 15 bytes
    uint32_t* sizeOut = nullptr;      // the estimate in MB; may be null
    char dbName[9] = {};
    uint16_t dbStatusFlags = 0;       // configuration token 104: 4 backup pending, 8 split mirror
    int32_t dbLogValue = 0;           // configuration token 1002
    uint8_t splitMirror = 0;          // a split-mirror standby: backs up with header flag 0x10
    uint32_t recordUnit = 0;          // 512 once initialised
    uint32_t bufferUnit = 0;          // 1 once initialised
    // The media table.
    char mediaType = 0;
    uint32_t sessions = 0;
    uint32_t mediaEntrySize = 0;
    uint8_t* mediaTable = nullptr;
    // The compression library of the operation.
    SQLU_COMPR_AGENT compression;
    // A restore's own fields.
    SQLUD_RESTORE_AGENT rst;
    // The backup run's state between the calls of its conversation.
    sqlubRunState* run = nullptr;
};
