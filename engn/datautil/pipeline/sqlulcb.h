// The load's shared control blocks: the common area sqlucacb, the agent
// block sqlulacb, the EDU table squeduinfo with its queue records and EDU
// entries, and each EDU's essentials block. Every thread of one load works
// on one set of these blocks; pointers are the process's own, as the blocks
// never leave it. Fields carry the names the rest of the load uses; the
// agent's set-up fills the fields of the request (SQLU_LOAD_OPTIONS) from
// the load request.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqloedu.h"
#include "sqlolatch.h"
#include "sqlomem.h"
#include "sqloque.h"
#include "sqlosync.h"
#include "sqlowaitpost.h"
#include "sqlofile.h"
#include "sqlusort.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;
struct sqle_dbcb;
struct SQLD_TCB;
struct SQLU_TBUF;
struct SQLR_TSTAT;
struct SQLB_OBJECT_DESC;
struct sqluCodePageBlock;
struct sqluFileTModOptions;
struct sqluColumnFlags;
#ifdef __cplusplus
class sqlulCtrlFileMgr;
#else
typedef struct sqlulCtrlFileMgr sqlulCtrlFileMgr;
#endif

// ------------------------------------------------------------ numbers

// EDU types (the first word of an EDU's queue record) and plain queue classes.
#define SQLU_EDU_AGENT 0
#define SQLU_QCLASS_RETURN 1        // a queue buffers come back on
#define SQLU_QCLASS_INPUT 2         // a queue buffers go forward on
#define SQLU_EDU_AGENT_SENDER 2     // the sender kind of every message
#define SQLU_EDU_BM 3
#define SQLU_EDU_MR 4
#define SQLU_EDU_MW 5
#define SQLU_EDU_FORMATTER 7
#define SQLU_EDU_TSCAN 8
#define SQLU_EDU_LFSCAN 9
#define SQLU_EDU_LBSCAN 10
#define SQLU_EDU_RIDDER 12

// Queue record states: 0 and 1 count as usable for sending.
#define SQLU_QSTATE_CREATED 0
#define SQLU_QSTATE_USABLE 1
#define SQLU_QSTATE_ENDED 2
#define SQLU_QSTATE_FAILED 3
#define SQLU_QSTATE_NOT_CREATED 5

// The agent's and the EDUs' entry status: 2 until the EDU runs; the agent's 1.
#define SQLU_EDU_STATUS_AGENT 1
#define SQLU_EDU_STATUS_STARTING 2

// The six synchronisation sets of the agent block, by index, with the kind
// each is initialised with (SQLO_SYNC_SLEEP 0, SQLO_SYNC_SPIN 1).
#define SQLU_SYNC_FRM_START 0       // frmStartSync: formatters and the RIDder at their start
#define SQLU_SYNC_FRM_HANDOVER 1    // frmHandOverSync: formatters after their last hand-over
#define SQLU_SYNC_CP 2              // cpSyncSet: consistency points of the buffer manipulators
#define SQLU_SYNC_BM_BALANCE 3      // bmBalanceSyncSet: balancing of the buffer manipulators
#define SQLU_SYNC_FRM_END 4         // frmEndSync: formatters' end barrier
#define SQLU_SYNC_RIDDER_FLUSH 5    // ridderFlushSync: the RIDder's flush barrier
#define SQLU_SYNC_COUNT 6
// Members of each set (N formatters, B buffer manipulators, R = 1 with a
// RIDder, else 0): start N + R; hand-over N; consistency point B + 1 (the
// thread that places rows: the RIDder, or the one formatter); balance B;
// end N + R; RIDder flush 2 (the RIDder and the thread it flushes for).
#define SQLU_SYNC_KIND_FRM_START 0
#define SQLU_SYNC_KIND_FRM_HANDOVER 0
#define SQLU_SYNC_KIND_CP 1
#define SQLU_SYNC_KIND_BM_BALANCE 0
#define SQLU_SYNC_KIND_FRM_END 0
#define SQLU_SYNC_KIND_RIDDER_FLUSH 1

// The sizes of the blocks that travel in messages and parameter blocks.
#define SQLU_MEDIA_AREA_SIZE 512
#define SQLU_CALLER_BLOCK_SIZE 512
#define SQLU_STATUS_SIZE 1001
#define SQLU_QNAME_ENTRY 17         // one queue name of a name table
#define SQLU_APPL_ID_SIZE 70
#define SQLU_DB_PATH_COPY_SIZE 285  // the heap copy of the database path in an initiate

// ------------------------------------------------------ queues and EDUs

// One queue: the EDU type or class, its state, the engine's descriptor and
// the name the engine wrote at creation.
typedef struct SQLU_QUEUE_REC {
    int32_t type;
    int32_t state;
    SQLO_QUE_DESC desc;
    char name[SQLO_QUEUE_NAME_SIZE];
} SQLU_QUEUE_REC;

// One EDU: its id (0 when none), status, queue record, whether the record
// is its own queue (1) or a copy of a shared one (0), its device or target
// index, its last code and its last-message byte (255 at start).
typedef struct SQLU_LOAD_EDU_ENTRY {
    uint32_t eduId;
    int32_t status;
    SQLU_QUEUE_REC* queue;
    int32_t ownsQueue;
    int32_t deviceIndex;
    int32_t lastCode;
    uint8_t lastMsg;
    uint8_t mediaType;
    int32_t lastWarning;
    uint32_t endedId;   // the id of an EDU marked ended (id 0) whose thread is still to be joined
} SQLU_LOAD_EDU_ENTRY;

// The EDU table.
typedef struct squeduinfo {
    int32_t numFormatters;
    int32_t numBMs;
    int32_t numMediaWriters;
    int32_t numEDUsSpawned;
    int32_t numMR;
    int32_t numRidder;
    int32_t activeFormatters;
    int32_t activeBMs;
    int32_t activeMediaWriters;
    int32_t tscActive;
    int32_t lfsActive;
    int32_t lbsActive;
    SQLU_QUEUE_REC* mrQ;
    SQLU_QUEUE_REC* frmInQ;   // numFormatters records
    SQLU_QUEUE_REC* frmRetQ;  // numFormatters records
    SQLU_QUEUE_REC* ridQ;
    SQLU_QUEUE_REC* freeQ;
    SQLU_QUEUE_REC* bmQ;
    SQLU_QUEUE_REC* bmOwnQ;   // numBMs records
    SQLU_QUEUE_REC* copyQ;
    SQLU_QUEUE_REC* ridScanQ;
    SQLU_LOAD_EDU_ENTRY* pAgentEDU;
    SQLU_LOAD_EDU_ENTRY* pMREDU;
    SQLU_LOAD_EDU_ENTRY* pFrmEDU;
    SQLU_LOAD_EDU_ENTRY* pRidderEDU;
    SQLU_LOAD_EDU_ENTRY* pBMEDU;
    SQLU_LOAD_EDU_ENTRY* pMWEDU;
    SQLU_LOAD_EDU_ENTRY* pTscEDU;
    SQLU_LOAD_EDU_ENTRY* pFsEDU;
    SQLU_LOAD_EDU_ENTRY* pBsEDU;
    SQLU_LOAD_EDU_ENTRY* currentMediaReader;
    int32_t numQueues;
    SQLU_QUEUE_REC* queues;
    int32_t numEntries;
    SQLU_QUEUE_REC* eduQueues;
    int32_t numAll;
    SQLU_LOAD_EDU_ENTRY* entries;
} squeduinfo;

// An EDU's essentials: its engine agent, its sqlca and the queues it sends to.
typedef struct squeduessentials {
    struct sqle_agent_privatecb* agent;
    struct sqlca* ca;
    SQLO_QUE_DESC agentQ;
    SQLO_QUE_DESC bmQ;
    SQLO_QUE_DESC freeQ;
    SQLO_QUE_DESC copyQ;
    SQLO_QUE_DESC frmRetQ;
} squeduessentials;

// --------------------------------------------------- the load's request

// One medium of the request's media list, by its type: 'C' and 'S' a
// 256-character path (entries of 260 bytes), 'I' and 'L' 216 characters
// (220), 'Q' the statement text, others two 252-byte parts.
typedef struct SQLU_MEDIA_LIST {
    char mediaType;
    int32_t count;
    const void* entries;      // count entries of the type's size, or the statement text for 'Q'
    int32_t statementLength;  // 'Q'
} SQLU_MEDIA_LIST;

// The load copy targets: their type, the number of sessions, the path of
// a target of type 'S' and the 216-byte library entries of type 'L'.
typedef struct SQLU_COPY_TARGETS {
    char type;
    int32_t sessions;
    char path[256];
    const char* libraryEntries;  // sessions entries of 216 bytes
} SQLU_COPY_TARGETS;

// A load's input that arrives over a listening data socket (media 'I',
// one node's part of a partitioned load): the senders it waits for, the
// port range to listen in, and the secret every sender writes first (all
// zero: the socket draws its own).
typedef struct SQLU_SOCKET_INPUT {
    int32_t senders;
    uint16_t lowPort, highPort;
    uint8_t secret[32];
} SQLU_SOCKET_INPUT;

// What the pipeline reads of the load request and its options.
typedef struct SQLU_LOAD_OPTIONS {
    int16_t cpuParallelism;    // requested; 0 or negative: not requested
    int16_t diskParallelism;   // requested; 0 or negative: not requested
    int32_t dataBufferPages;   // DATA BUFFER in 4 KB pages; 0: none
    int32_t pageBufCount;      // the page-buffer count U of the load parameters
    int32_t dataBufferDefault; // 1: no DATA BUFFER was given, dataBufferPages is the driver's default
    char sourceMode;           // the load parameters' source mode character ('I': from an application)
    int32_t sourceKind;        // the source kind (2, 3: cursor sources the formatters read)
    int16_t callerKind;        // the load parameters' caller kind (4, 5)
    char optionsMode;          // the load options' mode character ('L')
    uint8_t fileType;          // the file type code: '3' IXF, '5' and '6' cursors, binary 5 its own buffers
    int32_t orderedFlags;      // either of the options' two order flags
    int32_t modifierWord;
    uint8_t modifierByte;
    int32_t modifierFlags[2];
    int32_t ignoreHeader;      // IGNOREHEADER
    int32_t noHeader;          // NOHEADER
    int32_t tableTypeCode;     // the table's type code (2, 3)
    int32_t overrideWord;      // the load request's override word
    SQLU_MEDIA_LIST media;
    const SQLU_SOCKET_INPUT* socketInput;  // media 'I': the incoming data socket
    const SQLU_COPY_TARGETS* copy;  // null without COPY
    char statsLetter;          // the statistics letter, a mask after sqlulInitStatsOptions
    uint8_t statsMask;
    int32_t indexMode;         // 1 REBUILD, 2 INCREMENTAL, 3 DEFERRED
    // What the load agent's checks read of the options record.
    int32_t saveCount;         // SAVECOUNT; 0: none
    int32_t warningLimit;      // WARNINGCOUNT; 0: no limit
    uint64_t restartCount;     // RESTARTCOUNT: rows the first formatter skips
    uint64_t rowCountLimit;    // ROWCOUNT; 0: no limit
    int32_t statistics;        // statistics are asked for
    int32_t accessWord;        // 1: the alternate table space stays
    const char* useTablespace; // the alternate table space (USE); null: none
    int32_t fileOnServer;      // a 'C' medium is a file on the server
    uint32_t optionFlags;      // bit value 2: a CLI input reads no client file
} SQLU_LOAD_OPTIONS;

// A growable media list (the statistics buffers): the media type, the
// entry count and the address of the first entry, the entries behind.
typedef struct SQLU_MEDIA_LIST_HDR {
    char type;
    int32_t count;
    uint8_t* entries;
} SQLU_MEDIA_LIST_HDR;

// The phase request of load control: the action and the restart phase.
typedef struct SQLU_REQ_STATE {
    int32_t action;            // 0, 3, 4, 5, 13 load; 5 RESTART; 4 TERMINATE
    char restartPhase;         // 'L' load, 'B' build, 'D' delete
    int32_t previousAction;
} SQLU_REQ_STATE;

// The registry of every transfer buffer of the load.
typedef struct SQLU_TBUF_REGISTRY {
    int32_t capacity;
    int32_t count;
    SQLO_LATCH latch;
    struct SQLU_TBUF** array;
} SQLU_TBUF_REGISTRY;

// ---------------------------------------------------- the agent block

// The media-reader parameter block, read by the media controller.
typedef struct SQLU_MR_PARMS {
    char agentQName[SQLU_QNAME_ENTRY];
    char mrQName[SQLU_QNAME_ENTRY];
    char frmQName[SQLU_QNAME_ENTRY];  // one formatter: its input queue
    uint32_t agentId;
    uint32_t bufHeaderSize;           // 0x11000
    struct sqlca* ca;
    uint8_t* status;
    char* frmQNames;                  // two or more formatters: numFormatters names of 17 bytes
    int32_t fileType;
    int32_t numFormatters;
    int32_t modifierWord;
    int32_t severalFormatters;
    int32_t ordered;                  // IXF or ordered input
    char delimiters[2];
    char formatBytes[2];
    char blank;
    uint8_t modifierByte;
    int32_t modifierFlags[2];
    int32_t agentReads;
    int32_t loadControlWord;
    int32_t cursorMode;
    void* remoteLoad;
    const SQLU_SOCKET_INPUT* socketInput;  // the input is an incoming data socket, or null
    int32_t skipHeader;                    // each file may begin with a partition file header
    // The load's interrupt word: a wait for the senders of a data socket
    // ends once the load is interrupted or ended, whether or not a sender
    // ever came.
    const volatile int32_t* interrupted;
} SQLU_MR_PARMS;

// The media-writer parameter block.
typedef struct SQLU_MW_PARMS {
    char agentQName[SQLU_QNAME_ENTRY];
    char freeQName[SQLU_QNAME_ENTRY];
    char copyQName[SQLU_QNAME_ENTRY];
    uint32_t agentId;
    int32_t tbufSize;
    int16_t one;
    void* sequence;  // the copy's media counter (an SQLU_SEQ_SHARED) that its writers share
} SQLU_MW_PARMS;

// The table scanner's parameter block (sqlulTSC fills it, the table-scan
// EDU reads it through its EDU parameter block): the table's data object,
// the application's agent, the names of the free-buffer queue, of the
// RIDder's second input queue and of the agent's queue, the sender kind
// of its messages (2), its status words, the transfer buffers' size, the
// last page to read, a word of the table (its id), the database, the
// load's pool, the load's name text and the agent's thread id; then the
// common area, through which it takes and hands on the load's buffers.
#define SQLU_TSC_STATUS_WORDS 6       // 24 bytes a scanner: its result and its sqlcode, then 0
typedef struct SQLU_TSC_PARMS {
    const struct SQLB_OBJECT_DESC* object;
    struct sqle_agent_privatecb* appContext;
    const char* freeQName;
    const char* outputQName;
    const char* agentQName;
    int32_t senderKind;
    int32_t* status;
    int32_t bufferSize;
    uint32_t scanLimit;
    uint32_t tableWord;
    int32_t reserved1;
    struct sqle_dbcb* database;
    SQLO_MEM_POOL memPool;
    char name[32];
    uint32_t agentId;
    int32_t reserved2;
    struct sqlucacb* common;
} SQLU_TSC_PARMS;

// The load's statistics block: what the formatters count (64-bit; raised
// atomically) and the phase-started flag.
typedef struct SQLU_LOAD_STATS {
    volatile int64_t rowsRead;
    volatile int64_t rowsSkipped;
    volatile int64_t rowsRejected;
    volatile int64_t rowsLoaded;
    int32_t phaseStarted;
} SQLU_LOAD_STATS;

struct SQLU_CONV_ENTRY;
struct SQLU_RECLIST_REC;
struct sqlulFRMCB;

typedef struct sqlulacb {
    SQLO_MEM_POOL memPool;
    int32_t tsRelativeAddressing;
    int32_t copyRequested;
    SQLU_MR_PARMS* pMRParm;
    SQLU_MW_PARMS* pMWParm;
    int32_t statusSize;
    uint8_t* pStatus;
    char callerBlock[SQLU_CALLER_BLOCK_SIZE];
    char mrMediaArea[SQLU_MEDIA_AREA_SIZE];
    sqlulCtrlFileMgr* ctlFileMgr;
    struct SQLU_SHADOW_SWITCH_BLOCK* shadowSwitch;  // the delete phase's shadow index switch, or null
    void* pCopyStats;
    void* pInStats;
    int32_t copyStatsCap;
    int32_t inStatsCap;
    int32_t tbufSizeCopy;
    int32_t tbufSizeCopy2;
    void* remoteLoadCB;              // SQLU_REMLD_CB, or null
    int32_t remoteLoadClientFiles;   // 1 when the remote-load block is of the client-file kind
    void* cursorLoadCB;
    int32_t engineAgentMode;
    int32_t msgFileOpen;
    char msgFileName[256];
    SQLO_FHANDLE msgFileHandle;
    int32_t tableHasLobs;
    int32_t tableHasLongFields;
    int32_t tableHasDatalinks;
    int32_t cpuParallelism;
    int32_t formatterCount;
    char loadMode;                   // 'R', 'I', 'T', ' '
    char dbName[9];
    int32_t numCopyTargets;
    // The six synchronisation sets (null until made); sqlulSyncSet gives them by index.
    SQLO_SYNC_OBJ* frmStartSync;
    SQLO_SYNC_OBJ* frmHandOverSync;
    SQLO_SYNC_OBJ* cpSyncSet;
    SQLO_SYNC_OBJ* bmBalanceSyncSet;
    SQLO_SYNC_OBJ* frmEndSync;
    SQLO_SYNC_OBJ* ridderFlushSync;
    uint8_t loadLSN[6];
    int32_t copyImage;               // the load makes a copy image: buffers are cleared whole
    SQLO_LATCH cpLatch;
    volatile int32_t cpState;        // 0, 1 during a consistency point, 2 when a reason-2 stop waits for its end
    int32_t roundRobinFlag;
    int32_t recListWatermark;
    int32_t tbufOnDemandCount;
    int32_t pageBufCount;
    int32_t pageBufThreshold;
    int32_t pageBufSize;             // the page buffers' data size
    struct SQLU_TBUF* freeBufList;   // empty data buffers parked by the agent
    void* genDataCache;
    int32_t (*genDataFill)(struct sqlulacb* acb, int32_t formatter, const void* data, int32_t length,
                           int32_t count, struct sqlca* ca);
    uint64_t ctlBits;                // the control file's state bits when no manager is there
    int32_t numBMsComputed;          // sqlulSetNumBMs computed once
    int32_t bmListsSinceBalance;     // chains sent to the buffer manipulators since their last balance
    uint32_t stats2[2];              // the two summary words of the statistics handle
    int32_t haveIndexStatsResult;
    int32_t mdcHighWater;            // the MDC block's high-water page
    void* datalinkCB;
    int32_t (*countContainers)(struct sqlucacb* cacb, int32_t* count);  // tests: the containers' count
    uint32_t numProcessors;          // 0: the system's
    SQLO_WAITPOST_AREA* frmWaitPost;  // per-formatter slots of a cursor input with LOB locators
    int32_t cursorHasLocators;
    // The input readers' fields.
    uint32_t inputFileCount;         // row ids carry the file number when 2 or more
    int32_t inputsNotEnded;          // inputs not yet read to their end, under inputsLatch
    SQLO_LATCH inputsLatch;
    int32_t appRecordFlag;           // set by an 'S' application record of length 111
    int32_t indexHasIncludeCols;     // an index of the table carries include columns (sqluAnyIndexHasIncCols)
    // The load agent's fields (sqluvload, sqlulGetCBMemory, sqlulInit).
    struct SQLU_LOAD_LIST_ELEM* pListElt;  // the table's element of the load list
    int32_t verifyFrequency;         // partition-verification frequency (default 100)
    int16_t resumeReason;            // why the agent returned 3 (12: waiting for client data)
    uint8_t dioFlags[6];             // direct I/O per object: data, index, alternate, long field, LOB, LOB allocation
    int32_t keepFlag;                // partitioning: keep (1) unless registry variable 378 is true
    int32_t isPartitionLoad;         // the request names partitions
    int32_t isResumeAfterDelete;     // action 13
    struct sqluFileTModOptions* modifierBlock;
    char loadPath[256];              // the path of the load's files
    char schema[129];
    char tabName[129];
    int32_t dumpFileInUse;
    SQLO_FHANDLE dumpFileHandle;
    int32_t mdcCount1;
    int32_t mdcCount2;
    char** sortWorkDirs;             // the working directories (sqlulSetupWorkDirs)
    int32_t sortWorkDirCount;
    void* genColCB;                  // the generated-column manager and its column block
    void* pGenColMgr;
    const void* pClient;             // the client description of the request
    int32_t cursorMark;              // file type '5' with a cross-load block
    uint8_t sortChoice;              // 1: the outside sort library is used
    squeduessentials* ridderEssentials;  // the RIDder's essentials block
    int32_t restartCounter;
    int32_t mdcLoad;                 // the MDC load block exists
    // The message loop's fields (sqlulPollMsg).
    int32_t dataRequestWait;         // 1 while filled client data waits for the next data request
    int32_t clientFileOpen;          // client-file input: a client file is open
    int32_t clientRunsFree;          // the receivers said how they take client data
    int32_t cursorAllFetched;        // cursor input: every row was fetched
    struct SQLU_EARLY_MSG* earlyMsgs;  // messages of the start phase kept for the main call, oldest first
    // The responses' fields: the end warning, the media check-in, the RID-file count.
    int32_t endWarning;              // 1: the load ends with warning 3532
    int32_t tailInfo;                // media to check in (known once the reader's tail came), at most 1000
    int32_t allMediaCheckedIn;
    char mediaCheckIn[SQLU_STATUS_SIZE];  // one byte per medium from 1; '3' checked in
    int32_t ridFileCount;            // records in the RID file (the delete phase reads it)
    void* identityMgr;               // the identity manager (sqluident), or null
    volatile int32_t rowWarnings;    // warnings the formatters wrote to the message file
    uint8_t mediaHeader[SQLU_MEDIA_AREA_SIZE];  // the first accepted media header
    // The formatters' fields. The statistics are raised by every formatter
    // at once: through sqlulStatAdd (atomic), never by plain increments.
    SQLU_LOAD_STATS stats;
    int32_t formatMode;              // 0 engine fast format, 1 with FASTPARSE conversions, else the load's builders
    volatile int32_t frmSetupRunning;  // 1 while formatter 0 does the one-time set-up and the restart skip
    volatile int32_t stopFlag;       // the row-count limit is reached: formatters end with 3503
    volatile int32_t stopState;      // cleared by formatter 0 at its start
    int32_t locatorConversion;       // LOB locator kinds are formatted as their base kinds
    int32_t longDataFlag;            // mode 'A': the LOB and long values' tenth word is cleared
    int32_t lobWord;                 // the table has LOB columns an IXF locator count applies to
    volatile int32_t wrongPartitionCS;  // the first wrong-partition row of the load swaps it
    int32_t convDisabled;            // no conversion list is built
    int32_t convResult;              // 0 none, 1 list built, 2 no list
    int32_t convCount;
    struct SQLU_CONV_ENTRY* convList;
    void** ixfShadowBlocks;          // per formatter 1 .. N-1: formatter 0's IXF reader block copy
    // The placement of a record list in the one formatter's thread (null:
    // the RIDder module's own, sqluRidderPlaceList).
    int32_t (*placeList)(struct sqlucacb* cacb, struct sqlulFRMCB* frm, struct SQLU_RECLIST_REC* head, int32_t final);
    // The pages and consistency points of the placing thread (sqlulpage.h), made by the object initialisation.
    struct SQLU_PAGE_STATE* pageState;
    // The long-field and LOB values' state (loadlong/sqlullong.h), made by the object initialisation.
    struct SQLU_LONG_STATE* longState;
    // The sort interface of the index build (loadindex/): sortChoice above
    // is its library-in-use byte; the table filled by sqluSortSelect, the
    // sort's handle, the key values and key data of the key being built
    // (two words ahead of keyDataBuf, the first its length), the load's
    // sort memory, the database's sort heap and collating sequence type,
    // the index set the sort gets, and the loaded library.
    SQLU_SORT_FUNCS sortFuncs;
    void* sortHandle;
    sqlz_value* keyValues;
    uint8_t* keyDataBuf;
    uint32_t keyDataBufSize;
    int32_t sortPages;
    int32_t sortHeapPages;
    int32_t collateType;
    SQLU_SORT_INDEX_SET sortIndexSet;
    uint32_t sortIndexPageSize;      // the index object's page size
    void* sortModule;
    struct SQLU_RID_FILE* ridFile;   // the ".rid" file of the duplicates the build records, or null
    int32_t indexMode;               // the build's mode: 1 REBUILD, 2 INCREMENTAL, 3 DEFERRED
    int32_t indexInvalidAtStart;     // the index object's invalid flag before the load marked it (-1: not read)
    // The key hand-off of the placing thread: each placed row's keys into
    // the sort (null: no keys are collected while rows are placed).
    int (*rowPlaced)(struct sqlucacb* cacb, const uint8_t* record, uint32_t length, uint32_t rid);
    char ridFileName[256];
    struct SQLB_PAGE* indexCopyPage; // the data object's first page, read by the index copy's start
    // The table scanner's parameter block and the three scanners' status
    // words (table, long-field and LOB scanner, 24 bytes each).
    SQLU_TSC_PARMS tscParm;
    int32_t scannerStatus[3][SQLU_TSC_STATUS_WORDS];
    // The end of the data in the placing thread, before its last message:
    // the index build's mode is chosen and a REBUILD's existing rows are
    // re-read through the table scanner (null: nothing to do there).
    int (*dataComplete)(struct sqlucacb* cacb, struct SQLU_PAGE_STATE* pages);
    int32_t endOfDataMode;           // the mode chosen there (0: not chosen)
    uint32_t startPage;              // the table's page count when the load began (object initialisation)
    int32_t existingKeysSorted;      // the rows before the load's first page are in the sort
} sqlulacb;

// ---------------------------------------------------- the common area

// The queue descriptors EDUs use by address (sqlucacb.queueDesc).
#define SQLU_QDESC_AGENT 0
#define SQLU_QDESC_AGENT2 1
#define SQLU_QDESC_MR 3
#define SQLU_QDESC_BM 4
#define SQLU_QDESC_BM_OWN 5
#define SQLU_QDESC_RID 6
#define SQLU_QDESC_FREE 7
#define SQLU_QDESC_RID_SCAN 8
#define SQLU_QDESC_COPY 9
#define SQLU_QDESC_FRM_RET 11
#define SQLU_QDESC_COUNT 12

typedef struct sqlucacb {
    char eyeCatcher[8];              // "SQLUCACB"
    sqlulacb* pLoadACB;
    SQLO_MEM_POOL tbufPool;
    int32_t tbufSize;
    char blankChar;
    struct sqle_dbcb* pDbCB;
    squeduinfo* queueTable;
    struct sqle_agent_privatecb* pAgentRef;
    struct sqlca* pSqlcaRef;
    SQLO_QUE_DESC* queueDesc[SQLU_QDESC_COUNT];
    void* pDataObjDesc;
    struct SQLD_TCB* tableTCB;
    SQLU_REQ_STATE* pReqState;
    struct sqle_agent_privatecb* pAgentCB;
    struct sqlca* pSqlca;
    void* pRowBuf;
    struct sqlca mrSqlca;
    void* pTableDesc;
    char recDelim;
    char recDelim2;
    char fmtBytes[3];
    SQLU_LOAD_OPTIONS* pOptions;
    void* pLoadReq;
    int32_t numMWSpawned;
    int32_t numMWConfirmed;
    int32_t numMRSpawned;
    int32_t mdcTable;
    volatile int32_t interrupted;
    int32_t confirmedMW;
    int32_t expectedMW;
    int32_t confirmedMR;
    int32_t expectedMR;
    SQLO_LATCH msgFileLatch;
    SQLU_TBUF_REGISTRY tbufRegistry;
    int32_t partitionMode;
    void* partHeaderCheck;
    // A partitioned table: every row the formatters build is checked to
    // belong to this node (the table's map and its partitioning key's
    // column records, SQLU_PART_KEY_RECORD bytes each; null: no check).
    const int16_t* partitionMap;
    int32_t partitionMapBytes;
    const struct sqluGenColInfoRef* partKeyColumns;
    uint16_t numPartKeyColumns;
    int16_t partitionNode;           // the node the load runs on (its agent's, not a formatter thread's)
    struct SQLR_TSTAT* statsHandle;
    struct sqlca* statsSqlca;
    void* statsValues;               // the value descriptors of one row (sqlz_value[statsColumns])
    uint32_t statsColumns;
    // The catalog update of the statistics (null: the engine's, through sqluUpdateCatalogStats).
    int (*updateCatalogStats)(struct sqle_agent_privatecb* agent, struct SQLR_TSTAT* handle, const struct SQLD_TCB* tcb,
                              uint8_t options, struct sqlca* ca);
    char applicationId[SQLU_APPL_ID_SIZE];
    void* identityWaitPost;          // the identity manager's wait/post area, or null
    uint32_t memSet[4];              // the database's memory-set identity
    uint16_t memSetSizes[2];
    uint16_t engineWord;             // the engine control block's word of an initiate
    uint16_t dbWord;                 // the database control block's word of an initiate
    const char* dbPath;              // copied into each initiate
    // The input readers' fields: the load's code pages, its file type
    // modifiers and the table's column count.
    struct sqluCodePageBlock* codePages;
    const struct sqluFileTModOptions* fileTypeMods;
    uint16_t tableColumnCount;
    // Per table column its load flags and code pages (null: none given),
    // and the load's list of large-object paths.
    struct sqluColumnFlags* columnFlags;
    const char* const* lobPaths;
    int32_t lobPathCount;
    int32_t lobLocationMode;         // LOB fields may be location specifiers ('name.offset.length/')
    int32_t lobTryNameFirst;         // with LOB paths: a name is tried as given first
    // The delimited readers' settings: the character and column delimiters,
    // the decimal point, the DATALINK delimiter, DECPLUSBLANK, DATESISO and
    // the radix character, and the record-keeping mode (the text of each
    // record is kept together for the formatter).
    char charDelimiter;
    char columnDelimiter;
    char decimalPoint;
    char dlDelimiter;
    int32_t decPlusBlank;
    int32_t datesIso;
    char radix;
    int32_t keepRecordText;
    // The formatters' fields: the pad character, the load's column
    // selection (METHOD; null: the default method) and the user the
    // formatters check USER defaults against.
    char padChar;
    const struct sqluColumnSelection* columnSelection;
    const char* userName;
    // The load agent's fields.
    struct sqlca sortSqlca;          // the sort's own sqlca (its sqlcode 0: none kept)
    SQLO_LATCH dumpFileLatch;
    int32_t indexCount;              // indexes of the table
    // The media controllers that confirmed their media, each counted once.
    struct SQLU_CONFIRMED_NODE* confirmedList;
} sqlucacb;

// The parameter block every spawned EDU gets by value.
typedef struct SQLU_EDU_PARMS {
    uint32_t memSet[4];
    uint16_t memSetSizes[2];
    const char* queueName;
    void* context;                   // the common area, or a media controller's parameter block
    int32_t index;
    int32_t reserved;
} SQLU_EDU_PARMS;

#ifdef __cplusplus
}  // extern "C"
#endif
