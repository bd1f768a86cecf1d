// The unload's scanners and their messages: the message context of an
// unload's records, the status block of a scanner EDU, the scan request
// and position, the 512-byte object header in front of every buffer, and
// the messages a scanner sends its agent (one head shared with the
// agent's reader: {bytes after the length word, kind, scanner id, thread
// id}, then the body, little-endian).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlb.h"
#include "sqlca.h"
#include "sqlofile.h"
#include "sqloque.h"
#include "sqluint.h"

struct SQLU_XFER_BUFFER;
struct sqle_agent_privatecb;

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------- message context

// The context from which sqluUnloadWriteMessage makes one sqlca record.
#define SQLU_UNLOAD_MAX_TOKENS 4
typedef struct sqluUnloadMsgCtx {
    int32_t sqlcode;
    int32_t tokenCount;                            // at most SQLU_UNLOAD_MAX_TOKENS
    int32_t tokenLengths[SQLU_UNLOAD_MAX_TOKENS];
    const char* tokens[SQLU_UNLOAD_MAX_TOKENS];
    char sqlerrp[8];
    int32_t errd;                                  // the record's second sqlerrd word
    int32_t lastError;                             // -3007 once a write failed: nothing more is written
    SQLO_FHANDLE file;
    struct sqlca* callerSqlca;
    int32_t fileOpen;
    int32_t copyToCaller;                          // a ready sqlca goes to callerSqlca too
} sqluUnloadMsgCtx;

#define SQLU_UNLOAD_WRITE_FAILED (-3007)
#define SQLU_UNLOAD_NO_CONTEXT (-2032)
// Writes one record: 0, -2032 without a context, -3007 when the write
// failed (then callerSqlca, when it holds no error, gets -3007).
int sqluUnloadWriteMessage(sqluUnloadMsgCtx* ctx, const struct sqlca* ready);

// ---------------------------------------------------------- scanner status

// The status block of a scanner EDU: its sqlca (the scanner's probe in
// its program id), its message context (no message file, copy to the
// caller: every error lands in the sqlca), who it is, the queue its
// messages go to, and room for one error message.
#define SQLU_UNLOAD_ERROR_MSG_SIZE 292
typedef struct SQLU_UNLOAD_STATUS {
    struct sqlca ca;
    sqluUnloadMsgCtx msg;
    uint32_t scannerId;
    uint32_t threadId;
    SQLO_QUE_DESC* agentQueue;
    int32_t result;                                // the last put's result
    uint8_t errorMessage[SQLU_UNLOAD_ERROR_MSG_SIZE];
} SQLU_UNLOAD_STATUS;

// Prepares a status block: zeroed, the probe in its sqlca, copy to caller.
void sqluUnloadStatusInit(SQLU_UNLOAD_STATUS* status, const char* probe, uint32_t scannerId, uint32_t threadId,
                          SQLO_QUE_DESC* agentQueue);
// An error into the status block's sqlca through its context (the first
// error stays): the SQL code and up to four text tokens.
void sqluUnloadRecord(SQLU_UNLOAD_STATUS* status, int32_t sqlcode, const char* token);

// ---------------------------------------------------------- scanner messages

// The kinds a scanner sends (the utilities' message table).
#define SQLU_UNLOAD_STATUS_KIND 29
#define SQLU_UNLOAD_END_KIND 25
#define SQLU_UNLOAD_ERROR_KIND 17
#define SQLU_UNLOAD_STATUS_BYTES 28
#define SQLU_UNLOAD_END_BYTES 172
#define SQLU_UNLOAD_ERROR_BYTES 288
#define SQLU_UNLOAD_QUEUE_PRIORITY 15
// The message of a kind as its bytes: the head and the body.
int sqluUnloadSendMsg(SQLU_UNLOAD_STATUS* status, int32_t value1, int32_t value2, int32_t value3, int32_t value4);
int sqluUnloadSendStatus(SQLU_UNLOAD_STATUS* status, int32_t value);
int sqluUnloadSendError(SQLU_UNLOAD_STATUS* status, int32_t reason);
// Puts a message on the agent's queue with priority 15; a failed put
// leaves -2044 "3" in the scanner's sqlca. The put's result.
int sqluUnloadQueueMsg(SQLU_UNLOAD_STATUS* status, const void* message);

// ---------------------------------------------------------- scan request

// Where a scan stands: the next page (or unit) and whether it is done.
typedef struct SQLU_SCAN_POSITION {
    uint32_t next;
    int32_t finished;
} SQLU_SCAN_POSITION;

// A buffer a scanner fills: its data area (the object header, then the
// run) and its capacity; `handle` is the queue's own buffer record.
typedef struct SQLU_SCAN_BUFFER {
    void* handle;
    uint8_t* data;
    uint32_t size;
} SQLU_SCAN_BUFFER;

// Where a scanner takes its empty buffers and hands on its full ones when
// the queues carry another family of transfer buffers than the
// utilities' (the load's): `get` answers 0, SQLU_UNLOAD_TERMINATED (the
// terminate stays queued for the others), SQLU_UNLOAD_END_OF_DATA, or a
// negative code it recorded in the status; `put` queues the buffer with
// `used` bytes of data (0 gives it back empty), 0 or a recorded code.
typedef struct SQLU_SCAN_BUFFERS {
    void* context;
    int (*get)(void* context, SQLO_QUE_DESC* emptyQueue, struct SQLU_UNLOAD_STATUS* status, SQLU_SCAN_BUFFER* buffer);
    int (*put)(void* context, SQLO_QUE_DESC* queue, struct SQLU_UNLOAD_STATUS* status, SQLU_SCAN_BUFFER* buffer,
               uint32_t used);
} SQLU_SCAN_BUFFERS;

// What a scanner is given: the object, its queues, the output kind, the
// position, the buffer size, the object's last page (or unit), the page
// check and plain-run flags, and the buffers' family (null: the
// utilities' transfer buffers).
typedef struct SQLU_SCAN_REQUEST {
    SQLB_OBJECT_DESC object;
    struct sqle_agent_privatecb* parent;          // the agent the EDU serves
    const char* emptyQueueName;
    const char* fullQueueName;
    const char* agentQueueName;
    int32_t outputKind;                           // 3: the compact headers
    SQLU_SCAN_POSITION position;
    uint32_t bufferSize;
    uint32_t lastPage;
    int32_t verify;
    int32_t plainRun;                             // no page-0 skip, limits, groups or extent alignment
    uint32_t scannerId;
    struct SQLD_TCB* table;                       // long fields and LOBs: the table's descriptor
    const SQLU_SCAN_BUFFERS* buffers;             // the table scanner: null, or the queues' own buffers
} SQLU_SCAN_REQUEST;

// ---------------------------------------------------------- object header

#define SQLU_OBJECT_HEADER_SIZE 512
#define SQLU_OBJECT_HEADER_EYE "SQLUBROBJHEAD "
#define SQLU_OBJECT_KIND_DATA_DMS 12
#define SQLU_OBJECT_KIND_LONG_DMS 15
#define SQLU_OBJECT_KIND_LONG 17
#define SQLU_OBJECT_KIND_LOB_DMS 14
#define SQLU_OBJECT_KIND_LOB 16
#define SQLU_OBJECT_HEADER_START_AT 296
#define SQLU_OBJECT_HEADER_POOL_AT 300
// The header of a run: the eye catcher, 512, the data bytes, the object
// id and kind, the run's first page and the pool, the rest zero.
void sqluuObjectHeader(uint8_t* header, uint32_t dataBytes, uint16_t objectId, uint8_t kind, uint32_t startPage,
                       uint16_t poolId);
// The compact header of output kind 3: the marker word (2 long field, 3
// LOB), the data bytes + 512, the start unit, 500 zero bytes.
void sqluuCompactHeader(uint8_t* header, uint32_t marker, uint32_t dataBytes, uint32_t startUnit);

// ---------------------------------------------------------- runs

// A run of pages (or units) of a scan.
typedef struct SQLU_SCAN_RUN {
    uint32_t start;
    uint32_t count;
    int32_t last;   // the run finishes the scan
} SQLU_SCAN_RUN;

// The geometry of a table scan: pages per read, the extent size when runs
// are extent-aligned (0: not), the page limit (0: none).
typedef struct SQLU_TSC_GEOMETRY {
    uint32_t pagesPerRead;
    uint32_t extentSize;
    uint32_t pageLimit;
} SQLU_TSC_GEOMETRY;

// The page limit: 0 with the plain-run flag, else the largest multiple of
// 500 not above the last page.
uint32_t sqluutscPageLimit(uint32_t lastPage, int32_t plainRun);
// The next run of a table scan (0) or the end of the scan (1); the
// position moves on.
int sqluutscNextRun(const SQLU_TSC_GEOMETRY* geometry, uint32_t lastPage, int32_t plainRun,
                    SQLU_SCAN_POSITION* position, SQLU_SCAN_RUN* run);

// The long-field object: groups of d + 1 pages (an allocation page, then
// d data pages) in 512-byte units.
typedef struct SQLU_LNG_GEOMETRY {
    uint32_t unitsPerPage;
    uint32_t unitsPerRead;
    uint32_t extentUnits;    // 0: no extent alignment
    uint32_t groupPages;     // d
    uint32_t size;           // the units to scan
} SQLU_LNG_GEOMETRY;
// d for a page size (2, 4, 8, 16, 32 KB); 0 for another size.
uint32_t sqluulngGroupPages(uint32_t pageSize);
// The units to scan from unit 0 of the object (`length` bytes): 0, or
// -2412 for a unit whose offset or count cannot be used.
int sqluulngObjectSize(const uint8_t* unit0, size_t length, uint32_t unitsPerPage, uint32_t* units);
int sqluulngNextRun(const SQLU_LNG_GEOMETRY* geometry, int32_t plainRun, SQLU_SCAN_POSITION* position,
                    SQLU_SCAN_RUN* run);
// The LOB allocation object's size in 1 KB units from its page 0: 0, or
// -2412 for a version outside the two known ranges or a page too short.
int sqluulobObjectSize(const uint8_t* page0, size_t length, uint32_t* units);

// ---------------------------------------------------------- buffers

// Takes an empty buffer: 0, -3 (terminated: the message stays queued),
// 13 (end of data) or -2044 (recorded in the status block).
#define SQLU_UNLOAD_TERMINATED (-3)
#define SQLU_UNLOAD_END_OF_DATA 13
int sqluuGetBuffer(struct SQLU_XFER_BUFFER** buffer, SQLO_QUE_DESC* emptyQueue, SQLU_UNLOAD_STATUS* status);
int sqluuPutBuffer(struct SQLU_XFER_BUFFER* buffer, SQLO_QUE_DESC* queue, SQLU_UNLOAD_STATUS* status);

// ---------------------------------------------------------- scanners

// The table scanner (also the index build's reader of rows): reads the
// data object's runs into buffers from the empty queue and queues them
// full. 0, or the SQL code it recorded.
int sqluutsc(SQLU_UNLOAD_STATUS* status, SQLU_SCAN_REQUEST* request, SQLO_QUE_DESC* emptyQueue,
             SQLO_QUE_DESC* fullQueue);
// The long-field scanner: the table's long-field object in 512-byte units,
// runs past each group's allocation page, within a group (and an extent in
// DMS). 0, or the SQL code it recorded.
int sqluulng(SQLU_UNLOAD_STATUS* status, SQLU_SCAN_REQUEST* request, SQLO_QUE_DESC* emptyQueue,
             SQLO_QUE_DESC* fullQueue);
// The LOB scanner: the LOB data object's regions of data in 1 KB units,
// cut at extent boundaries and at the buffer's end, each piece behind its
// own header. 0, or the SQL code it recorded.
int sqluulob(SQLU_UNLOAD_STATUS* status, SQLU_SCAN_REQUEST* request, SQLO_QUE_DESC* emptyQueue,
             SQLO_QUE_DESC* fullQueue);

// The scanners' EDU entries: the block is an SQLU_EDU_PARMS whose context
// is the SQLU_SCAN_REQUEST (its queue names, the position the agent reads
// back). The scanner's end goes to the agent queue: the end message (kind
// 25) with the scanner's result (0, -3 terminated, 13 end of data), or the
// error message (kind 17) with its SQLCODE.
void sqluutscEntry(void* block, uint32_t size);
void sqluulngEntry(void* block, uint32_t size);
void sqluulobEntry(void* block, uint32_t size);

#ifdef __cplusplus
}  // extern "C"
#endif

// ---------------------------------------------------------- the unload driver

#ifdef __cplusplus
extern "C" {
#endif

struct sqlu_media_list;


// The unload control block: the table's step block (its table spaces,
// objects, latches and descriptor), the start time, the log files at the
// start and at the end, the end-processing flag.
typedef struct SQLU_UNLOAD_CB {
    SQLU_UTILITY_WORK work;
    uint32_t startTime;
    char logFiles[2][13];
    int32_t endProcessing;
} SQLU_UNLOAD_CB;

// The unload work area of a conversation: the table locked last, the done
// flag, the sub-operation of operation 5, the control block.
typedef struct SQLU_UNLOAD_WORK {
    uint32_t lastPoolId;
    uint32_t lastObjectId;
    int32_t done;
    uint32_t savedUtilityState;
    uint16_t subOperation;
    SQLU_UNLOAD_CB cb;
} SQLU_UNLOAD_WORK;

#define SQLU_UNLOAD_OP_START 0
#define SQLU_UNLOAD_OP_HISTORY 2
#define SQLU_UNLOAD_OP_COMBINED 5
#define SQLU_UNLOAD_OP_ROLLBACK 9
#define SQLU_UTILITY_UNLOADING 0x10020u
#define SQLU_UNLOAD_REPLY_DONE 0x20000u
#define SQLU_UNLOAD_REPLY_ERROR 0x40u
#define SQLU_UNLOAD_REPLY_SEVERE 0x100u

// The table steps: the preparation (the quiesce state, the table's lock or
// its share quiesce, the descriptor, the log file, the flushes), the
// history entry, the rollback. 0 or the failing code (the sqlca holds it).
int sqluvtu2(const char* schema, const char* table, struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
             SQLU_UNLOAD_CB* cb, uint16_t poolId, uint16_t tableId, SQLP_LOCK_REQUEST* lock, struct sqlca* ca);
int sqluvtuHistory(const char* schema, const char* table, const struct sqlu_media_list* media,
                   struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLU_UNLOAD_CB* cb, struct sqlca* ca);
int sqluvtuRollback(struct sqle_agent_privatecb* agent, SQLU_UNLOAD_CB* cb, SQLP_LOCK_REQUEST* lock, struct sqlca* ca);
// One request of an unload's conversation: the reply flags.
uint32_t sqluvtun(const char* schema, const char* table, uint32_t operation, const struct sqlu_media_list* history,
                  SQLU_UNLOAD_WORK* work, SQLO_STATIC_DATA* staticData, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
