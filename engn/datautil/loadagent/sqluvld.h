// The load agent sqluvload and what it is built from: the load request
// record of load control as the agent reads it, the set-up of the control
// blocks (sqlulGetCBMemory, sqlulInit), the checks of the options against
// the table, the phase messages, and the first slices of the steps that
// later parts of the load complete (the message loop, the terminate
// preparation, the index copy, the delete phase, the MDC, generated-column,
// cross-load and remote-load blocks).
#pragma once

#include "sqlulpipe.h"

#define SQLU_FN_PHASE_MESSAGE 1700  // the phase lines of the load
#define SQLU_FN_LOAD_AGENT 1701     // the load agent's lines

#ifdef __cplusplus
struct sqluFileTModOptions;
struct sqluModText;
class sqluLoadParms;
struct sqluLoadParmsHeader;
extern "C" {
#endif

// The actions of the phase request on entry.
#define SQLU_ACTION_LOAD 0
#define SQLU_ACTION_CONTINUE 1
#define SQLU_ACTION_USER_END 2
#define SQLU_ACTION_LOAD2 3
#define SQLU_ACTION_TERMINATE 4
#define SQLU_ACTION_RESTART 5
#define SQLU_ACTION_DELETE 6
#define SQLU_ACTION_NEXT_DEVICE 9
#define SQLU_ACTION_RESUME 13

// The agent's codes.
#define SQLU_SQLCODE_BAD_ACTION (-2008)
#define SQLU_SQLCODE_EXCLUSIVE_OPTIONS (-3525)
#define SQLU_SQLCODE_TOO_MANY_WARNINGS (-3502)
#define SQLU_SQLCODE_INDEX_UNUSABLE (-3214)
#define SQLU_SQLCODE_INDEX_DATALINK (-3228)
#define SQLU_SQLCODE_HEADER (-6106)
#define SQLU_WARN_SAVECOUNT 1128
#define SQLU_WARN_WARNINGS 3107
#define SQLU_WARN_TOTALFREESPACE 1147
#define SQLU_WARN_REBUILD 3217
#define SQLU_WARN_BAD_INDEX 3216
#define SQLU_WARN_OVERRIDE 3551
#define SQLU_WARN_GENERATED 3418
#define SQLU_WARN_TERMINATED 3110
#define SQLU_WARN_ALT_TABLESPACE 3346
#define SQLU_WARN_NO_RECOVERY 3501
#define SQLU_WARN_NULLINDCHAR 3528

// The load list element as the agent keeps its counters: the status bits
// (word2), the warning count (word3), the restart count (counter), the
// build start (word4) and the 72-byte progress counters (six 64-bit row
// counters first).
#define SQLU_LLST_DONE 0x1
#define SQLU_LLST_FAILED 0x4
#define SQLU_LLST_BIT25 0x8
// The phase request's flags word: bit value 16 keeps the element.
#define SQLU_PHASE_KEEP_ELEMENT 16
// An index definition marked invalid: the index is not usable.
#define SQLU_IDEF_INVALID 0x8

// The registry variables the agent reads.
#define SQLU_ENV_VERIFY_FREQUENCY 437
#define SQLU_ENV_KEEP 378
#define SQLU_VERIFY_FREQUENCY_DEFAULT 100

// The client description of a load request: its level (6 and above: an
// EBCDIC client) and the client and database code pages.
typedef struct SQLU_LOAD_CLIENT {
    int32_t level;
    uint32_t clientCodePage;
    uint32_t dbCodePage;
    int32_t codePageMode;      // the modifier block's code-page mode (1: converting)
} SQLU_LOAD_CLIENT;

// The load request record of load control as the agent reads it.
typedef struct SQLU_LOAD_REQUEST {
    const char* schema;
    int32_t schemaLength;
    const char* table;
    int32_t tableLength;
    SQLU_LOAD_OPTIONS* options;
    SQLU_LOAD_CLIENT client;
    struct sqluFileTModOptions* modifiers;      // the modifier block (null: none)
    const struct sqluModText* fileTypeOptions;  // COLDEL, CHARDEL, DECPT... (null: none)
    int32_t hasSelect;         // the user may read the table (DUMPFILEACCESSALL)
    int32_t partitionCount;    // the partition descriptor's count (0: none)
    int32_t onePartition;      // this is one partition of a partitioned load
    const char* const* sortDirs;  // the request's working directories
    int32_t sortDirCount;
    uint32_t* phaseFlags;      // SQLU_PHASE_KEEP_ELEMENT; null: none
    sqluLoadParms* parms;      // the load parameters the phase request carries
    struct sqluLoadParmsHeader* parmsHeader;
    uint16_t poolId;
    uint16_t tableId;
    int32_t instanceType;      // the engine control block's type word (4: partitioned)
    int32_t hasMdcBlock;       // a dimension descriptor with dimensions
    int32_t hasCrossLoad;      // a cursor input with a cross-load block
    struct LdReqDesc* descriptor;  // the request descriptor with its cursor's column map (null: none)
    int32_t remoteReport;      // the remote-load block's report flag
    int32_t action;            // the phase request's action, for the set-up of the blocks
    char restartPhase;         // and its restart phase
    SQLO_MEM_POOL tbufPool;    // the database's pool of the statistics and transfer buffers
    int32_t pageStage;         // the real placement runs: the page state is made (sqlulStartPageStage)
    const char* const* lobPaths;  // the LOB paths of the request (LOBS FROM), lobPathCount of them
    int32_t lobPathCount;
    void* tableInfo;           // the table's catalog information (sqluTableInfo) for its generated columns, or null
} SQLU_LOAD_REQUEST;

// The load agent. Arguments as load control passes them; answers the last
// internal return code and leaves `loadRc` (SQLU_LOADRC_*) and the caller's
// sqlca set.
int sqluvload(const char* schema, const char* table, const uint8_t* logPosition, uint8_t* callerBlock,
              void** inStats, void** copyStats, struct SQLD_TCB* tcb, char mode, SQLU_LOAD_REQUEST* request,
              SQLU_REQ_STATE* reqState, struct sqlca* ca, int32_t* loadRc);

// The page stage of a load with the real placement: the formatters'
// column flags and the data object's page state, made after the set-up and
// before any formatter starts (0 or the object initialisation's code), and
// freed at the common end.
int sqlulStartPageStage(sqlucacb* cacb, struct sqlca* ca);
void sqlulEndPageStage(sqlucacb* cacb);
// The reader of input files on the server: the media-reader EDU of a load
// the media controller does not serve (sqluEduEntries[SQLU_ENTRY_MR]).
void sqlulFileReaderMain(void* block, uint32_t size);
// The load copy's media writer (sqluEduEntries[SQLU_ENTRY_MW]): the writing
// media controller over the load copy queue.
void sqlulMWMain(void* block, uint32_t size);

// The control blocks (one cleared allocation in the order common area,
// agent block, EDU table, the two media parameter blocks), the status
// block and the statistics buffers: 0 or -3011, nothing left on failure.
int sqlulGetCBMemory(sqlucacb** cacb, SQLU_LOAD_REQUEST* request, SQLO_MEM_POOL pool, size_t* size,
                     struct sqle_agent_privatecb* agent, struct SQLD_TCB* tcb, int32_t datalinks, struct sqlca* ca);
// Frees what sqlulGetCBMemory allocated (the statistics buffers unless handed over).
void sqlulFreeCBMemory(sqlucacb* cacb);
int sqlulInit(SQLU_REQ_STATE* reqState, sqlucacb* cacb, SQLO_STATIC_DATA* staticData);
int sqlulSetupWorkDirs(sqlucacb* cacb);
int sqlulCheckOptions(sqlucacb* cacb);
int sqlulCheckIndexing(sqlucacb* cacb);
void sqlulSetObjIOFlags(sqlucacb* cacb);
// The partition-verification frequency from its registry variable.
int32_t sqlulGetVerifyFreq(void);
// The agent's own tokens: each followed by 0xFF (counted in the length),
// cut at 70 bytes on a character boundary; one joined token for sqlulumw.
void sqlulAgentMsg(sqlucacb* cacb, int32_t sqlcode, int32_t count, const char* const* tokens, const char* probe,
                   struct sqlca* ca);

// Phase messages: 0, the message writer's result, -3012 when the time
// cannot be read, or the control file's error.
int sqlulPhaseMessage(sqlucacb* cacb, const char* phase, int32_t starting, struct sqlca* ca);

// The steps later parts of the load complete. Until then: the message loop
// reports that it does not run yet; no EDU to wait for beyond those the
// pipeline's end finds; the common area found on the load-control area.
int32_t sqlulPollMsg(sqlucacb* cacb, SQLU_REQ_STATE* reqState);
// A continue, user end or next device finds the suspended load's common
// area: 0, or 2 with -2008 ("sqlulChe") in `ca` when there is none or it
// waits for nothing.
int32_t sqlulCheckCB(struct sqlu_loadapi_load_cb* lca, sqlucacb** cacb, struct sqlca* ca);
// The user ends the load at a prompt: -3005, an orderly end of every EDU; 2.
int32_t sqlulUserTerm(sqlucacb* cacb);
// What the end result of a call is decided from besides the result code.
typedef struct SQLU_END_RESULT_CTX {
    char loadMode;
    int32_t lastRc;
    const SQLU_REQ_STATE* reqState;
    struct sqle_agent_privatecb* agent;  // whose application may show a pending interrupt
    const struct sqlca* ca;
    const sqlulacb* acb;                 // the table's control-file state (null: none)
    const int32_t* subAgentModes;        // a partitioned-load sub-agent's two mode words (null: not one)
    const uint32_t* clientInputFlags;    // the client-input context's flags word (null: no context)
    uint32_t dbConfigFlags;
    int32_t indexesToBuild;
    int32_t flag;
} SQLU_END_RESULT_CTX;
// The call's final result code: 5 kept only for an interrupted early end,
// a sub-agent's early error turned into 5, 0 into 6 with indexes to build.
void sqlulEndResult(int32_t* loadRc, const SQLU_END_RESULT_CTX* ctx);
// The end report: the counters and the sqlca into the diagnostic log.
void sqlulEndReport(sqlucacb* cacb, int32_t loadRc, char mode, int32_t lastRc, struct sqlca* ca);
// Frees the transfer buffers, the control blocks and the load's pool (the
// given one, else the agent block's): 0 or the first failure.
int sqlulFreeLoadMem(sqlucacb* cacb, SQLO_MEM_POOL pool);
// The pool's free and used bytes (traced in 4096-byte pages): 0 or the pool's code.
int sqlulReportHeap(SQLO_MEM_POOL pool, uint64_t* freeBytes, uint64_t* usedBytes);
// The terminate preparation of the table's objects (0 while no load can
// have written pages), the delete phase, the MDC load block, the generated-column manager, the
// cross-load and remote-load blocks: -901 with the probe of the caller.
int sqlulPrepTerminate(sqlucacb* cacb);
// The delete phase's entry: the schema and the table name as length-prefixed
// texts (the schema blank-padded to at least 8 and cut to 30).
typedef int32_t (*SQLU_DELETE_PHASE_ENTRY)(SQLU_REQ_STATE* reqState, struct SQLD_TCB* tcb,
                                           const SQLU_NAME_BLOCK* schema, const SQLU_NAME_BLOCK* table,
                                           struct sqle_agent_privatecb* agent, struct sqlca* ca);
int32_t sqlulDeletePhase(SQLU_REQ_STATE* reqState, struct SQLD_TCB* tcb, const SQLU_NAME_BLOCK* schema,
                         const SQLU_NAME_BLOCK* table, struct sqle_agent_privatecb* agent, struct sqlca* ca);
// The entry sqluvload calls (tests put their own here).
extern SQLU_DELETE_PHASE_ENTRY sqlulDeletePhaseEntry;
int sqluMDCInitLoadCB(sqlulacb* acb, const char* probe);
int sqlulNotYetServed(sqlucacb* cacb, struct sqlca* ca, const char* probe);

#ifdef __cplusplus
}  // extern "C"
extern int (*sqlulPhaseTimeText)(char* text);
#endif
