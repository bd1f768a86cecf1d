// The restore's half of the agent control block: the target database, the
// request values a restore keeps for its whole run, the state files
// (".BRG", ".BRI") with their in-memory copies, the restore's table-space
// list and the token maps of its table spaces. SQLU_BAGT_CB holds one.
#pragma once

#include <cstdint>

#include "commonroutines.h"
#include "imageformat.h"
#include "sqlca.h"
#include "sqlofile.h"
#include "sqlolatch.h"
#include "sqlowaitpost.h"

struct SQLB_GLOBALS;

inline constexpr uint32_t SQLUD_PATH_SIZE = 256;
inline constexpr uint32_t SQLUD_BRI_TIMESTAMP = 14;

// One 52-byte entry of the ".BRI" file in memory; `link` is the entry's
// table space in the restore's list (0 in the file).
struct SQLUD_BRI_ENTRY {
    uint16_t poolId = 0;
    uint32_t lsnLow = 0;      // the list's identity LSN, 32-bit part
    uint16_t lsnHigh = 0;     // its 16-bit part
    uint32_t fullBackupId = 0;
    uint32_t lastBackupId = 0;
    SQLU_POOL_LIST_ENTRY* link = nullptr;
    uint32_t backupTime = 0;  // of the image last restored for the table space
    uint32_t option = 0;      // that image's option value
    uint8_t firstImage = 0;   // 1: the first image held the table space's data
    uint32_t imageLsnLow = 0; // the LSN taken from the image last restored
    uint16_t imageLsnHigh = 0;
    uint32_t agentValues[3] = {};
};

// The ".BRI" header in memory.
struct SQLUD_BRI_HEADER {
    uint32_t restoreTime = 0;
    char timestamp[SQLUD_BRI_TIMESTAMP] = {};  // 14 digits, no NUL
    uint32_t options = 0;
    uint32_t restoreType = 0;
    uint32_t incremental = 0;
    uint32_t furtherWord = 0;
    sqlca lastCa = {};
    uint32_t count = 0;
};

// A restored table space's details: its token map (which kinds of which
// object ids the image brought back) under the details' latch.
struct SQLUD_TABLESPACE_DETAILS {
    SQLO_LATCH latch = {};
    uint16_t poolId = 0;
    uint32_t poolType = 0;        // SQLB_POOL_SMS, SQLB_POOL_DMS
    uint8_t leaveAlone = 0;       // flagged: neither truncated nor kept
    uint8_t* tokenMap = nullptr;  // one byte of kind bits per object id
    uint32_t mapLength = 0;
    uint32_t highestObjectId = 0; // the shared counter of restored ids
    uint32_t previousHighest = 0; // the counter when the map was made
    uint32_t objectsRestored = 0; // restored-object counters: complete when both agree
    uint32_t objectsExpected = 0;
};

// The database path, the caller action, the backup identifier, the
// buffer manipulators' count and the state word (2: failed) are the
// agent block's own (dbPath, callerAction, backupId, bufManCount, state).
struct SQLUD_RESTORE_AGENT {
    // The target database.
    char dbName[9] = {};
    SQLB_GLOBALS* storage = nullptr;    // its page store
    // Values of the request kept for the run.
    uint32_t restoreFlags = 0;          // the caller's restore flags word
    uint32_t restoreTime = 0;           // seconds, at the start (a chain keeps the first)
    uint32_t optionsWord = 0;
    uint32_t furtherWord = 0;
    // The state files.
    char brgPath[SQLUD_PATH_SIZE] = {};
    char briPath[SQLUD_PATH_SIZE] = {};
    SQLO_FHANDLE briHandle = -1;
    SQLUD_BRI_HEADER briHeader;
    SQLUD_BRI_ENTRY* briEntries = nullptr;
    uint32_t briCount = 0;
    int32_t creating = 0;  // this image starts an incremental chain
    int32_t found = 0;     // a ".BRI" existed at the start: the chain continues
    int32_t complete = 0;  // this image completes the chain
    // What the initialisation found.
    char requestEyecatcher[8] = {};    // "SQLURACB"
    char errorEyecatcher[8] = {};      // "SQLURAAC"
    char instance[9] = {};
    char dbComment[31] = {};
    uint16_t dbCommentCodepage = 0;
    char localName[9] = {};            // the database's subdirectory name
    char localDirPath[SQLUD_PATH_SIZE] = {};  // the path of its local database directory
    char localComment[31] = {};
    uint16_t localCommentCodepage = 0;
    uint32_t dbCodepage = 0;
    uint32_t engineCodepage = 0;
    uint32_t bufferPages = 0;          // the buffer size in 4 KB pages
    uint32_t transferSize = 0;         // bufferPages × 4096
    SQLU_MEDIA_HEADER expectedHeader = {};  // every medium is compared with it
    // The restore's table-space list.
    SQLU_POOL_LIST_ENTRY* pools = nullptr;
    uint32_t poolCount = 0;
    int32_t listGiven = 0;
    int32_t catalogInvolved = 0;
    // The table-space list as the image's sections left it.
    SQLU_POOL_LIST_ENTRY* savedPools = nullptr;
    uint32_t savedCount = 0;
    uint32_t savedWord = 0;
    int32_t notAllRestored = 0;       // a named table space is not in the image
    uint8_t startMarker[12] = {};     // the image's start marker object
    int32_t historyTaken = 0;         // the history file was taken from the image
    int32_t online = 0;               // an online restore
    int32_t rollForward = 1;          // 0: the caller asked to restore without rolling forward
    int32_t containersProblem = 0;    // containers of a restored definition were not available
    char containersText[80] = {};
    // The online-restore signal pair: the first buffer manipulator posts
    // the first and waits on the second, which the agent answers 0 or 1.
    SQLO_WAITPOST_AREA onlineSignal[2] = {};
    int32_t onlineSignalsReady = 0;
    int32_t onlinePosted = 0;
    // The data restore's transfer buffers and the threads it talks to.
    uint32_t bufferCount = 0;          // the request's buffer count
    uint32_t imageBufferSize = 0;      // the image's buffer size (its first media header)
    struct SQLU_XFER_BUFFER* buffers = nullptr;  // the descriptors
    uint8_t** bufferAreas = nullptr;   // each buffer's allocation (size + 4103 bytes)
    int32_t acceptedMedia = 0;         // the media controller whose header was accepted
    int32_t dbStateSet = 0;            // the database was marked as being restored (state 4)
    // The contents lock of a table space (the engine's SQL interface): 0 or
    // an sqlcode; none: the pool lock alone.
    int32_t (*lockContents)(void* context, const char* name, uint16_t poolId) = nullptr;
    void* lockContentsContext = nullptr;
    // The end of a database restore.
    uint32_t cfg809Value = 0;          // written to parameter 809 when that is 0
    uint8_t* restoredConfig = nullptr; // the image's configuration block
    uint32_t restoredConfigSize = 0;
    const void* logFileHeader = nullptr;     // the image's log control
    const void* mirrorLogHeader = nullptr;
    uint32_t logHeaderFlags = 0;       // the flag word of the image's log control
    uint8_t logFileHeaderFields[12288] = {};  // the installed copy
    char logTarget[SQLUD_PATH_SIZE] = {};
    uint32_t eduWaitSlices = 100000;   // slices of 1000 ms of engine time
    // The image's log control (object type 8) that sqludsfp installs.
    uint8_t imageLogHeader[12288] = {};
    // The run: what the agent keeps of its threads between calls.
    struct SQLUD_RUN* run = nullptr;
    // The token maps.
    int32_t keepTokenMaps = 0;
    SQLUD_TABLESPACE_DETAILS* details = nullptr;
    uint32_t detailCount = 0;
};
