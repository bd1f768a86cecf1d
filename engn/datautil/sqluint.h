// The calls inside datautil: one declaration of every routine, block and
// number that one area of the library uses from another. Not exported;
// each area includes this header and adds its own shared names here, so
// that no declaration exists twice in the library.
//
// Where the Parts describe a call differently, this header holds the one
// form the library keeps; the comment beside it says which and why.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlb.h"
#include "sqlca.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqlo.h"
#include "sqloedu.h"
#include "sqlofile.h"
#include "sqlolatch.h"
#include "sqlomem.h"
#include "sqlopdb.h"
#include "sqloque.h"
#include "sqlp.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_kvtra;
struct LdReqDesc;

// ------------------------------------------------------------- conventions

// The component number of every diagnostic entry and trace record of datautil.
#define SQLU_COMPONENT 21
// The function numbers under which the library writes its entries.
#define SQLU_FN_REPORT_ERR_TO_DIAG 647  // sqluReportErrToDiag
#define SQLU_FN_REPLAY_LINE 646         // the free-text lines of the log-record checks
#define SQLU_FN_LOAD_START_REPLAY 597   // sqluProcessLoadStartLogRcd
#define SQLU_FN_UTILITY_SUPPORT 640     // the support routines of sqluvutl.C
#define SQLU_FN_ERROR_RECORD 117        // the error record's own entries (warnings under action 3)
// The size of an sqlca's token text: 70 bytes, of which a joined token list
// keeps at most 69 (room for the NUL after it).
#define SQLU_TOKEN_ROOM 69
// The probe field of an sqlca: 8 characters, not terminated.
#define SQLU_PROBE_SIZE 8
// Copies a probe name into an 8-byte probe field: at most 8 characters,
// blank-padded (a null probe leaves the field alone).
void sqluCopyProbe(char* field, const char* probe);
// Buffers of file names and of the path a location file holds.
#define SQLU_NAME_SIZE 256

// SQL codes and reason codes the library sets itself.
#define SQLU_SQLCODE_SYSTEM_ERROR (-901)
#define SQLU_SQLCODE_NO_MEMORY (-3011)
#define SQLU_SQLCODE_INTERNAL (-2038)      // an internal error; the number as token
#define SQLU_SQLCODE_FILE_ERROR (-3006)    // a utility file could not be opened or positioned
#define SQLU_SQLCODE_TEMP_FILE (-3508)     // a load's working file or folder
#define SQLU_SQLCODE_NO_UPPERCASE (-2003)
#define SQLU_SQLCODE_NOT_HANDLED (-1042)   // a utility state or pending action not handled
#define SQLU_RC_BAD_LOAD_RECORD ((int32_t)0x87040055)  // a malformed load log record
#define SQLU_RC_SEVERE ((int32_t)0x80100078)

// --------------------------------------------------- sqlca and messages

// One message token of sqluv_update_sqlca: the value and its type.
#define SQLUV_TOKEN_TEXT 0   // a NUL-terminated text
#define SQLUV_TOKEN_CHAR 1   // one character
#define SQLUV_TOKEN_INT 2    // a 32-bit integer
#define SQLUV_TOKEN_SHORT 3  // a 16-bit integer
typedef struct sqluv_sqlca_token {
    const void* value;
    int32_t type;  // SQLUV_TOKEN_*
} sqluv_sqlca_token;

// Sets SQLCODE, tokens and the 8-byte probe of `ca` from an internal return
// code by the library's mapping table; never fails. Exported.
void sqluv_update_sqlca(int32_t code, const char* probe, int32_t count, const sqluv_sqlca_token* tokens,
                        struct sqlca* ca);
// The reason-code rule of the load steps: puts an engine reason code into
// `ca` only while it holds no negative SQLCODE. Memory-class codes (except
// the invalid block) give -3011 with the probe and no token; others go
// through sqlzerdm and, when that left SQLCODE 0, sqlulers.
void sqluMapReasonCode(struct sqle_agent_privatecb* agent, struct sqlca* ca, const char* probe, int32_t code);
// The load pipeline's mapper used after the engine's (sqlulers): only when
// SQLCODE is not negative, the probe and the code go into `ca`, the code
// mapped to an SQLCODE (a positive result becomes -2038 with the number as
// token). Answers 0, or the SQLCODE it set.
int32_t sqlulers(struct sqlca* ca, const char* probe, int32_t code);
// The shared mapping step of a reason code Z (an sqlca already holding an
// error is left and its sqlcode answered): the probe, word 0 := Z, word 1
// := its reason value; severity 3 and -902 count as severe; a positive
// sqlcode (or 0) becomes -2038 with that code (or Z) as token and in word
// 0; severe codes and 997, -1614, -998 get the reason value as their one
// token. The sqlcode, its token count, length and text (in `buffer`, at
// least SQLU_ZRC_TOKEN_SIZE bytes) come back; each output may be null.
#define SQLU_ZRC_TOKEN_SIZE 16
int32_t sqlulZrcToSqlcode(struct sqlca* ca, const char* probe, int32_t code, int32_t* sqlcode, int32_t* count,
                          uint16_t* length, const char** token, char* buffer);

// The load's unique token: "%d.%s.%d (-1;-1)" (thread id, local time, node),
// at most 70 bytes with its NUL, kept in the load control block that the
// static data names, whose loadId slot then points at it. Answers 0 or the
// time service's code (SQLO_CALL_FAILED without a load control block).
#define SQLU_UNIQUE_TOKEN_SIZE 70
int sqluGenUniqueToken(SQLO_STATIC_DATA* staticData);
// Replaces the text from the token's first "(" by "(first;second)".
void sqluSetTokenPartitions(int32_t first, int32_t second);
// The load identification of the calling thread: the text the static
// data's loadId names when the thread has static data and an agent and the
// text is not empty; else null.
const char* sqluCurrentLoadId(void);
// `name` followed by the thread's node number as four digits into `out`
// (SQLU_NAME_SIZE bytes); node -1: a diagnostic with -2038 and `out` left
// as it was.
void sqlulAppendNodeToFilename(const char* name, char* out);
// 1 when the instance runs several partitions.
int sqluIsPartitioned(struct sqle_agent_privatecb* agent);

// The load's state block: the load agent's, whose interrupt flag the
// client-data reader reads outside a partitioned load. The pipeline adds
// its fields behind the flag.
typedef struct SQLU_LOAD_STATE {
    volatile int32_t interrupted;
} SQLU_LOAD_STATE;

// The remote-load control block (SQLU_REMLD_CB) of the client-data reader,
// owned by the load agent block from sqlulRemInit to sqlulRemTerm. The
// reader's own module adds what it needs behind these fields.
typedef struct SQLU_REMLD_CB {
    uint32_t pool;
    void* remoteFile;
    void* remoteBuffer;
    uint32_t remoteBufferSize;
    int32_t fileOpen;
    int32_t endOnEof;
    int32_t dataSent;
    int32_t fileAccess;
    uint32_t partitioned;
    void* loadApi;                    // the load's sqlu_loadapi_load_cb
    struct LdReqDesc* request;
    struct sqlca* ca;
    int32_t fileIndex;                // -1 before the first file
    int32_t swap;                     // the client's byte order differs
    uint32_t allDelivered;
    int32_t lastChunk;
    uint32_t stagingCapacity;
    void* staging;
    int32_t staged;
    const uint8_t* received;
    uint32_t transferSize;
    uint32_t bufferSize;
    const uint8_t* cursor;            // the next unread byte of the received data
    uint32_t remaining;               // unread bytes of the received data
    int32_t moreData;
    void** buffers;
    uint32_t bufferCount;
    SQLO_QUE_DESC fullQueue;             // the full-buffer queue, made by sqlulRemInit
    char fullQueueName[20];
    int32_t fullQueueCreated;
    uint8_t sendMessage[24];             // the buffer-address message of the filling side
    SQLO_QUE_DESC* emptyQueue;           // the empty-buffer queue (the load agent's own)
    char emptyQueueName[20];
    struct sqle_agent_privatecb* agent;  // partitioned: the agent for interrupt checks
    SQLU_LOAD_STATE* loadState;          // otherwise: the load's state block
    SQLO_QUE_DESC fullQueueReader;       // the reader's handles of both queues
    int32_t readerOpened;
    SQLO_QUE_DESC emptyQueueWriter;
    int32_t writerOpened;
    uint8_t receiveMessage[24];          // the reader's buffer-address message area
    void* currentBuffer;
    int32_t readAcrossSegments;          // every load but a CLI load
    const uint8_t* readCursor;
    int32_t bufferLeft;
    uint32_t segmentLeft;
    void* cliState;                      // a CLI load's transfer state
    int32_t requestStatus;               // the array input: SQLU_REMLD_ROWS or SQLU_REMLD_ENDED
    // A CLI load's transfer buffer is on its way to the load entry point:
    // a call of it without a request is that hand-over (the route-in takes
    // the flag back), not the end of the load.
    int32_t cliHandover;
} SQLU_REMLD_CB;
// What one call of the load entry point brings of a client's stream (the
// route-in reads it from the request, sqlulRemRequestInput): the header
// flags (bit 0: under the partitioned load), the client's level, whether
// its byte order differs, the file type of the load, and the call's data.
typedef struct SQLU_REMLD_INPUT {
    uint32_t headerFlags;
    uint32_t clientLevel;
    int32_t swap;
    char fileType;
    const uint8_t* data;
    uint32_t length;
} SQLU_REMLD_INPUT;
// The request triplets of a client stream: the remote-load header {u32
// header flags, u32 client level, u32 byte order (0 little-endian, 1
// big-endian)} and the bytes of this call.
#define SQLU_LDREQ_REMOTE_HEADER 166
#define SQLU_LDREQ_CLIENT_DATA 167
#define SQLU_REMLD_FILE_ACCESS_LEVEL 165   // clients up to this level are read by file access
#define SQLU_REMLD_CLI_TRANSFER 0x20400    // a CLI load's transfer buffer; the largest chunk a client may announce
#define SQLU_REMLD_CAPACITY 32768          // the staging capacity both callers pass
#define SQLU_SQLCODE_REMOTE_BROKEN (-3012) // a broken client stream
#define SQLU_SQLCODE_CONTINUE 3534         // the load wants the client's next chunk
#define SQLU_REMLD_ROWS 3   // the application handed rows over
#define SQLU_REMLD_ENDED 8  // the application's request ended the load

// Moves the cursor n bytes on and takes n from the remaining count.
void sqlulRemConsume(SQLU_REMLD_CB* cb, uint32_t n);
// The 2- or 4-byte value at `at`, its bytes reversed when cb->swap is set.
uint16_t sqlulRemGetShort(const SQLU_REMLD_CB* cb, const void* at);
uint32_t sqlulRemGetLong(const SQLU_REMLD_CB* cb, const void* at);
// Non-zero when the application behind the load was interrupted.
int sqlulRemInterrupted(const SQLU_REMLD_CB* cb);
// The client-data reader (its own module): reading a file's flags at the
// start of every file is sqlulRemNextFile (what the backup's media reader
// calls sqlulRemReadQueue); sqlulRemReadQueue is the wait for a full buffer.
int sqlulRemNextFile(SQLU_REMLD_CB* cb);
int sqlulRemReadQueue(SQLU_REMLD_CB* cb);
// The agent's side (client/sqlulrem.cpp): set-up from the load API block's
// client input, the end, the chunk of each continuation call, the fill of
// a returned data buffer and the continuation reply (3534 "3109" and the
// file name); sqlulRemReplyPending tells whether one was written and not
// yet answered by the client's next call.
int sqlulRemInit(struct sqle_agent_privatecb* agent, SQLU_LOAD_STATE* loadState, SQLO_MEM_POOL pool,
                 struct LdReqDesc* request, struct sqlca* ca, uint32_t capacity, SQLU_REMLD_CB** out);
int sqlulRemTerm(SQLU_REMLD_CB** cb);
int sqlulRemSetBuffer(SQLU_REMLD_CB* cb, const SQLU_REMLD_INPUT* input);
int sqlulRemParseChunkHeader(SQLU_REMLD_CB* cb);
int sqlulRemWriteQueue(SQLU_REMLD_CB* cb, void* buffer);
int sqlulRemReportFile(SQLU_REMLD_CB* cb);
int32_t* sqlulRemReplyPending(SQLU_REMLD_CB* cb);
// The empty-buffer queue's name (the load agent's queue) into the block.
void sqlulRemSetEmptyQueue(SQLU_REMLD_CB* cb, const char* name);
// The CLI load's transfer (client/sqlulcli.cpp): the transfer state, its
// buffer and the agent's UC block redirected (sqluCliInit, from
// sqlulRemInit for file type '6'), one row of the application's (values
// null: the rejected-row marker; cross null: the load's own), the pending
// row copied, the current segment closed (or the full buffer handed to the
// load entry point, which must answer 3534: else -3012 in `ca` and
// 0x82150001), the last chunk laid out for the application's final call
// (sqluCliEndRows), the application's end of the load (chunk flags 8, its
// sqlca into the request) and the end (the agent's UC block put back).
struct SQLU_CROSS_CB;
int sqluCliInit(SQLO_MEM_POOL pool, struct sqlu_loadapi_load_cb* loadApi, struct sqle_agent_privatecb* agent,
                struct LdReqDesc* request, SQLU_REMLD_CB* cb);
int sqluCliAddRecToBuffer(SQLU_REMLD_CB* cb, struct SQLU_CROSS_CB* cross, const sqlz_value* values, struct sqlca* ca);
int sqluCliCopyToBuffer(SQLU_REMLD_CB* cb, struct SQLU_CROSS_CB* cross, struct sqlca* ca);
int sqluCliSendBuffer(SQLU_REMLD_CB* cb, struct sqlca* ca);
int sqluCliEndRows(SQLU_REMLD_CB* cb, struct sqlca* ca);
int sqluCliShutDownLoad(SQLU_REMLD_CB* cb, struct sqlca* ca);
int sqluCliTerm(SQLU_REMLD_CB* cb);
// The reader's buffer hand-over.
int sqlulRemReadBytes(SQLU_REMLD_CB* cb, uint32_t n, void* destination);
int sqlulRemReturnBuffer(SQLU_REMLD_CB* cb, void* buffer);
// The client stream of one call of the load entry point, from its request
// (both triplets absent: an input without data).
void sqlulRemRequestInput(const struct sqle_kvtra* request, SQLU_REMLD_INPUT* input);

// --------------------------------------------------------- diagnostics

// One error entry in the diagnostic log (component 21, function 647, probe
// 0, level 2), prefixed with the thread's load identification when it has
// one; the module is cut to its last 200 characters. Always 0. Exported.
int sqluReportErrToDiag(const char* message, int32_t number, intptr_t value, int32_t line, const char* module);
// An informational entry ("LOADID: <id> <text>\n" when the thread serves a
// load) with an optional data item. Always 0.
int sqluLogLoadInfo(uint32_t component, uint32_t function, uint32_t probe, const char* text, const void* data,
                    size_t length, int level);
// A labelled data item (sqlt_logerr_data). Always 0.
int sqluLogErrData(const char* label, const void* data, size_t length, int level);

// The open types of sqlulOpenMsgfile. The load message file is type 1
// (create, replacing) except for action 13, which appends (type 0): the
// "create flag" that the message-file writer passes is this type.
#define SQLUL_OPEN_APPEND 0         // 0x7F, then to the end
#define SQLUL_OPEN_CREATE 1         // 0x5E (also every type outside 0 to 5)
#define SQLUL_OPEN_APPEND_EMPTY 2   // as 0, every write at the end (shared writers); a positioning result 0x860F0006 is no failure
#define SQLUL_OPEN_CONTROL 3        // 0x3C: an existing file, read and write
#define SQLUL_OPEN_CONTROL2 4       // 0x3C
#define SQLUL_OPEN_REMOVE 5         // 0x7F, then closed and deleted; the flag untouched
// Opens, positions or removes one of the utilities' own files: (name,
// handle, opened flag, type) as the diagnostics module gives it. 0 or -3006.
// Exported.
int sqlulOpenMsgfile(const char* name, SQLO_FHANDLE* handle, int32_t* opened, int32_t type);

// ------------------------------------------------- load pipeline numbers

// The result word `loadRc` of sqluvload, which load control's phase driver
// acts on.
#define SQLU_LOADRC_DONE 0           // the step is done
#define SQLU_LOADRC_DONE_WARN 1      // done with a condition the caller treats as success
#define SQLU_LOADRC_FAILED 2         // the step failed
#define SQLU_LOADRC_WAIT 3           // waiting for the caller (media, client data, a prompt)
#define SQLU_LOADRC_FAILED_EARLY 5   // failed before the pipeline ran (2 when load control terminates)
#define SQLU_LOADRC_DELETE_DONE 6    // the delete phase is done: call again with action 13
// The quiesce request word of the table-space-level load: mode 2 plus the
// no-history flag 0x1000.
#define SQLU_QUIESCE_NO_HISTORY 0x1000
#define SQLU_QUIESCE_LOAD_REQUEST 0x1002
// The six synchronisation sets of the load agent, by index ("set 1" to
// "set 4" of the formatter are frmHandOverSync to frmEndSync).
enum sqluSyncSet {
    frmStartSync = 0,
    frmHandOverSync = 1,
    cpSyncSet = 2,
    bmBalanceSyncSet = 3,
    frmEndSync = 4,
    ridderFlushSync = 5,
    SQLU_SYNC_SET_COUNT = 6
};
// The row hasher of the partitioned load: init, hash, the formatter's
// "belongs here" check (sqluHashRowVerify) and term, declared by its module.

// -------------------------------------------------- load file names

// "<db>load/KVT%05lX.PID/KVT%05lX.OID/load" (+ node on a partitioned
// instance) into `name` (SQLU_NAME_SIZE bytes).
void sqluBuildLoadFileName(char* name, uint16_t poolId, uint16_t tableId, struct sqle_agent_privatecb* agent);
// The base name followed by ".loc".
void sqluBuildLocFileName(char* name, uint16_t poolId, uint16_t tableId, struct sqle_agent_privatecb* agent);
// The load's temporary-file stem followed by ".min".
void sqluGetMinFileName(char* name, uint16_t poolId, uint16_t tableId, struct sqle_agent_privatecb* agent);
// Writes the location file (the path with its NUL): 0 or -3508 (sqlca set).
int sqluWriteLocFile(const char* path, uint16_t poolId, uint16_t tableId, struct sqle_agent_privatecb* agent,
                     struct sqlca* ca);
// Reads it into `path` (SQLU_NAME_SIZE bytes): 0 or -3508; on a failed open
// `path` gets the location file's own name.
int sqluReadLocFile(char* path, uint16_t poolId, uint16_t tableId, struct sqle_agent_privatecb* agent);
// The check of a location file's content (1 to 256 bytes, the last a NUL,
// naming the scheme's tail for these ids, no ".." component): 0 or -3508.
int sqluCheckLocContent(const void* data, size_t length, uint16_t poolId, uint16_t tableId);

// The working folder and base name of a load (255-byte output): 0, or 2
// when the name would not fit, which every caller treats as a failure of
// its step (nothing is created for such a name).
#define SQLU_TEMP_PATH_SIZE 255
#define SQLU_TEMP_PATH_TOO_LONG 2
int sqluGetLoadTempPath(const char** userPath, int32_t create, int32_t* created, struct sqle_agent_privatecb* agent,
                        char* out, uint16_t poolId, uint16_t tableId, int32_t directoryOnly);
// Removes the load's temporary folders: 0 or -3508.
int sqluRemoveTempDirs(int32_t removeAll, int32_t removeLocation, struct sqle_agent_privatecb* agent,
                       uint16_t poolId, uint16_t tableId);
// Copies `length` bytes of `source` into `destination`, clears them when
// there is no source, or hands the source back when there is no destination.
void sqluCopyOrClear(const void* source, size_t length, const void** out, void* destination);

// --------------------------------------------------------- agent view

// What the library reads of the agent it is called on. A database agent's
// block is read as it is; the engine's own recovery agent (restart and the
// roll-forward call the replay hooks on a handle without fields) is
// answered by the engine: its utility state is that of the recovery mode
// (1 restart, 0x10 roll-forward), its database the one it is bound to.
typedef struct SQLU_AGENT_VIEW {
    uint32_t utilityState;        // SQLE_UTILITY_*
    uint32_t flags;               // the agent's flags word (bit 0 tested by the strict object check)
    int recoveryAgent;            // 1: the engine's recovery agent
    SQLB_GLOBALS* globals;        // the database's page store
    char folder[SQLU_NAME_SIZE];  // the database's folder with its trailing separator ("" unknown)
} SQLU_AGENT_VIEW;
void sqluAgentView(struct sqle_agent_privatecb* agent, SQLU_AGENT_VIEW* view);

// ------------------------------------------------- load log records

#define SQLU_LOAD_START_BODY_SIZE 456
#define SQLU_LOAD_OBJECT_SLOTS 6
#define SQLU_LOAD_SLOT_SIZE 72
#define SQLU_LOAD_SLOT_DESC_BYTES 48
#define SQLU_LOAD_OBJECT_LIST_OFFSET 12   // the object list that pending entries carry (444 bytes)
#define SQLU_LOAD_OBJECT_LIST_SIZE 444
#define SQLU_LOAD_POOL_COUNT_OFFSET 444
#define SQLU_LOAD_POOL_IDS_OFFSET 448
#define SQLU_LOAD_MAX_POOLS 3
#define SQLU_POOL_LIST_END 0xFFFE
// The log record kinds of a load.
#define SQLU_LR_LOAD_START 74
#define SQLU_LR_DELETE_START 75
#define SQLU_LR_DELETE_END 98
#define SQLU_LR_LOAD_START_COMP 106
#define SQLU_LR_LOAD_LOC 107
// Page 0's table descriptor record: the flag a load's undo sets; the load
// mark of the table control block's second flag word.
#define SQLU_TDR_LOAD_UNDONE 0x4000
#define SQLU_TCB_LOAD_MARK 0x2
// The slot flag bits.
#define SQLU_SLOT_SKIP 0x40
#define SQLU_SLOT_SELECT 0x20

// A load start body read field by field.
typedef struct SQLU_LOAD_START {
    int version2;                 // "LD02"
    uint16_t poolId;
    uint16_t tableId;
    uint8_t version1Flag;
    const uint8_t* slots;         // six 72-byte slots
    int32_t poolCount;            // 1 to 3
    uint16_t poolIds[SQLU_LOAD_MAX_POOLS];
} SQLU_LOAD_START;
// Checks and reads a load start (or compensation) body: its length 456, its
// tag, a pool count of 1 to 3 and the id list closed by 0xFFFE within its
// eight bytes, no id 0 or 0xFFFE among the counted ones. 0 or 0x87040055.
int sqluReadLoadStartBody(const void* body, uint32_t length, SQLU_LOAD_START* out);
// The object reference (12 bytes) of slot n, zero-extended into a descriptor.
void sqluSlotObject(const uint8_t* slots, int n, SQLB_OBJECT_DESC* object);
uint32_t sqluSlotFlags(const uint8_t* slots, int n);
// The temporary-file record body: pool and table ids (u16 each); 0 or 0x87040055.
int sqluReadLoadLocBody(const void* body, uint32_t length, uint16_t* poolId, uint16_t* tableId);
// Builds the load start body (zero-filled) from the pool list and the six
// descriptors' first 48 bytes.
void sqluBuildLoadStartBody(uint8_t* body, int version1, uint16_t poolId, uint16_t tableId,
                            const SQLB_OBJECT_DESC* objects, int32_t poolCount, const uint16_t* poolIds);

int sqluCheckPoolReplay(struct sqle_agent_privatecb* agent, const SQLP_LSN* recordLsn, uint16_t poolId,
                        int32_t* poolStatus, int32_t* replay, SQLD_RECOV_INFO* recovery);
int sqluCheckObjectReplay(struct sqle_agent_privatecb* agent, const SQLP_LSN* recordLsn,
                          const SQLB_OBJECT_DESC* object, SQLP_LSN* lifeLsn, int32_t* comparison, int32_t poolStatus,
                          int32_t* replay, SQLD_RECOV_INFO* recovery, int32_t* unavailable, int32_t strict,
                          int32_t equalAllowed, int32_t kind1Exception);
int sqluCheckPoolUndo(struct sqle_agent_privatecb* agent, uint16_t poolId, int32_t* undo, SQLD_RECOV_INFO* recovery);
int sqluMarkPage0Undone(struct sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* object, const SQLP_LSN* lsn);
void sqluResetTxnLoadObjects(struct sqle_agent_privatecb* agent);
void sqluAddTxnLoadObjects(struct sqle_agent_privatecb* agent, const uint8_t* slots, uint16_t poolId);
// The replay exports (the engine's datautil hooks).
int sqluProcessLoadStartLogRcd(struct sqle_agent_privatecb* agent, const void* body, uint32_t length,
                               const SQLP_LSN* lsn, void* recoveryInfo);
int sqluUndoLoadStartLogRecord(struct sqle_agent_privatecb* agent, const void* body, uint32_t length,
                               const SQLP_LSN* lsn, void* recoveryInfo);
int sqluRedoLoadStartCompensationLR(struct sqle_agent_privatecb* agent, const void* body, uint32_t length,
                                    const SQLP_LSN* lsn, void* recoveryInfo);
int sqluUndoLoadLocLR(struct sqle_agent_privatecb* agent, const void* body);
int sqluPlayLogRecIfCondRecovery(const SQLP_TENTRY* transaction, const void* body);
// A free-text line of the checks ("LOADID: %s\n%s %ld, %ld"), function 646, severity 3.
void sqluReplayLine(const char* text, long first, long second);

// ------------------------------------------------ utility support

// The load's lifeboat and control block, kept across calls in the agent's
// static data (loadControl); the control file keeps its lifeboat part.
// The delete phase's parameters, set by the driver before the agent runs
// the phase (its action 6): the exception table (pool and table 0: none),
// and what the phase leaves: the rows it deleted and the LSNs of its start
// and end records.
typedef struct SQLU_DELETE_PARMS {
    uint16_t exceptionPoolId;
    uint16_t exceptionTableId;
    uint64_t deletedRows;
    SQLP_LSN startLsn;
    SQLP_LSN endLsn;
} SQLU_DELETE_PARMS;

typedef struct sqlu_loadapi_load_cb {
    uint32_t poolId;
    uint32_t objectId;
    char logHeadFile[13];
    char logTailFile[13];
    uint32_t poolCount;
    uint16_t poolIds[SQLU_LOAD_OBJECT_SLOTS];
    SQLB_OBJECT_DESC objects[SQLU_LOAD_OBJECT_SLOTS];
    int32_t doCleanup;
    int32_t lifeboatRead;
    uint32_t lifeBoatDynSize;
    void* pucLifeBoatDyn;
    int32_t copyFlag;
    int32_t operationType;
    void* mediaHeader;
    void* sourceList;
    void* copyList;
    SQLD_TCB* tcb;
    int32_t tcbFixed;
    int32_t tempPoolsLatched;
    uint32_t oldAppStatus;
    SQLE_CALLBACK_RECORD* arrayCallback;  // the saved callback record of an array-input load
    // The load between the route-in's calls: non-zero while an array-input
    // load waits for its next buffer, its state (SQLU_ARRAY_*), the saved
    // request descriptor and its private pool, and whether the route-in set
    // SQLE_AGENT_FLAG_LOAD on the agent.
    int32_t arrayContinues;
    int32_t arrayState;
    struct LdReqDesc* savedRequest;
    SQLO_MEM_POOL requestPool;
    int32_t setAgentLoadFlag;
    char uniqueToken[SQLU_UNIQUE_TOKEN_SIZE];
    // The load agent's part (sqluvload): the common area while it is
    // attached, the flags word (SQLU_LCA_*) and its saved copy, the
    // remote-load and cross-load blocks, the header verification flag.
    struct sqlucacb* commonArea;
    uint32_t loadFlags;
    uint32_t savedLoadFlags;
    void* remoteLoad;
    void* crossLoad;
    int32_t verifyHeader;
    // The client stream of the call running now (the route-in's), or null;
    // a load that waits for the client's next call keeps its driver
    // request (clientLoad) and the load agent's run (agentRun) here.
    const SQLU_REMLD_INPUT* clientInput;
    void* clientLoad;
    void* agentRun;
    // The table-level load's LSNs: its start (load start's record), the
    // end of its delete phase, and the database's LSN when load end saved
    // the lifeboat for a later delete phase.
    SQLP_LSN startLsn;
    SQLP_LSN endLsn;
    SQLP_LSN databaseLsn;
    // What the driver moved to shared memory for the load's threads
    // (SQLU_SHARED_*), put back when the partition ends.
    uint32_t sharedCBFlags;
    SQLU_DELETE_PARMS deleteParms;
    // A partitioned load's coordinator: its request descriptor and its
    // object (sqlusMPPCoordinator), the nodes of the load, and whether its
    // sub-agents were interrupted (once per load).
    struct LdReqDesc* coordRequest;
    void* coordinator;
    uint8_t loadNodeMask[125];
    int32_t allSAsInterrupted;
    // The read-file sub-agent that runs on the thread now, or null.
    void* readFileSA;
} sqlu_loadapi_load_cb;
#define SQLU_ARRAY_ROWS 1      // rows are being passed
#define SQLU_ARRAY_ROWS_MORE 2
#define SQLU_ARRAY_REBUILD 4   // the request is rebuilt from the next request block
// The words of the load's callback record: the first five copied from the
// record it is chained in front of, then the mark of a call the route-in
// makes itself (no request block).
#define SQLU_LOADCB_COPIED_WORDS 5
#define SQLU_LOADCB_WORD_INTERNAL 5
#define SQLU_LCA_MEDIA_CONTINUE 0x1
#define SQLU_LCA_CLIENT_INPUT 0x2
#define SQLU_LCA_DELETE_PENDING 0x4

// The internal SQL request types.
#define SQLU_REQ_OPEN 5
#define SQLU_REQ_FETCH 6
#define SQLU_REQ_CLOSE 7
#define SQLU_REQ_PREPARE 9
#define SQLU_REQ_PREPARE2 10
#define SQLU_REQ_COMMIT 11
#define SQLU_REQ_ROLLBACK 12
#define SQLU_REQ_CURSOR 15
#define SQLU_REQ_GET_FID 35
#define SQLU_REQ_UC36 36
#define SQLU_REQ_LOCK_POOL 44
#define SQLU_REQ_USER_DEFAULTS 78
// Builds the request block of an internal SQL request (the caller set the
// entry count): 0 or -901 (sqlca set, probe "SQLUVUTL").
int sqlu_build_request(struct sqle_agent_privatecb* agent, const char* schema, const char* table, int32_t type,
                       void* d5, void* d6, void* d7, void* d8, void* d9, struct sqlca* ca,
                       struct sqle_kvtra* request, void* d11, void* d12, void* d13, void* d14, void* d15);
int sqlu_build_UCintfc(struct sqle_agent_privatecb* agent, const char* schema, const char* table, int32_t type,
                       void* d5, void* d6, void* d7, void* d8, void* d9, struct sqlca* ca, SQLE_UC_INTERFACE* uc,
                       void* d11, void* d12, void* d13, void* d14, void* d15);
// The out word of commit and rollback.
#define SQLU_COMMIT_DONE 0x1
#define SQLU_ROLLBACK_DONE 0x2
int sqluv_commit(struct sqle_agent_privatecb* agent, uint32_t* out, struct sqlca* ca, uint32_t option);
int sqluv_rollback(struct sqle_agent_privatecb* agent, uint32_t* out, struct sqlca* ca, int32_t mark);
// The table's lock (kind 'T'; held, or released at once when instant), its
// six object descriptors and its table spaces closed by 0xFFFE (from the
// table description's list when given): 0 or the engine's code.
typedef struct SQLU_TABLE_POOLS {
    uint16_t count;
    uint16_t poolIds[SQLU_LOAD_OBJECT_SLOTS];
} SQLU_TABLE_POOLS;
int sqluvLockTable(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t objectId, uint16_t* poolIds,
                   SQLB_OBJECT_DESC* objects, uint32_t* count, int32_t instant, int32_t force, int32_t subLoad,
                   const SQLU_TABLE_POOLS* tableInfo);
// Unique time stamps: "%04d%02d%02d%02d%02d%02d" local (15 bytes), GMT (may
// be null), the seconds (may be null). Exported.
void sqluv_gen_timestamp(char* local, char* gmt, uint32_t* seconds);
// The backup media header of a load copy (SQLU_MEDIA_HEADER_SIZE bytes): 0 or sqlogins's code.
#define SQLU_MEDIA_HEADER_SIZE 512
int sqluvInitMediaHeader(struct sqle_agent_privatecb* agent, uint8_t* header);
int sqluvEqualsDbLSN(struct sqle_agent_privatecb* agent, const SQLP_LSN* lsn);
// 1 when the agent's unit of work has written log records, else 0.
int sqluvLogStarted(struct sqle_agent_privatecb* agent);
// The audit rule of the utilities' records: 1 (record it) without the
// kernel's audit word, else when its bits ask for the outcome (bit 0 and
// bit 31 set, bit 1 for a negative SQL code, bit 2 for the others).
int sqluAuditWanted(int32_t sqlcode);
// 1 when any of the application's ten SQL slots is in use (a cursor of the
// unit of work is open), else 0.
int sqluvAnySlotInUse(struct sqle_agent_privatecb* agent);
// The table's file id (object id) and table space through request 35 on
// the agent's UC interface (sqlrr_getfid); `table` is the 128-byte table
// identity (its name, NUL-terminated within it). The two further outputs
// (may be null) are what the request also hands back: the table's flag
// word and the table space of its indexes. 0, or the SQLCODE set in `ca`
// (-204 for a table that is not there; -901 "SQLUVUTL" when the lookup
// failed).
#define SQLU_TABLE_IDENTITY_SIZE 128
int sqluvGetTableFid(struct sqle_agent_privatecb* agent, const char* schema, const char* table, uint16_t* fileId,
                     uint16_t* poolId, uint32_t* tableFlags, uint16_t* indexPoolId, struct sqlca* ca);
// The quiesce information of a table (sqlr_quiesce_table_info on this
// node): its table space, object id, its number of table spaces (the
// callers' "32-bit output") with their list (4 entries, closed by 0xFFFE),
// its kind character ('H' hierarchy, 'U', 'T' ordinary) as a 16-bit value,
// whether it was found and the kind-U flag. The engine's result.
int sqluvQuiesceTableInfo(const char* schema, const char* table, uint32_t* poolId, uint16_t* tableId,
                          uint32_t* poolCount, uint16_t* kind, int32_t* found, int32_t* kindU, uint16_t* poolList,
                          struct sqlca* ca);
// Unlatches its pools when it holds them, unfixes its table, frees its
// dynamic part and clears it (unless it keeps an array-input callback record).
void sqluvReleaseLifeboat(struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat);
// The table-space latches of `count` pools (a list may also end at 0xFFFE),
// taken exclusively in list order and released in list order. The callers
// that pass a mode pass 1, the only mode these calls take. A pool that is
// not there is reported and passed over.
void sqluvLatchPools(SQLB_GLOBALS* globals, const uint16_t* poolIds, uint32_t count);
void sqluvUnlatchPools(SQLB_GLOBALS* globals, const uint16_t* poolIds, uint32_t count);
// The work block of a quiesce or reconcile step (488 bytes): what its end
// (sqluvSetUtilityStatus) gives back.
#define SQLU_UTILITY_WORK_SIZE 488
typedef struct SQLU_UTILITY_WORK {
    uint32_t savedAppStatus;  // the application's status word when the step began
    int32_t poolsLatched;     // the pools of the list are latched
    int32_t tcbFixed;         // `tcb` is fixed
    uint32_t poolCount;
    SQLD_TCB* tcb;
    uint16_t poolIds[SQLU_LOAD_OBJECT_SLOTS + 2];
    SQLB_OBJECT_DESC objects[SQLU_LOAD_OBJECT_SLOTS];
    uint8_t reserved[40];
} SQLU_UTILITY_WORK;
// Ends a utility step: unless `keepStatus`, the agent leaves the utility
// state and the application gets its status word back (and its
// unit-of-work time, sqluStampUnitOfWork); the pools are unlatched, the
// table unfixed, the block cleared.
void sqluvSetUtilityStatus(struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLU_UTILITY_WORK* work,
                           int32_t keepStatus);
// The application's unit-of-work time after a utility's call into the
// relational layer: with the kernel's timing switch on, stamped with the
// engine time when it also asks for stamps, else cleared.
void sqluStampUnitOfWork(struct sqle_agent_privatecb* agent);
int sqluvWriteLoadStartLogRec(struct sqle_agent_privatecb* agent, const sqlu_loadapi_load_cb* lifeboat,
                              uint16_t poolId, uint16_t tableId, int32_t firstKind, SQLP_LSN* lsn);
int sqluvMediaListSize(const void* mediaList, uint32_t* size);
void sqluvMapZrcToSqlca(int32_t value, int32_t code, struct sqlca* ca);
int sqluvDumpLifeboat(const sqlu_loadapi_load_cb* lifeboat, uint32_t function, uint32_t probe);
// Code pages: a name converted with its length checked, the database's code
// page, upper-casing in it. Exported.
int sqluXlateStringAndCheckLength(char* string, struct sqle_agent_privatecb* agent, int32_t allowTruncation,
                                  int32_t appToDb, uint32_t bufferSize, struct sqlca* ca, uint32_t codepageA,
                                  uint32_t codepageB);
int sqluGetDBCodepage(sqle_dbcb* database, const char* databaseName, uint32_t* codepage);
int sqluUCaseStringWithDBCodep(char* string, int32_t useDbCodepage, const char* databaseName, uint32_t* codepage);

// ----------------------------------------------- load bookkeeping

// The application utility entry (SQLE_APP_UTILITY_ENTRY of the agent's
// application block): its flags and held-lock bits.
#define SQLU_APP_REGISTERED 0x1     // a load is registered
#define SQLU_APP_FIRST_COMMIT 0x2   // its first commit is still to come
#define SQLU_APP_COMMITTED 0x4      // its first commit is done
#define SQLU_APP_HAS_JOB 0x8        // it has a job in the resource table
#define SQLU_HELD_CATALOG_ROW 0x40  // the catalog-row lock is held across commits
#define SQLU_APP_SLOTS 6
// Registers the load in the entry under its latch; an entry registered
// under another unique token is a stale one: "stale app cb!" and the
// engine stops (sqle_panic).
void sqluSetAppUtilityState(struct sqle_agent_privatecb* agent, uint32_t online, uint32_t tableId, uint32_t poolCount,
                            const uint16_t* poolIds, uint16_t catalogTableId, uint16_t catalogPoolId,
                            uint16_t filePoolId);
// Copies the entry's fields (the id list closed by 0xFFFE: 7 entries);
// `filePoolId` may be null.
void sqluGetAppUtilityState(struct sqle_agent_privatecb* agent, uint32_t* online, uint32_t* tableId,
                            uint32_t* poolCount, uint16_t* poolIds, uint16_t* catalogTableId, uint16_t* catalogPoolId,
                            uint16_t* filePoolId);
void sqluSetAppUtilityFlag(struct sqle_agent_privatecb* agent, uint32_t bits);
// The given held-lock bits that are set (0 while no table space is
// registered), cleared when `clear` is set.
uint32_t sqluTestAppUtilityFlag(struct sqle_agent_privatecb* agent, int32_t clear, uint32_t bits);
void sqluSetPoolLoadFlag(struct sqle_agent_privatecb* agent, uint16_t poolId);
void sqluSetPoolLockFlag(struct sqle_agent_privatecb* agent, uint16_t poolId);
// The slot's flag of the pool (0 when it is not registered), reset when asked.
void sqluTestPoolLoadFlag(struct sqle_agent_privatecb* agent, uint16_t poolId, int32_t reset, uint32_t* value);
uint32_t sqluTestPoolLockFlag(struct sqle_agent_privatecb* agent, int32_t clear, uint16_t poolId);
// Releases the entry's file token (sqlbReleaseFileToken): 0 or the engine's code.
int sqluReleaseFileToken(struct sqle_agent_privatecb* agent);
// Clears the entry (all but its latch): the load is no longer registered.
void sqluClearAppUtilityEntry(struct sqle_agent_privatecb* agent);

// The load list and the resource table of a database, anchored in its
// block: the list at `loadList` under `loadListLatch`, then each element's
// latch; the resource table at `resourceTable` under `loadListSLatch`
// (shared or exclusive), then each table element's latch.
typedef sqle_dbcb SQLU_LOAD_ANCHOR;
// A name as the list keeps it: its length, then its bytes.
typedef struct SQLU_NAME_BLOCK {
    uint16_t length;
    char text[1];  // `length` bytes (the block is allocated with room for them)
} SQLU_NAME_BLOCK;
#define SQLU_LOAD_PROGRESS_SIZE 72
#define SQLU_LLST_KEEP 0x1  // the element outlives its load agent (a partitioned sub-load)
typedef struct SQLU_LOAD_LIST_ELEM {
    uint32_t poolId;
    uint32_t tableId;
    SQLU_NAME_BLOCK* schema;
    SQLU_NAME_BLOCK* table;
    uint32_t word1;
    uint32_t flags;  // SQLU_LLST_*
    uint32_t word2;
    uint32_t word3;
    uint32_t counter;
    uint32_t word4;
    uint8_t progress[SQLU_LOAD_PROGRESS_SIZE];
    SQLO_LATCH latch;
    uint32_t liveness;      // raised by each touch of its owner
    uint32_t appId;         // the owner's application (its handle)
    uint64_t touchedMs;     // engine time of its creation or last touch (ms)
    int32_t messageReaders; // load queries reading its message file now (under `latch`)
    struct SQLU_LOAD_LIST_ELEM* next;
    struct SQLU_LOAD_LIST_ELEM* prev;
} SQLU_LOAD_LIST_ELEM;
// The time without a touch after which another load takes an element over.
#define SQLU_LLST_TAKEOVER_MS 60000
#define SQLU_LLST_POLL_MS 10
// The element of the table, made or taken over: one of the same
// application at once, one kept after its ended sub-load (SQLU_LLST_KEEP)
// that no query reads at once, another's once its owner has not touched
// it for SQLU_LLST_TAKEOVER_MS of engine time (polled every 10 ms, no
// latch held while asleep). 0 or the memory code.
int sqlullstCreate(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId, const SQLU_NAME_BLOCK* schema,
                   const SQLU_NAME_BLOCK* table, uint32_t appId, SQLU_LOAD_LIST_ELEM** element);
// Takes the list latch (held until sqlullstRelease) and finds the table's
// element (null when none), with its latch too when asked.
int sqlullstFind(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId, int32_t takeLatch,
                 SQLU_LOAD_LIST_ELEM** element);
void sqlullstRelease(SQLU_LOAD_ANCHOR* anchor);
// 1 when `appId` still owns the table's element (its liveness is raised), else 0.
int sqlullstTouch(SQLU_LOAD_ANCHOR* anchor, uint32_t appId, uint32_t poolId, uint32_t tableId);
// Unlinks and frees the element when it is in the list and the agent's
// application owns it, or it is kept after its ended sub-load
// (SQLU_LLST_KEEP); anything else changes nothing. 0 or SQLO_CALL_FAILED.
int sqlullstRemove(struct sqle_agent_privatecb* agent, SQLU_LOAD_LIST_ELEM* element);
uint32_t sqlullstCount(SQLU_LOAD_ANCHOR* anchor);
int sqlullstClear(SQLU_LOAD_ANCHOR* anchor);
// Frees every element of the loads' resource table, with its jobs.
void sqlullstClearJobs(SQLU_LOAD_ANCHOR* anchor);
// The engine's call at a database's close, once its agents have ended:
// the load list and the resource table freed.
void sqluDatabaseClose(sqle_dbcb* db);
// Takes the list latch (held until sqlullstRelease) and finds the element
// whose schema and table name equal the given ones whole (null when none).
int sqlullstFindByName(SQLU_LOAD_ANCHOR* anchor, const SQLU_NAME_BLOCK* schema, const SQLU_NAME_BLOCK* table,
                       SQLU_LOAD_LIST_ELEM** element);
// A job of a partitioned load on a table: three lists of partition numbers.
#define SQLU_JOB_LISTS 3
#define SQLU_MAX_PARTITIONS 1000
typedef struct SQLU_LOAD_JOB {
    struct SQLU_LOAD_JOB* next;
    uint32_t appId;
    uint32_t counts[SQLU_JOB_LISTS];
    uint16_t* partitions[SQLU_JOB_LISTS];
} SQLU_LOAD_JOB;
#define SQLU_SQLCODE_JOB_EXISTS (-3012)
// Adds a copy of `job` (its lists copied) for the agent's application:
// 0, -3012 when the application has a job on the table, or the memory code;
// sets SQLU_APP_HAS_JOB in the application's utility entry.
int sqlullstAddJob(struct sqle_agent_privatecb* agent, uint32_t poolId, uint32_t tableId, const SQLU_LOAD_JOB* job);
// Removes the application's job (when the entry says it has one) and the
// table element once it has none.
void sqlullstRemoveJob(struct sqle_agent_privatecb* agent, uint32_t poolId, uint32_t tableId);
// The table's totals and partition bit sets (partition n: bit 7 - n % 8 of byte n / 8).
#define SQLU_PARTITION_SET_SIZE 125
typedef struct SQLU_RESOURCE_SUMMARY {
    uint32_t totals[SQLU_JOB_LISTS];
    uint8_t sets[SQLU_JOB_LISTS][SQLU_PARTITION_SET_SIZE];
} SQLU_RESOURCE_SUMMARY;
int sqlullstGetEntry(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId, SQLU_RESOURCE_SUMMARY* summary);

// A load's lock request on an object (the request's mark set).
SQLP_LOCK_REQUEST sqluLockRequest(uint8_t kind, uint16_t pool, uint16_t object, uint32_t mode, uint32_t duration,
                                  uint32_t attributes);

// The load's locks. Held bits of the utility entry (heldLocks):
#define SQLU_HELD_TABLE 0x1         // 'T' on the table, mode U (online) or X
#define SQLU_HELD_TABLE_OBJECT 0x2  // 't', mode IX, online loads
#define SQLU_HELD_LOAD_N 0x4        // 'n', mode IX (set by its taker)
#define SQLU_HELD_CATALOG 0x8       // 'T' on the catalog table, mode IS
#define SQLU_HELD_INDEX_COPY 0x10   // 'p' on the index-copy table space, mode IS, online loads
#define SQLU_HELD_LOAD_BIG_N 0x20   // 'N', mode IX (set by its taker)
#define SQLU_HELD_LOAD_OBJECT 0x80  // 'o', mode S, online loads
// Holds every lock of the load across commits (the table spaces of an
// online load in the mode already granted, kept per slot in the entry's
// lock flags); the held bits are set only once all are held, and on the
// first failure everything taken is unheld. 0 or the engine's code.
int sqluHoldLocks(struct sqle_agent_privatecb* agent);
// Ends the hold of every lock the entry marks held, each in the mode it
// was held in; their bits are cleared. 0 or the first table-space
// failure, else the first other one.
int sqluUnholdLocks(struct sqle_agent_privatecb* agent);
// Table-space locks ('p', duration unit) in ascending id order, each id
// once; the first failure stops (its code mapped into `ca`, probe "SQLULCKP").
int sqlulckp(struct sqle_agent_privatecb* agent, const uint16_t* poolIds, uint32_t count, uint32_t mode,
             int32_t force, struct sqlca* ca);
// The held table-space locks lowered to `mode` in list order (probe "SQLUDPLK").
int sqludplk(struct sqle_agent_privatecb* agent, const uint16_t* poolIds, uint32_t count, uint32_t mode,
             struct sqlca* ca);

// The catalog-row lock ('R' on the table's catalog row), held across the
// load's first commit and then lowered: its name, as the catalog gives it.
typedef struct SQLU_ROW_LOCK_NAME {
    uint16_t poolId;
    uint16_t objectId;
    uint32_t rowId;
} SQLU_ROW_LOCK_NAME;
#define SQLU_FN_LOCK_CATALOG_ROW 1662
#define SQLU_FN_RELEASE_CATALOG_ROW 1663
#define SQLU_FN_DOWNGRADE_CATALOG_ROW 1664
#define SQLU_CATALOG_ROW_ATTEMPTS 10
// Holds the lock (mode U, with hold) under the entry's latch, at most 10
// attempts: `held` 1 once held (bit 0x40 of the entry and its name kept).
// 0 or the lock manager's negative code; a warning becomes 0.
int sqluLockSysTablesRow(struct sqle_agent_privatecb* agent, const SQLU_ROW_LOCK_NAME* name, int32_t* held);
// Ends the hold of the lock the entry marks held: `released` 1 when there was one.
int sqluReleaseSysTablesRow(struct sqle_agent_privatecb* agent, int32_t* released);
// Lowers the remembered lock to `mode`: `downgraded` 1 when there was one.
int sqluDowngradeSysTablesRow(struct sqle_agent_privatecb* agent, uint32_t mode, int32_t* downgraded);
// The first commit of a new load, with the table's catalog row held across
// it (mode U) and lowered to IN after it, on the catalog partition: 0 or
// the SQL code set in `ca` (probe "SQLUCOM1"): the lock's failure mapped,
// -2038 "Unable to lock SYSTABLES." when it was not held, -901 "Error
// during initial load commit." when the commit failed. Other partitions
// ask the catalog partition through a micro task, which is not in the
// library yet: -2038 naming it.
#define SQLU_CATALOG_ROW_AFTER_COMMIT SQLP_MODE_IN
int sqluInitialLoadCommit(struct sqle_agent_privatecb* agent, const SQLU_ROW_LOCK_NAME* name, struct sqlca* ca);
// The states of the load's `count` pools, read under their table-space
// latches (taken here unless `latched` says the caller holds them; it is
// left as it came): each flag asked for (null: not asked) gets 1 or 0:
// no pool is backup pending; all are delete pending, or load pending, with
// the table (poolId, tableId) as the owner the engine recorded; none is
// delete pending, or load pending, whoever set it; all are quiesced
// exclusive with the table among their quiescers. 0, or the engine's code
// after the diagnostic "Failed to obtain pool state.".
int sqluCheckPoolStates(struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, uint16_t poolId, uint16_t tableId,
                        uint32_t count, int32_t* latched, const uint16_t* poolIds, int32_t* noneBackupPending,
                        int32_t* allDeletePending, int32_t* noneDeletePending, int32_t* allLoadPending,
                        int32_t* noneLoadPending, int32_t* allQuiescedExclusive);
// Clears `bits` of the pools' states on those of the `count` pools that
// have them (read under their table-space latches, changed together).
// 0 or the engine's code.
int sqluResetPoolLoadState(struct sqle_agent_privatecb* agent, uint32_t count, const uint16_t* poolIds, uint32_t bits);
// The table spaces of the load's table (the catalog information's list)
// locked share, marked load in progress (each registered pool's flag set),
// and put into backup pending where they are not yet, the tables with an
// object in those locked share first. On failure the sqlca gets the code
// (probe "SQLUVTL2"); a refused state names `actionToken` and the reason
// (1 a conflicting state, 4 too many quiescers).
#ifdef __cplusplus
class sqluTableInfo;
int sqluSetPoolsBackupPending(struct sqle_agent_privatecb* agent, const sqluTableInfo* info, int force,
                              const char* actionToken, struct sqlca* ca);
#endif
// The steps of a load on its table. An interrupt of the agent between two
// objects ends a flush or purge with SQLU_RC_INTERRUPTED.
#define SQLU_RC_INTERRUPTED ((int32_t)0x80000003)
// Writes the table's buffered pages (data, index, long-field, LOB objects)
// and, unless `flushOnly`, drops them from the buffer pool: 0 or the code.
int sqluFlushPurgeTable(struct sqle_agent_privatecb* agent, const SQLD_TCB* tcb, int32_t flushOnly);
// Drops every buffered page of the table's objects up to their ends,
// unwritten: 0 or the first negative code.
int sqluPurgeTablePages(struct sqle_agent_privatecb* agent, const SQLD_TCB* tcb);
// Adds the table to the database's load list for the agent's application;
// the schema is padded with blanks to 8 characters and kept whole. 0,
// -3012 (no memory for the names) or -3011 (the list refused it).
int sqluCreateLoadListElement(struct sqle_agent_privatecb* agent, const char* schema, uint16_t schemaLength,
                              const char* table, uint16_t tableLength, uint16_t poolId, uint16_t tableId);
// The temporary-file record (type 107) of the table, inside a savepoint: 0
// or the code.
int sqluWriteLoadLocLogRecord(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId);
// Direct page I/O of a load (exported hooks). The flag slots say whether
// writes to objects of a kind are buffered: 0 data, 1 index, 2 index in
// another table space (kind byte SQLB_OBJ_OTHER_POOL), 3 to 5 kinds 2 to 4.
typedef struct sqluBufferedIOFlags {
    uint8_t slot[6];
} sqluBufferedIOFlags;
#define SQLU_PAGE_IN_BUFFER_POOL 0x1  // page flag: the page may be cached and is updated there
#define SQLU_PAGE_ASYNC_OK 0x2        // page flag: an asynchronous write is allowed
#define SQLU_TOLERATE_NOT_FOUND 0x1   // a read's SQLO_NOT_FOUND is the caller's
#define SQLU_TOLERATE_END_OF_FILE 0x2 // a read's SQLO_END_OF_FILE is the caller's
int sqluBufferedIOEnabled(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, const sqluBufferedIOFlags* flags);
int sqluFlushBufferedIO(struct sqle_agent_privatecb* agent, const SQLD_TCB* tcb, int wholeTable,
                        const SQLB_OBJECT_DESC* extra, const sqluBufferedIOFlags* flags);
int sqluDirectWrite(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, SQLB_PAGE* page, uint32_t pageFlags,
                    const sqluBufferedIOFlags* flags);
int sqluDirectRead(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, SQLB_PAGE* buffer, unsigned long firstPage,
                   int count, uint16_t addressing, uint32_t noVerifyOption, uint32_t tolerate);
int sqluCbCompleteNoop(SQLE_UC_INTERFACE* uc, int value);
// The end of an array-input load: its callback record out of the agent's
// callback chain and freed, the whole control block cleared.
void sqluLoadAPICBCleanup(sqlu_loadapi_load_cb* cb);
// The function of the load's callback record, which the agent calls when
// the application's request is torn down: -1224 into the load's sqlca, the
// remote-load block's request status SQLU_REMLD_ENDED, the route-in called
// without a request to end the load, the next record's function (with its
// own record) and the clean-up. Answers what the next function answered.
int sqluLoadAPIEndCallback(SQLE_CALLBACK_RECORD* record);
// The exported callbacks of the engine's commit and rollback drivers, on
// the agent that ends its unit of work: they settle the load the
// application's entry registers (first commit, end commit, rollback).
int sqluCommitCallBack(void);
int sqluRollBackCallBack(void);

#ifdef __cplusplus
// The sections a partitioned load query exchanges with the read-file and
// clean-up sub-agents of each node (partrf).
class sqlusReadFileRequest;
class sqlusReadFileReply;
class sqlusCleanupRequest;
class sqlusWordSection;
typedef sqlusReadFileRequest sqluReadFileReq;
typedef sqlusReadFileReply sqluReadFileReply;
typedef sqlusCleanupRequest sqluCleanupReq;
typedef sqlusWordSection sqluCleanupReply;
#endif

// The partition work area of a partitioned load (991664 bytes, kept in the
// agent's static data, catalogWorkArea): which partition plays which role
// (six sections of 1000 entries) and how far the coordinator has got.
#define SQLU_PARTITION_AREA_SIZE 991664
#define SQLU_AREA_SECTIONS 6
#define SQLU_AREA_PARTITIONS 1000
#define SQLU_AREA_ALL_DONE 6
#define SQLU_AREA_FILLED 0x1      // area flag: filled for a load
#define SQLU_AREA_PLAIN_TABLE 0x10  // area flag: a table of kind 0, 2 or 3
#define SQLU_ENTRY_ASK 0x1
#define SQLU_ENTRY_ASKED_MORE 0x2
#define SQLU_ENTRY_DONE 0x4
#define SQLU_ENTRY_FAILED 0x8
#define SQLU_PARTITION_LOAD_SET 0x20  // an entry's load state when set
typedef struct SQLU_PARTITION_ENTRY {
    uint32_t flags;         // word 0: SQLU_ENTRY_*
    uint32_t word1;
    uint32_t words2[2];     // cleared when the entry is set
    struct sqlca ca;        // words 4 to 37: the partition's status
    uint32_t loadState;     // word 38
    uint32_t word39;
} SQLU_PARTITION_ENTRY;
typedef struct SQLU_AREA_SECTION {
    uint32_t flags;
    uint32_t current;       // the current partition
    uint32_t remaining;     // partitions still to answer
    uint32_t word3;
    SQLU_PARTITION_ENTRY entries[SQLU_AREA_PARTITIONS];  // entry p for partition p
} SQLU_AREA_SECTION;
#define SQLU_AREA_TABLE_NAME 132
#define SQLU_AREA_REPLIES 27404
typedef struct SQLU_PARTITION_AREA {
    uint32_t flags;         // SQLU_AREA_*
    uint32_t requestWords[2];
    uint32_t currentSection;  // 0 to 5; SQLU_AREA_ALL_DONE
    SQLU_AREA_SECTION sections[SQLU_AREA_SECTIONS];
    uint32_t tailWord;
    uint16_t requestKind;
    uint16_t requestPartition;
    uint32_t started;
    uint8_t replies[SQLU_AREA_REPLIES];
    uint32_t replyCount;
    uint32_t cleanup[SQLU_AREA_PARTITIONS];  // 1 to clean up, 4 cleaned, 8 failed
    char tableName[SQLU_AREA_TABLE_NAME];
} SQLU_PARTITION_AREA;
// The agent's area, made (zeroed) on first use: 0 or the memory code, the
// output left alone on a failure. Free gives it back (the load query's end).
int sqluGetCatalogWorkArea(SQLU_PARTITION_AREA** area);
void sqluClearCatalogWorkArea(SQLU_PARTITION_AREA* area);
void sqluFreeCatalogWorkArea(void);
// The roles of a load's partitions as its catalog description gives them:
// the request's own partition, the two partition lists, the table's kind
// word and name.
typedef struct SQLU_PARTITION_ROLES {
    int16_t partition;
    uint16_t tableKind;
    const int16_t* firstList;
    uint32_t firstCount;
    const int16_t* secondList;
    uint32_t secondCount;
    const char* tableName;
} SQLU_PARTITION_ROLES;
// Fills the sections for the load (the area cleared first unless section
// 0's entry of the partition holds exactly SQLU_ENTRY_ASK: a second set of
// the same load). A list of more than 1000 partitions, or a partition
// number outside 0 to 999, is refused with -2038 naming it, the area untouched.
int sqluCatalogSetEntry(SQLU_PARTITION_AREA* area, const SQLU_PARTITION_ROLES* roles,
                        struct sqle_agent_privatecb* agent, struct sqlca* ca);
// The roles of the partitioned loads running on this node, published by
// their coordinators (keyed by the database block and the table's ids), so
// that a LOAD QUERY from any connection of the node fills its own area
// from them: publish 0 or the memory code (a second publish of the same
// table replaces the first), withdraw only the owner's. Fill: 1 with the
// area filled and marked observed, 0 when no load of the table is
// published, else the set's code.
#define SQLU_AREA_OBSERVED 0x20  // area flag: filled from a running load's published roles
int sqluPublishPartitionRoles(const void* database, uint16_t poolId, uint16_t tableId, const void* owner,
                              const SQLU_PARTITION_ROLES* roles);
void sqluWithdrawPartitionRoles(const void* database, uint16_t poolId, uint16_t tableId, const void* owner);
int sqluFillFromPublishedRoles(SQLU_PARTITION_AREA* area, const void* database, uint16_t poolId, uint16_t tableId,
                               struct sqle_agent_privatecb* agent, struct sqlca* ca);
// The load state of every partition of the second list (section 3) of the
// agent's area: 32 from the commit callback, 64 from the rollback one.
#define SQLU_PARTITION_COMMITTED 32
#define SQLU_PARTITION_ROLLED_BACK 64
void sqluSetPartitionLoadState(uint32_t value);
// The quiesce route-in (exported): request 22's parameters 3, 4, 5 and its
// sqlca (parameter 0).
uint32_t sqluvqdp_route_in(struct sqle_kvtra* request);
// QUIESCE TABLESPACES FOR TABLE (exported): the schema and table name in
// the database's code page, the mode (0 share, 1 intent to update, 2
// exclusive, 9 and 10 reset) with SQLU_QUIESCE_NO_HISTORY, the agent's
// static data, the sqlca. 0, or SQLE_REPLY_ERROR whenever the sqlca holds
// a non-zero SQL code, with the rollback's bit when it rolled back.
uint32_t sqluvqdp(const char* schema, const char* table, uint32_t request, SQLO_STATIC_DATA* staticData,
                  struct sqlca* ca);
// RECONCILE of a table's DATALINK values (exported): the agent, the
// schema and table, the exception table (empty or "VERIFY_ONLY": none),
// the DATALINK support's item, the report base name ("%s.ulk", "%s.exp",
// "%s.rid" are made by the run; an existing one is refused), the static
// data, the sqlca. 0, 1161, 1162, 2077, or a negative code with the sqlca set.
int32_t sqlurcon(struct sqle_agent_privatecb* agent, const char* schema, const char* table,
                 const char* exceptionSchema, const char* exceptionTable, const void* item, const char* reportBase,
                 SQLO_STATIC_DATA* staticData, struct sqlca* ca);
int32_t sqluDoReconcile(struct sqle_agent_privatecb* agent, const char* schema, const char* table,
                        const char* exceptionSchema, const char* exceptionTable, const void* item,
                        const char* reportBase, uint16_t poolId, uint16_t tableId, struct sqlca* ca);

// The DATALINK file managers as a reconcile meets them. Linked-file support
// is off in this engine: no support is installed, and a table with DATALINK
// columns answers -2554 "1" "VUKL File Manager". With one installed (tests
// install a fake manager of their own), the reconcile reads the table and
// asks the support about every DATALINK value; each value whose file is
// missing is one 12-byte record {row id, column number, reason} of the
// ".rid" file, and those rows are copied into the exception table.
#define SQLU_DL_LINKED 0        // check: the value's file is there and linked
#define SQLU_DL_FILE_MISSING 1  // check: the file is missing; the row is an exception
#define SQLU_DL_NO_METADATA 2   // check: the manager lacks the metadata of the column
#define SQLU_DL_STATE_COMPLETE 1
#define SQLU_DL_STATE_PENDING 2
#define SQLU_DL_ENTRY_SET 1
#define SQLU_DL_ENTRY_GET 2
#define SQLU_DL_ENTRY_CLEANUP 3
#define SQLU_DL_MANAGERS_DOWN ((int32_t)0x806900CA)  // exception processing met a manager that is down
#define SQLU_DL_MAX_MANAGERS 16
#define SQLU_DL_NAME_SIZE 128
#define SQLU_DL_RID_RECORD 12
typedef struct SQLU_DATALINK_SUPPORT {
    void* context;
    // One DATALINK value of a row: its manager (id, kind, name of at most
    // SQLU_DL_NAME_SIZE - 1 bytes) and SQLU_DL_LINKED, _FILE_MISSING or
    // _NO_METADATA (with `reason`), or a negative code: the read fails.
    int32_t (*check)(void* context, uint32_t column, const uint8_t* value, uint32_t length, int32_t* manager,
                     int32_t* kind, char* name, uint32_t* reason);
    // The end of the read on one manager: its reconcile state (SQLU_DL_STATE_*).
    int32_t (*finish)(void* context, int32_t manager, uint32_t* state);
    // One exception (a row's value whose file is missing) handed to its
    // manager: 0, or SQLU_DL_MANAGERS_DOWN.
    int32_t (*exception)(void* context, uint32_t rid, uint32_t column);
    // A manager's reconcile entry: SQLU_DL_ENTRY_SET (the state given),
    // _GET (the state out), _CLEANUP. 0 or the manager's code.
    int32_t (*entry)(void* context, int32_t manager, uint32_t operation, uint32_t* state);
} SQLU_DATALINK_SUPPORT;
// Installs the support (null: off again); the caller keeps it alive while installed.
void sqluSetDatalinkSupport(const SQLU_DATALINK_SUPPORT* support);
// The support installed, or null: DATALINK support is off.
const SQLU_DATALINK_SUPPORT* sqluDatalinkSupport(void);
// The reconcile route-in (exported): request 21's entries 0 to 5 in the
// triplets 1 to 6 behind the sqlca. Without DATALINK support -2554
// "DATALINKS=NO. Set DATALINKS YES to use RECONCILE" and SQLE_REPLY_FAILED;
// else 0, the reconcile's 1161, 1162 and 2077 kept under the probe
// "SQLURCON" and any other code short of an error made -2554.
uint32_t sqlurcon_route_in(struct sqle_kvtra* request);
// The unload route-in (exported): one request of a table's unload. Its
// triplets behind the sqlca (triplet 0, which gets the final sqlca): 1 the
// table name (to its terminator), 2 the schema (8 bytes), 3 the operation
// (32-bit: 0 start, 2 history, 5 combined, 9 rollback), 4 set when the
// history block is given, 5 the sub-operation of operation 5 (16-bit,
// optional: 0), 6 the history block (its media type, then one terminated
// location text of at most 255 bytes per session). The names are converted
// into the database's code page and sqluvtun runs; the conversation's work
// area lives in the application's utility slot from the request that
// leaves the agent unloading to the one that ends the unload, and the
// application's end (the abort caller action) rolls an open unload back.
// A block or request it cannot read: -2038 and SQLE_REPLY_FAILED; else
// sqluvtun's reply flags without SQLU_UNLOAD_REPLY_ERROR (the sqlca tells).
uint32_t sqluvtun_route_in(struct sqle_kvtra* request);
// The unload's history block (`length` bytes): its media type, then
// terminated location texts. `sessions` gets their count and, with `out`,
// the first `room` of them are filled. 0, or SQLU_UNLOAD_HISTORY_REFUSED
// (nothing to trust) for a block without its type, a text without its
// terminator or longer than an entry holds, more than
// SQLU_UNLOAD_HISTORY_SESSIONS texts, or more than `room` with `out`.
#define SQLU_UNLOAD_HISTORY_REFUSED (-2038)
#define SQLU_UNLOAD_HISTORY_SESSIONS 999
struct sqlu_location_entry;
int sqluUnloadHistoryBlock(const void* block, uint32_t length, struct sqlu_location_entry* out, uint32_t room,
                           char* mediaType, uint32_t* sessions);
// The records of a reconcile's ".rid" bytes, 12 each: 0 with `count`
// records in `out`, or SQLU_DL_RID_CUT when the bytes end inside a record
// or `room` cannot hold them (nothing taken).
#define SQLU_DL_RID_CUT (-1)
typedef struct SQLU_DL_RID_ENTRY {
    uint32_t rid, column, reason;
} SQLU_DL_RID_ENTRY;
int32_t sqluReconcileRidRecords(const uint8_t* data, size_t size, SQLU_DL_RID_ENTRY* out, size_t room, size_t* count);
// The exceptions of a reconcile's ".rid" file (`ridName`): its records read
// (a length that is not a multiple of 12: "Error reading RID file"),
// sorted by row id, each handed to its manager and, with an exception table
// (`exception` not null), the row copied there with the reconcile's time
// stamp (one more column) and the text "00001L%.5d" + detail (two more).
// 0, SQLU_DL_MANAGERS_DOWN, or the first failure's code.
int32_t sqluSortAndProcessExceptions(struct sqle_agent_privatecb* agent, const SQLU_DATALINK_SUPPORT* support,
                                     SQLD_TCB* table, SQLD_TCB* exception, const char* ridName,
                                     const uint8_t* timestamp);

// ------------------------------------------------- load entry and driver

// The load route-in (exported): a load request, each later call of an
// array-input load, or (request null) the call that ends such a load; the
// reply flags (SQLU_REPLY_*). First slice: an end request or a call without
// a request when no array load continues returns at once; a continuing
// load is ended through the driver, its descriptor and pool freed; a new
// load and the rows of a continuing one answer -2038 "sqluvtld_route_in".
#define SQLU_REPLY_ERROR 0x40
#define SQLU_REPLY_SETUP_FAILED 0x20000
#define SQLU_REPLY_FAILED 0x20040
uint32_t sqluvtld_route_in(struct sqle_kvtra* request, struct sqlca* ca);
// Chains the load's callback record (function sqluLoadAPIEndCallback) in
// front of the agent's callback chain and keeps it in the control block:
// 0, or SQLO_AREA_TOO_SMALL when it cannot be allocated.
int sqluChainLoadEndCallback(SQLO_STATIC_DATA* staticData, sqlu_loadapi_load_cb* cb);
// The load table driver (descriptor, partitioned-load context or null, the
// agent's static data): the reply flags. First slice: -2038 "sqluvtld" in
// the descriptor's sqlca unless it holds a failure already, and a load it
// cannot run does not continue.
uint32_t sqluvtld(struct LdReqDesc* request, void* partitionedContext, SQLO_STATIC_DATA* staticData);

// ---------------------------------------- the table-level load (loadtable/)

// What load start and load end read of the request: the user's
// temporary-files path (null or empty: none), the source list (a 'Q'
// list is replaced by load end, the pointer then following it), the
// NONRECOVERABLE, online and force flags, the catalog description's flag
// word and kind (bit 0 with kind 0 or 2 asks for lock attribute 1), the
// optional second table, the 64-bit counter of the result block (non-zero:
// load end's page 0 record takes the control file's page counts) and the
// catalog information whose table spaces a load without a copy puts into
// backup pending.
#ifdef __cplusplus
class sqluTableInfo;
#else
typedef struct sqluTableInfo sqluTableInfo;
#endif
typedef struct SQLU_LOAD_TABLE_OPTIONS {
    const char* tempPath;
    struct sqlu_media_list* sourceList;
    uint16_t nonRecoverable;
    uint16_t online;
    uint16_t force;
    uint16_t catalogKind;
    uint32_t catalogFlags;
    uint16_t secondPoolId;
    uint16_t secondTableId;
    uint32_t secondPresent;
    uint64_t resultCounter;
    const sqluTableInfo* tableInfo;
    uint16_t indexCopyPoolId;  // the index-copy table space (0: none)
} SQLU_LOAD_TABLE_OPTIONS;
// Load start (exported): the checks, locks, states, log records, load list
// and working files of a new INSERT, REPLACE or 'A' load of the table, on
// the agent in the load's unit of work; on return the table is fixed in
// the lifeboat, the locks are held across commits and the control file is
// closed. The first failure's code (the sqlca set, "Load Error: " logged,
// the lifeboat's do-cleanup flag set) or 0.
int sqluLoadTableStart(const char* schema, const char* table, const SQLU_LOAD_TABLE_OPTIONS* options, char action,
                       int32_t copyFlag, struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                       sqlu_loadapi_load_cb* lifeboat, uint16_t poolId, uint16_t tableId, uint16_t indexCopyPoolId,
                       SQLP_LSN* startLsn, struct sqlca* ca, int32_t* loadPending);
// Load end (exported): after the load phase, the pending entries of the
// load's unit queued in their order (26, 15, 19, 18 or 28, 33, 35, 32,
// 30, 23; the PILSN reset between), load pending cleared in the unit; with
// `lifeboatFlag` the lifeboat saved in the control file and nothing
// queued. A 'Q' source list is replaced (the caller's pointer follows).
// 0 or the first failure (the lifeboat's do-cleanup flag set).
int sqluLoadTableEnd(const char* schema, const char* table, const SQLU_LOAD_TABLE_OPTIONS* options, char action,
                     int32_t copyFlag, struct sqlu_media_list** sourceList, struct sqlu_media_list* copyList,
                     uint16_t poolId, uint16_t tableId, int32_t skip, struct sqle_agent_privatecb* agent,
                     SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat, int32_t lifeboatFlag, uint8_t* mediaHeader,
                     struct sqlca* ca);
// The end of a load resumed after its load phase (exported): copy flag,
// source list and action from the lifeboat, the copy's header from the
// caller; the entries in the resumed order (26, 15, 19 and 28 or 18, 33,
// 35, 32 reading the control file, 24 with a copy, 30, 23).
int sqluLoadTableEndResumed(const char* schema, const char* table, const SQLU_LOAD_TABLE_OPTIONS* options,
                            uint8_t* mediaHeader, struct sqlu_media_list* copyList, uint16_t poolId, uint16_t tableId,
                            struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat,
                            struct sqlca* ca);
// The page 0 entry (kind 32) of load end: with `readControlFile` the page
// counts of the control file's phase record. The pending list's code.
int sqluWritePage0Update(struct sqle_agent_privatecb* agent, char action, const SQLB_OBJECT_DESC* data,
                         int32_t readControlFile, uint32_t metaRoot, sqlu_loadapi_load_cb* lifeboat);
// The pending entries' processor (exported): the engine's pending hook.
int sqlu_process_pending_operation(struct sqle_agent_privatecb* agent, uint32_t action, void* entry,
                                   const SQLP_LSN* lsn, void* element, uint32_t* out, void* recoveryInfo);

// The block map of an MDC table at load end (loadmdc): the load's bits
// cleared; a terminate also empties the blocks the load took below the
// table's `initialPages` pages before it and drops the ones past them.
int sqluMDCLoadEndRepair(struct sqle_agent_privatecb* agent, struct SQLD_TCB* table, char action, int terminate,
                         uint32_t initialPages);

// ------------------------------------------------- shadow index objects

// A rebuilt index goes into a shadow object beside the original and
// replaces it at commit (or in recovery). Page 0 of each carries an object
// header after the page header: index objects u16 80, "FR", 0x01000210;
// other objects u32 40, "FREE"; both the object's LSN at body offset 26
// (low word) and 30 (high word) and the flags at 36; an index header the
// creation LSN at 54 and 58. A header of another length keeps them at the
// fallback offsets 4018, 4022 and 4028.
#define SQLU_SHADOW_KIND_INDEX 2u
#define SQLU_PAGE0_SMS_FLAG 0x1u       // new object in an SMS pool; an original once switched out
#define SQLU_PAGE0_SWITCH_PENDING 0x40u  // a shadow prepared for its switch
// The switch record (kind 1 of the control file's shadow records, 1136
// bytes, little-endian): the shadow's descriptor head (12 bytes), words A
// and B at 12 and 16, its LSN at 20/24, index values 1, 5, 3, 2 at 28-40
// and 4 (16 bits) at 44, the flags at 48, page 0's object kind at 52.
#define SQLU_SHADOW_RECORD_SIZE 1136u
#define SQLU_SHADOW_HEAD_SIZE 72u
#define SQLU_SHADOW_KEEP_OTR_LSN 0x1u  // record flag: in roll-forward the object table keeps its LSN, page 0 stays
// The switch block of the delete phase (92 bytes): the five index values
// and a copy of the shadow's descriptor.
typedef struct SQLU_SHADOW_SWITCH_BLOCK {
    uint32_t value1;
    uint32_t value2;
    uint32_t value3;
    uint16_t value4;
    uint16_t reserved14;
    uint32_t value5;
    SQLB_OBJECT_DESC shadow;
    uint32_t reserved88;
} SQLU_SHADOW_SWITCH_BLOCK;
int sqluInitShadowObjectDescriptor(SQLB_OBJECT_DESC* shadow, const SQLB_OBJECT_DESC* original, uint16_t poolId,
                                   uint16_t objectId, uint32_t wordA, uint32_t wordB, SQLB_GLOBALS* globals,
                                   const SQLP_LSN* lsn);
// A shadow in `poolId` (SQLB_NO_POOL_ID: the descriptor's own object id)
// gets a file token of that pool, kept in the application's utility entry.
int sqluCreateShadowObjectDescriptor(struct sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* shadow,
                                     const SQLP_LSN* pageLSN, const SQLP_LSN* creationLSN, uint16_t poolId,
                                     SQLB_GLOBALS* globals, uint32_t kind);
int sqluShadowInitPage0(SQLB_OBJECT_DESC* object, uint32_t kind, const SQLP_LSN* creationLSN, int systemManaged,
                        const SQLP_LSN* pageLSN, SQLB_GLOBALS* globals);
int sqluPrepareObjectSwitching(struct sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* original,
                               SQLB_OBJECT_DESC* shadow, SQLB_GLOBALS* globals);
// The switch of a kind-1 record at `switchLSN`; every step tests first
// whether an earlier run did it, so a replay writes nothing twice.
int sqluSwitchShadowObject(const uint8_t* record, const SQLP_LSN* switchLSN, struct sqle_agent_privatecb* agent);
int sqluInxRefreshTCB(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb, uint32_t value1, unsigned long value2,
                      unsigned long value3, uint16_t value4, uint32_t value5, int swapLists);
// The switch record in the load's control file. At the RID phase's end:
// kind 1 read back through a manager of its own (its first 72 bytes into
// `head`, the shadow's descriptor built, `found` 1), none found leaving
// `found` 0; -3011 without memory, -3012 "SQLULINX" when the descriptor
// cannot be built, else the manager's failure. In the delete phase: the
// switch block made from it and hung on the load block (-3012 and "Info
// missing for shadow index switch" without kind 1), and kind 1 written
// back with the block's five values.
struct sqlulacb;
struct sqlucacb;
int sqluShadowFromCtrlFile(struct sqlucacb* cacb, struct sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* shadow,
                           int* found, uint8_t* head, struct sqlca* ca);
int sqluShadowSwitchPrepare(struct sqlulacb* acb, struct sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* shadow,
                            int* switchPending, struct sqlca* ca);
int sqluShadowSwitchRecord(struct sqlulacb* acb, struct sqlucacb* cacb, struct sqlca* ca);
// The delete phase's compensation records (75 and 98), each inside a savepoint.
int sqlu_undo_delete_start_log_record(struct sqle_agent_privatecb* agent);
int sqluUndoDeleteEndLogRecord(struct sqle_agent_privatecb* agent);

// ------------------------------------------ include columns of index keys

// The include columns of a load's index keys follow the key's prefix: 6
// bytes, or 9 when the caller asks for the long prefix and the index
// definition's flag bit 0 is clear.
#define SQLU_KEY_PREFIX 6u
#define SQLU_KEY_LONG_PREFIX 9u
#define SQLU_IDEF_SHORT_PREFIX 0x1u
// Key data read back: its bytes and their length, and the table whose
// columns say which include columns may be null.
typedef struct key_data_info {
    const uint8_t* data;
    uint32_t length;
    const SQLD_TCB* table;
} key_data_info;
// Where the next include column is written: the offset in the key buffer,
// the column being written, the buffer and its room.
typedef struct sqluIncColsPos {
    uint32_t offset;
    uint32_t column;
    uint8_t* buffer;
    uint32_t room;
} sqluIncColsPos;
// With column -1 or 0, the include columns of the key into values[keys +
// i] (type, length, null flag; the data copied into each value's buffer
// unless null); any other column reads nothing. 0, or SQLO_AREA_TOO_SMALL
// for key data shorter than its include columns (probe 336).
int sqluGetIncColsFromKeydata(key_data_info* key, const SQLD_IDEF* def, int longPrefix, int column,
                              sqlz_value* values);
// Writes every include column of values[keys + i] after the prefix; the
// first failure (SQLO_AREA_TOO_SMALL when the buffer's room is short)
// ends it, reported with probe 336.
struct sqlucacb;
int sqluBuildIncColsKeydata(struct sqlucacb* cacb, sqluIncColsPos* pos, const sqlz_value* values,
                            const SQLD_IDEF* def, int longPrefix);
int sqluPutIncColValue(const SQLD_COLUMN* column, sqluIncColsPos* pos, const sqlz_value* value);
// Sets the load block's include-columns flag when an index of the table has any.
int sqluAnyIndexHasIncCols(struct sqlucacb* cacb, struct sqlca* ca);

// ------------------------------------------------------- error record

// The error record of a backup or restore thread.
#define SQLU_ERR_TOKENS 5
#define SQLU_ERR_RAW_SIZE 256
#define SQLU_ERR_TOKEN_BUFFER 70
typedef struct SQLU_ERR_REC {
    int32_t warningAllowed;
    int32_t callerAction;
    const char* tokens[SQLU_ERR_TOKENS];
    int32_t tokenLengths[SQLU_ERR_TOKENS];
    uint8_t raw[SQLU_ERR_RAW_SIZE];
    int32_t rawLength;
    char tokenBuffers[2][SQLU_ERR_TOKEN_BUFFER];
    struct sqlca ca;
} SQLU_ERR_REC;

int32_t sqluSetError(uint32_t function, int32_t count, int32_t code, SQLU_ERR_REC* record, uint32_t logProbe,
                     uint32_t traceProbe);
int32_t sqluSetErr(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record, int32_t code);
int32_t sqluSetErrULong(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                        int32_t code, unsigned long value);
int32_t sqluSetErrInt(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                      int32_t code, int32_t value);
int32_t sqluSetErrRaw(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                      int32_t code, uint32_t value);
int32_t sqluSetErrName(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                       int32_t code, const char* name);
int32_t sqluSetErr2ULong(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                         int32_t code, unsigned long value1, unsigned long value2);
int32_t sqluSetErr2Text(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                        int32_t code, const char* text1, const char* text2);
int32_t sqluSetErrULongText(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                            int32_t code, unsigned long value, const char* text);
int32_t sqluSetErrTextULong(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                            int32_t code, const char* text, unsigned long value);
int32_t sqluSetErrZrc(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* record,
                      int32_t platformResult);
void sqluSetErrToken(int32_t index, const char* text, SQLU_ERR_REC* record);
// Appends the name of device n of the media list to sqlerrmc (68 bytes in all).
void sqluAddDeviceToken(SQLU_ERR_REC* record, int32_t device, const void* mediaList);


// ------------------------------------------------------- the load pipeline

struct sqlucacb;
// Codes and internal results the pipeline's threads share.
#define SQLU_SQLCODE_QUEUE (-2044)          // a queue failed; one-character reason token
#define SQLU_SQLCODE_SPAWN (-2043)          // an EDU could not be started
#define SQLU_SQLCODE_WRITE_FAILED (-3007)   // a message-file record could not be written
#define SQLU_RC_STOPPED (-3530)             // stopped by the agent without an error (terminate reason 2)
#define SQLU_RC_ABORTED (-3531)             // interrupted or terminated (reason 3, an interrupted set)
#define SQLU_RC_CP_DEFERRED (-3533)         // a terminate deferred to the end of a consistency point
#define SQLU_SYNC_INTERRUPT_CODE ((int32_t)0x800F0003)  // a set interrupted after a failure
#define SQLU_TERM_REASON_STOP 2
#define SQLU_TERM_REASON_ABORT 3
// The tokens of -2044.
#define SQLU_QTOKEN_CREATE "1"
#define SQLU_QTOKEN_READ "2"
#define SQLU_QTOKEN_WRITE "3"
#define SQLU_QTOKEN_UNEXPECTED "4"

// Builds a message and, with a common area and the write flag, appends it
// to the load's message file; an error goes into `ca`, a warning (or a
// missing `ca`) into a scratch sqlca. 0 or the write's failure.
int sqlulumw(struct sqlucacb* cacb, int32_t sqlcode, int32_t count, const uint16_t* lengths, const char* const* tokens,
             const char* probe, struct sqlca* ca, int32_t writeFlag);
// Appends one 136-byte record (sqlofica first) under the latch: 0 or -3007.
int sqlulWriteMsgRecord(SQLO_FHANDLE handle, SQLO_LATCH* latch, struct sqlca* ca);
// Maps a reason code into `ca` and writes the message; the stop codes
// -3530, -3531 and -3533 pass unreported. The resulting sqlcode.
int32_t sqlulErrToSqlca(struct sqlucacb* cacb, struct sqlca* ca, const char* probe, int32_t code);
// The message-file part of a partitioned load's sub-agent block: its own
// handle, file name and latch.
typedef struct SQLU_SUBAGENT_MSGFILE {
    int32_t open;
    SQLO_FHANDLE handle;
    char name[SQLU_NAME_SIZE];
    SQLO_LATCH latch;
} SQLU_SUBAGENT_MSGFILE;
// sqlulumw for a sub-agent: the block's handle, name and latch (none: the
// message only goes into the sqlca).
int sqlulumwSA(int32_t sqlcode, int32_t count, const uint16_t* lengths, const char* const* tokens, const char* probe,
               struct sqlca* ca, SQLU_SUBAGENT_MSGFILE* subAgent, int32_t writeFlag);
// A data-manager failure into `ca` (when it holds no error): memory class
// (but the invalid block) -3011 with the probe, else the engine's mapping,
// else sqlulers. The sqlca's sqlcode.
int32_t sqlulDmErrToSqlca(struct sqle_agent_privatecb* agent, struct sqlca* ca, int32_t code, const char* probe);
// A sort failure: -3514 with the library indicator (2 outside, 1 own), the
// return and reason codes, probe "ZORAREVEV" or "SQLULINI", written only
// for the load's own sort; or the sort's own sqlca kept in the common area
// into the file and the caller's sqlca (null: the RIDder's essentials'). 0.
#define SQLU_SQLCODE_SORT (-3514)
int sqlulSortSqlca(struct sqlucacb* cacb, int32_t sortRc, int32_t sortReason, struct sqlca* ca);
// The engine agent's saved error area of the calling thread: the tokens a
// later -358 report takes; forgetting it clears the last mapped code too.
void sqlulSaveEngineTokens(int32_t count, uint16_t length, const char* tokens);
void sqlulForgetSavedError(void);
// -27992 when the data begin with a whole, well-formed partition-file
// header (the node, 4096 map numbers, "===PDB===", the keys, "===PDB==="),
// else 0.
#define SQLU_SQLCODE_UNEXPECTED_HEADER (-27992)
int sqlu_header_detect(const void* data, uint32_t length);

// The load's long-field and LOB values (loadlong/): the objects' set-up
// by the object initialisation (REPLACE empties them), one formatter's
// binding to its work areas, the hand-on of its transfer buffers of the
// objects before each record list it passes on, the sync of the objects at
// a consistency point, and the end. Tables without such columns pass.
struct sqlulFRMCB;
int sqlulInitLongObjects(struct sqlucacb* cacb, int32_t replace, struct sqlca* ca);
int sqlulLongBindFormatter(struct sqlucacb* cacb, struct sqlulFRMCB* frm);
int sqlulLongShipBuffers(struct sqlucacb* cacb, struct sqlulFRMCB* frm);
int sqlulLongPoint(struct sqlucacb* cacb);
// The long-field and LOB allocation pages 0 a load's first consistency
// point saves in the control file (`lob` 0: the long-field object's, 1: the
// LOB allocation object's), null when there is none to save; and their
// write-back for TERMINATE (restore-all, or the page of object page
// `value`): 0, -2048 for a table without such objects, -3012 for a failed write.
uint8_t* sqlulLongPage0ToSave(struct sqlucacb* cacb, int lob);
int sqlulRestAPgs(struct sqlucacb* cacb, uint32_t value, int32_t restoreAll);
void sqlulEndLongObjects(struct sqlucacb* cacb);
// TERMINATE: the long-field and LOB objects as before the terminated load
// (its first run's page 0 images written back; a replacing load's objects
// emptied). 0 or a negative code with `ca` set.
int sqlulTerminateLongObjects(struct sqlucacb* cacb, struct sqlca* ca);

// ------------------------------------------- input readers of the load

// The load's code-page information: the input and database code pages with
// their parts (a double-byte part of 0: none), the two expansion factors
// whose product bounds the growth of single-byte text, the character-length
// kind of sqluCharLength and the input code page's class (below 6 ASCII
// based, 6 or more EBCDIC).
typedef struct sqluCodePageBlock {
    uint32_t inputCodePage;
    uint32_t inputSingleByte;
    uint32_t inputDoubleByte;
    uint32_t inputGraphic;
    uint32_t databaseCodePage;
    uint32_t databaseSingleByte;
    uint32_t databaseDoubleByte;
    int32_t expansionFactor1;
    int32_t expansionFactor2;
    int32_t charLengthKind;
    int32_t inputClass;
} sqluCodePageBlock;
// The load's flags of a table column (the matcher adds NOT_READ) and the
// column's single- and double-byte code pages (0 for binary data).
#define SQLU_COLUMN_OMITTABLE 0x01   // may be left out of the input, or the load generates it
#define SQLU_COLUMN_NOT_IN_INPUT 0x02  // the input has no field for it (…MISSING): the next fields move up
#define SQLU_COLUMN_NOT_READ 0x08    // no reader takes it from the input
#define SQLU_COLUMN_NULLABLE 0x20    // may be null
typedef struct sqluColumnFlags {
    uint32_t flags;
    uint32_t singleByteCodePage;
    uint32_t doubleByteCodePage;
} sqluColumnFlags;

// The column selection of a load request: the method ('D' default, 'P'
// positions, 'N' names, 'L' locations; either case), the entry count, and
// per entry a position (from 1) or a name's length with its bytes.
typedef struct sqluColumnSelectionEntry {
    int16_t value;
    const char* name;
} sqluColumnSelectionEntry;
typedef struct sqluColumnSelection {
    uint16_t method;
    int16_t count;
    const sqluColumnSelectionEntry* entries;
} sqluColumnSelection;

// Composes the input code page of an IXF file from its two parts; when
// they do not compose and the double-byte part is 1200 the single-byte part
// is taken. Sets the input code page, its parts, kind and class: 0 or the
// composition's code (the block then unchanged).
int sqluGetFileCodepage(sqluCodePageBlock* info, uint32_t singleByte, uint32_t doubleByte);

// Puts raw tokens into an sqlca: each followed by 0xFF while the whole
// stays within 69 bytes; the length leaves out the last separator.
void sqluPutSqlcaTokens(struct sqlca* ca, int32_t count, const uint16_t* lengths, const char* const* tokens);

// The double-byte blank of a code page (after its equivalent), with the
// partner code page deciding 1200's.
void sqluGetDbcsBlank(unsigned char* blank, uint32_t codepage, uint32_t partner);

// ------------------------------------------------ field conversion helpers

// Decimal text into packed decimal (at most 16 bytes): 0, or the codes below.
#define SQLU_RC_DECIMAL_NOT_NUMBER ((int32_t)0x8016000A)
#define SQLU_RC_DECIMAL_TOO_LONG ((int32_t)0x80160047)
#define SQLU_RC_DECIMAL_EXPONENT_TEXT ((int32_t)0x8016004D)
#define SQLU_DECIMAL_MAX_DIGITS 31
#define SQLU_DECIMAL_MAX_TEXT 64
#define SQLU_DECIMAL_MAX_EXPONENT_TEXT 30
int sqluDecimalFromText(const char* text, int32_t length, uint8_t* packed, int16_t* precision, int16_t* scale);
// A negative zero of `bytes` packed bytes gets the positive sign.
void sqluDecimalZeroSign(int32_t bytes, uint8_t* packed);
// A failed conversion as a load message: 0 (not an error), -332 or -334.
int sqluCpcvError(uint32_t sourceCodePage, uint32_t targetCodePage, size_t maxLength, const void* data,
                  size_t dataLength, struct sqlucacb* cb, const char* routine, int32_t result, struct sqlca* ca);
// The length of `data` without its trailing pad, by the code page's class.
int32_t sqluTrailingPadLength(const char* data, int32_t length, uint32_t codepage, int32_t padIsNul,
                              int32_t charLengthKind, int32_t cpClass);

// A date (kind 1), time (2) or timestamp (3) field in the layout of its
// parsed format into the standard text (10, 8 or 26 characters and a NUL):
// 0, or 3191 with the output unwritten.
struct sqluDateTimeFormat;
int32_t sqluConvertDateTime(char* output, const char* start, const char* end, const struct sqluDateTimeFormat* format,
                            char pad, uint32_t databaseCodePage, uint32_t inputCodePage, int32_t kind);
// The field numbers of positional input checked (1 to 1024 for file type
// '1', else 1 to 1012) and sorted with their indexes: 0, or -3045 with the
// first bad value.
int32_t sqluiccp(const int16_t* entries, int32_t count, int16_t* sorted, int16_t* indexes, int16_t* badValue,
                 char fileType);
// The characters of a numeric text as the delimited reader's state keeps
// them, and the translation into the database code page (null: none).
typedef struct sqluNumericChars {
    char decimalPoint;
    char plus;
    char minus;
    char exponent[2];       // the first is the one written
    char canonicalPoint;
    unsigned char zero;     // the codes of '0' and '9'
    unsigned char nine;
    const unsigned char* translate;
} sqluNumericChars;
// Checks a numeric field and rewrites it in place: 496 integer, 484
// decimal, 480 floating, -1 invalid.
int32_t sqluClassifyNumericText(char* text, const sqluNumericChars* chars);

// ------------------------------------------------------ load from a cursor
// The control block of a load whose rows come from a cursor (file type
// '5') or from a CLI application ('6'), the calls that fill transfer
// buffers with transfer rows (cursorload/sqlulxldrow.h) and the parsers
// that turn them back into column values. The blocks keep native widths;
// the byte sizes the engine's blocks have are checked in cursorload/. The
// engine's blocks held as bytes keep the alignment of the pointers in them.
struct sqluFormatterCB;
struct SQLU_TBUF;
struct SQLU_QUEUE_REC;
struct SQLR_UC_CALLBACKS;
#define SQLU_XLD_BUFFER_SIZE 32100          // the buffer-size word of a new control block
#define SQLU_XLD_DATA_AREA 0x11000          // the data area of a transfer buffer
#define SQLU_XLD_UC_SIZE 472                // the engine's UC interface block
#define SQLU_XLD_WORK_AREA 80
#define SQLU_XLD_EXTENSION_AREA 32
#define SQLU_XLD_CALLBACK_BLOCK 92
#define SQLU_XLD_CURSOR_INFO 64
#define SQLU_XLD_MAX_INLINE_LOB 32703       // the longest LOB value a row carries inline
#define SQLU_XLD_LONG_LENGTH 32700          // a long field's most bytes
// The locator wait block (92 bytes): the fetch side waits on its queue for
// the parsers to free locators.
typedef struct SQLU_XLD_LOCATOR_WAIT {
    int32_t waiting;
    SQLO_QUE_DESC queue;
    char name[SQLO_QUEUE_NAME_SIZE];
    int32_t created;
} SQLU_XLD_LOCATOR_WAIT;
typedef struct SQLU_CROSS_CB {
    struct sqle_agent_privatecb* agent;
    struct LdReqDesc* request;
    uint64_t rowsFetched;
    uint64_t rowLimit;
    int32_t bufferSize;
    alignas(8) uint8_t fetchInterface[SQLU_XLD_UC_SIZE];
    alignas(8) uint8_t workArea[SQLU_XLD_WORK_AREA];
    uint8_t extensionArea[SQLU_XLD_EXTENSION_AREA];
    alignas(8) uint8_t callbackBlock[SQLU_XLD_CALLBACK_BLOCK];
    struct sqlca fetchSqlca;
    alignas(8) uint8_t cursorInfo[SQLU_XLD_CURSOR_INFO];
    void* describe;
    uint8_t* bufferStart;
    uint8_t* bufferPosition;
    int32_t bufferLength;
    int32_t spaceLeft;
    int32_t rowComplete;
    int32_t more;  // the continue flag
    int32_t rowSeen;
    int32_t formattedLength;
    int32_t endOfData;
    int32_t formatResult;
    uint8_t* stagingRow;
    int32_t splitRow;
    uint8_t* pendingRow;
    int32_t pendingLength;
    int32_t stop;
    int32_t rowLength;
    int32_t columnCount;
    int32_t* fixedLengths;
    int32_t* sourcePositions;
    int32_t* copyFlags;
    int32_t* targetColumns;
    int32_t parserCount;
    SQLO_QUE_DESC* parserQueues;
    int32_t nextParser;
    SQLU_XLD_LOCATOR_WAIT* locatorWait;
    uint8_t* parserWaitAreas;  // 16 bytes a parser
    void* locatorList;
    char fileType;
    // Per table column, its LOB length (0 for other columns): this
    // engine's catalog information keeps declared lengths in 16 bits.
    int32_t* lobLengths;
    // The place of the next buffer in the formatters' rotation (the row
    // order of several formatters).
    int32_t bufferSequence;
    // The locators made for the buffer being filled, and the row held for
    // the next buffer with the locators of the row being formatted
    // (sqlulxldhold.h).
    int32_t bufferLocators;
    void* rowHold;
    // The agent's message loop drives the fetch: a locator wait never
    // blocks it (the row is held, the loop goes on and tries again).
    int32_t loopDriven;
} SQLU_CROSS_CB;

// The control block from the pool (zeroed, buffer size 32100, the EDU's
// agent; the locator wait queue when the cross section counts a locator
// column): 0 or the memory error.
int sqlulxldAllocCB(struct LdReqDesc* request, SQLO_MEM_POOL pool, SQLU_CROSS_CB** out);
// Opens the cursor of a 'Q' source and builds the fetch interface.
int sqlulxldOpen(SQLO_MEM_POOL pool, struct LdReqDesc* request, SQLU_CROSS_CB* cb);
// (sqlulxldFetchToBuffer, which the load agent calls, is in loadagent/sqlulloop.h.)
int sqlulxldFillBuffer(SQLU_CROSS_CB* cb, uint8_t* data, int32_t capacity, int32_t* used, int32_t* rowComplete);
int sqlulxldClose(struct LdReqDesc* request, SQLU_CROSS_CB* cb);
int sqlulxldTerm(SQLU_CROSS_CB* cb);
// Formats one fetched row (the engine's values by source position - 1)
// into `row`: a formatted row, or the 6-byte rejected row naming the
// column whose value failed (result 0). 0 or an error.
int sqlulxldFormatRow(SQLU_CROSS_CB* cb, const sqlz_value* values, uint8_t* row, int32_t* rowLength);
// One value into the type of target column `column` (the catalog
// information's): 0, or an error with *columnError set when the value does
// not convert (the row is rejected), *locatorNeeded when a LOB target
// takes the value by locator.
int sqlulxldConvertValue(struct sqle_agent_privatecb* agent, const struct LdReqDesc* request, const sqlz_value* value,
                         int32_t column, int32_t copyFlag, int32_t targetMax, uint8_t* destination, int32_t* length,
                         int32_t* locatorNeeded, int32_t* columnError);
// The parsers of transfer rows (one parse state per formatter EDU):
// set-up (0 also when there is no data), one row (0, 100 at the end, 3108
// for a row to skip, or a negative error) and the end.
struct sqluXrdState;
int sqlulxrb(const struct SQLD_TCB* table, sqlz_value* values, struct sqluFormatterCB* edu,
             struct sqluXrdState** state, SQLO_MEM_POOL pool, struct sqlucacb* cacb, struct sqlca* messageCa);
int sqluixrr(const struct SQLD_TCB* table, sqlz_value* values, struct sqluXrdState* state);
int sqluixre(struct sqluXrdState* state);

// The generated-column sections' calls that other areas make
// (catalog/sqluCGenColSection.h holds the class): the section of
// `sectionNumber` loaded into the agent's SQL context (kind 0 own, 1
// partitioned, 2 the data formatter's), the input descriptor of a LOB
// value, and the two callbacks of a section's request.
#define SQLU_GENCOL_CSO_SIZE 52
int sqluGenSectionLoad(struct sqle_agent_privatecb* agent, int32_t kind, int32_t sectionNumber, struct sqlca* ca);
void sqluGenSectionSetInfo(struct sqle_agent_privatecb* agent, int32_t kind);
int sqluGenColumnDesc(struct sqle_agent_privatecb* agent, uint16_t tableAttr1, uint16_t tableAttr2, int32_t cpAttr1,
                      int32_t cpAttr2, int32_t length, uint16_t type, const void* codePages, uint8_t* descriptor);
int sqluNoBuffer(void* unused, void** out);
int sqluGenSectionNoop(void* context);
int sqluGenColInput(void* context, void* request);

// ---------------------------------- what the media controllers call of the load
// The load's input pre-parser and the partition header calls as the media
// reader calls them; the socket media and the client-data reader are first
// slices (-2038 with the name as token) until they are brought.
struct SQLU_XFER_BUFFER;
struct sqlumciblkh;
struct sqlusRecordBoundary;
// A file's carry area: the partial record that leads the file's next
// buffer. It takes the longest IXF record (a length of 32779 and its
// six-character field); delimited and positional records longer than it
// end the load (SQLULPP_RECORD_TOO_LONG).
#define SQLULPP_IXF_MAX_RECORD 32785
#define SQLULPP_CARRY_BYTES SQLULPP_IXF_MAX_RECORD
#define SQLULPP_RECORD_TOO_LONG (-999)
typedef struct sqlulppCarry {
    uint8_t data[SQLULPP_CARRY_BYTES];
    uint32_t length;
    uint32_t present;
    uint32_t reset;  // set when a new file starts: nothing carries over
} sqlulppCarry;
// A record-aligned piece of a buffer: its first and last byte.
typedef struct sqlulppPiece {
    uint8_t* start;
    uint8_t* end;
    struct SQLU_XFER_BUFFER* buffer;
    uint32_t last;
} sqlulppPiece;
// The pre-parse state of a load reader: the file's carry area and the
// delimited record state.
typedef struct sqlumPreparseState sqlumPreparseState;
#define SQLU_PREPARSE_DATA_ENDED (-3090)
#define SQLU_PREPARSE_DATA_ENDED_2 (-3091)
// Cuts a full buffer after its last whole record ('1' delimited, '4'
// positional, '3' IXF; '6' CLI buffers only say whether data end), the
// carried bytes of the file put in front first: 0, -3090 / -3091 for an
// IXF length that cannot be read or is out of range, -999 for another type
// or a partial record the carry area cannot take. `table` may be null for
// one piece; `state` is needed for '1' and for '4' without a record length.
int sqlulppParse(int32_t pieces, uint8_t fileType, uint32_t recordLength, int32_t header,
                 struct SQLU_XFER_BUFFER* buffer, sqlulppPiece* table, sqlulppCarry* carry,
                 struct sqlusRecordBoundary* state, int32_t* endOfData);
// The name of an SQL type code ("NULLABLE-" before an odd one's, "Unknown"):
// room for 24 characters.
void sqlulppTypeName(int16_t type, char* out);
// Takes a partition header at the start of the buffer out of its data (the
// bytes into *length; 0 when the header is not whole there), and puts
// that many bytes back (sqlu_header_alloc is the same routine).
int sqlu_header_skip(struct SQLU_XFER_BUFFER* buffer, uint32_t* length);
int sqlu_header_unskip(struct SQLU_XFER_BUFFER* buffer, uint32_t length);
int sqlu_header_alloc(struct SQLU_XFER_BUFFER* buffer, uint32_t length);
// Socket media of a load's reader.
int sqlusInitSocketMedia(struct sqlumciblkh* block, void* socket);
int sqlusSocketMediaRead(struct sqlumciblkh* block, void* data, uint32_t* length, int32_t* result);
int sqlusSocketMediaClose(void* initOutput, int32_t* result);
// The media controller's socket device (its record in the controller's
// block): sqlusInitSocketMedia's second argument is the out result (code,
// 0); sqlusSocketMediaClose takes the device record (sqlumSocketDevice).
// sqlumCarryPartialRecord: `length` is the room behind the buffer's data;
// the buffer's data and used count describe what it delivers, `length` the
// bytes the socket read gave.
int sqlumCarryPartialRecord(struct sqlumciblkh* block, struct SQLU_XFER_BUFFER* buffer, uint32_t* length);
// A load's working directory under the database path: kind 2 the pool's
// ("%sload/KVT%05lX.PID"), any other kind the whole "%sload"; removed with
// its contents, the result not examined.
void sqluDeleteLoadDir(int32_t kind, const char* databasePath, uint16_t poolId);
// The client-data reader of a load whose input comes from the client, as
// its media reader calls it: the two queues opened at the reader's start
// and closed at its end (closing always answers 0); each file begins with
// sqlulRemNextFile (its flags); sqlulRemGetData copies up to `count` bytes
// of the file into `destination` (`copied` of them), SQLO_END_OF_FILE at
// its end.
int sqlulRemOpenQueue(SQLU_REMLD_CB* cb);
int sqlulRemCloseQueue(SQLU_REMLD_CB* cb);
int sqlulRemGetData(SQLU_REMLD_CB* cb, uint32_t count, void* destination, uint32_t* copied);

// The load's delete phase (loaddelete/). sqluLoadDelete removes the row
// the cursor is on (its row id; the row's image `record` when its owner
// fetched it, else read into a nested work area): a cursor with any of
// SQLD_CCB_PRIV_BUSY set is refused at once (SQLD_INTERNAL_ERROR, its flags
// unchanged); the row locked, then in savepoint 2 (the cursor's delete
// modes 2, 3, 3 for the call) deleted with its index entries and its LOB
// and long-field values freed (sqluDeleteRowLongs); the table's delete
// counter raised; on a table with dimensions the row's block freed in the
// block map when the row was its last; the table's cursors on the row
// repositioned (and those in a freed block marked). 0 or the engine's code
// (SQLD_WORKAREA_NESTING_TOO_DEEP when the agent holds all its work
// areas), the savepoint rolled back. `object` names the shadow index
// object a rebuild switches to (null: the table's own); the data manager's
// row delete keeps every index of the table, the shadow included.
// sqluDeleteRowLongs frees a row's LOB and long-field values; a structured
// value and a DATALINK answer the engine's refusals (neither is enabled),
// except a DATALINK column that the link-column list in the agent's
// request text names, which keeps its link.
int sqluDeleteRowLongs(struct sqle_agent_privatecb* agent, struct SQLD_TCB* tcb, const uint8_t* record,
                       uint32_t length);
int sqluLoadDelete(struct sqle_agent_privatecb* agent, struct SQLD_CCB* cursor, uint32_t iudFlags,
                   const SQLB_OBJECT_DESC* object);

// Identity values of a load (gencol/sqluident.h): the agent serves a
// formatter's refill request (SQLU_IDENTITY_REFILL_MSG, the formatter's
// index in the message) and wakes every waiting formatter whenever it sets
// or clears the interrupt state of the load's sets (reason 0x800F0003:
// post code 1, the formatter fails with -3531; anything else 0).
int sqluIdentityServe(void* manager, struct sqle_agent_privatecb* agent, int32_t formatter, struct sqlca* ca);
int sqluIdentityPost(void* manager, int32_t reason);
// The generated column manager in a loading agent's pipeline
// (gencol/sqluGenColLoad.cpp): made before the formatters start from the
// table's catalog information (nothing for a table without identity and
// generated columns) and ended after them; each formatter's start and end,
// the values of a row before it is formatted (`rejected` set when a
// modifier's rule rejects it, the row warning written), the row's mark when
// its identity value comes after the batch, the reader's own value slots
// given back after the row, and a record list's identity values before it
// is handed on.
struct sqlulFRMCB;
int sqlulStartGenCols(sqlucacb* cacb, void* tableInfo, struct sqlca* ca);
void sqlulEndGenCols(sqlucacb* cacb);
int sqluGenColFrmStart(sqlucacb* cacb, struct sqlulFRMCB* frm);
void sqluGenColFrmEnd(sqlucacb* cacb, struct sqlulFRMCB* frm);
int sqluGenColFrmRow(sqlucacb* cacb, struct sqlulFRMCB* frm, int32_t* rejected);
void sqluGenColFrmFormatted(sqlucacb* cacb, struct sqlulFRMCB* frm);
void sqluGenColFrmRowEnd(sqlucacb* cacb, struct sqlulFRMCB* frm);
int sqluGenColFrmList(sqlucacb* cacb, struct sqlulFRMCB* frm);

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
// The socket routines of the media controller and the media reader (C++
// names: sqlusockClose has a form for each).
struct sqlumSocketDevice;
struct sqlusDeviceInfo;
struct sqlusSocketInfo;
struct sqlusDataConnection;
// The device information block ("ZOVOVADEZI", "5.0", "KVT"): 0 or -3011.
// sqlusockAlloc is the same routine under the media reader's name.
int sqlusAllocDeviceInfo(sqlusDeviceInfo** info);
int sqlusockAlloc(sqlusDeviceInfo** info);
void sqlusFreeDeviceInfo(sqlusDeviceInfo* info);
// The device record's information block freed, its two pointers cleared: 0.
int sqlusockClose(sqlumSocketDevice* device);
// The socket information block's server, control and data sockets closed,
// its buffers, table and the block freed, then the identification texts
// (`*identification` cleared): 0 or the first close failure.
int sqlusockClose(sqlusSocketInfo* info, sqlusDeviceInfo** identification);
// Fills the socket information block from the load's media list (type
// 'R'): the first entry "host:port" of the sender's control socket, the
// second (optional) the server address text "host:port" (port 0: any), the
// sessions beyond the first the data connections. -2032 "nulled MC CB"
// without a control block.
int sqlusockReset(sqlu_loadapi_load_cb* block, sqlusSocketInfo* info);
// The per-connection array for `count` connections (at most the node
// limit), zero-filled; `*array` gets it and `current` is freed: 0, -3011 or
// -2032 for a count of 0 or beyond the limit.
int sqlusockAllocBuffer(sqlusDataConnection** array, sqlusDataConnection* current, uint32_t count);
// A listening socket bound to `address` ("host:port", port 0: the system
// chooses): `*socket`, and the bound address in `bound` (may be null): 0
// or -6555. `value`, `reserved` and `pointer` are kept as the media reader
// passes them.
int sqluCreateListenSocket(const char* address, SQLO_SOCKET* socket, uint32_t value, SQLO_NODE_ADDR* bound,
                           int32_t reserved, void* pointer);
#endif
