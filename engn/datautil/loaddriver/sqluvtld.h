// The load table driver's own view of a request and the routines around
// it: the checks of a request against its table (sqluCheckLoadRequest),
// the restart decisions read from the load's control file, and the move
// of a load's working files to another temporary path.
#pragma once

#include <stdint.h>

#include <vector>

#include "sqluint.h"

class sqlulCtrlFileMgr;
struct SQLU_SOCKET_INPUT;
class sqluLoadParms;

// Load modes of a table-level request (kind 5).
#define SQLU_LDMODE_NEW 0
#define SQLU_LDMODE_CONTINUE 1
#define SQLU_LDMODE_RESTART_NOCHECK 4
#define SQLU_LDMODE_RESTART 5
#define SQLU_LDMODE_DELETE 6
#define SQLU_LDMODE_DELETE_NEW 8

// Request kinds of the driver.
#define SQLU_LDKIND_POOLS_START 0
#define SQLU_LDKIND_POOLS_RESTART 1
#define SQLU_LDKIND_POOLS_END 2
#define SQLU_LDKIND_TABLE 5
#define SQLU_LDKIND_ABORT 9
#define SQLU_LDKIND_ROLLBACK 10

// The options flag word: this request is one partition's sub-load.
#define SQLU_LDOPT_SUBLOAD 0x1u

// The table flag a roll-forward stopped in the middle of a load leaves.
#define SQLU_TCB_RFW_STOPPED 0x4000u
// The pool flag of a table space that can hold a load's index work.
#define SQLU_POOL_INDEX_WORK 0x10u

// The codes of the checks.
#define SQLU_SQLCODE_NO_COPY_DB (-3522)
#define SQLU_SQLCODE_OPTION (-2032)
#define SQLU_SQLCODE_ONLINE (-3340)
#define SQLU_SQLCODE_INDEX_POOL (-3341)
#define SQLU_SQLCODE_RFW_STOPPED (-3343)
#define SQLU_SQLCODE_STATS_ACTION (-3525)
#define SQLU_SQLCODE_NOT_TYPE2 (-2205)
#define SQLU_SQLCODE_NOT_PENDING (-27902)
#define SQLU_SQLCODE_TERMINATED (-3539)
#define SQLU_SQLCODE_LOAD_ACTION (-3805)
#define SQLU_SQLCODE_CTLFILE (-3508)

// Data buffer sizes a request may ask for (0: the load chooses).
#define SQLU_DATA_BUFFER_MIN 8u
#define SQLU_DATA_BUFFER_MAX 250000u

// What the driver reads and changes of one request: the load mode and its
// second word, the two phase words, the restart phase ('L', 'B', 'D', 'A';
// ' ' or NUL mean 'A'), the statistics option, DATA BUFFER, the indexing
// mode, the option word that holds 0 or 1, the flags, COPY YES, the index
// work table space of the catalog information with its count word, the
// restart count the restart decision sets, and the table options load
// start and end take.
typedef struct SQLU_LOAD_DRIVER_OPTIONS {
    int16_t mode;
    int16_t secondMode;
    int16_t phase[2];
    sqluLoadParms* parms;  // the request's load parameters: the load agent leaves the row counters there
    char restartPhase;
    char statsOpt;
    uint32_t dataBuffer;
    uint16_t indexingMode;
    uint16_t zeroOrOne;
    uint32_t flags;
    int32_t copyYes;
    uint16_t indexWorkPool;
    uint32_t indexWorkCount;
    uint64_t restartCount;
    uint32_t afterRestartCount;
    int16_t cpuParallelism;  // CPU_PARALLELISM; 0: the load chooses
    uint32_t saveCount;      // SAVECOUNT; 0: no consistency point but the end's
    uint16_t exceptionPoolId;   // the exception table of the delete phase (0, 0: none)
    uint16_t exceptionTableId;
    SQLU_LOAD_TABLE_OPTIONS table;
    // The file type modifiers ("LOBSINFILE ..."; null: the load parameters'
    // text, or none) and the LOB paths (LOBS FROM) the agent hands the readers.
    const char* modifierText;
    const char* const* lobPaths;
    int32_t lobPathCount;
    // One node's part of a partitioned load whose rows come over the
    // incoming data socket (null: the source list's files).
    const struct SQLU_SOCKET_INPUT* socketInput;
    int16_t diskParallelism;  // DISK_PARALLELISM; 0: the load chooses
} SQLU_LOAD_DRIVER_OPTIONS;

// The seventeen checks of a request, in order; the table is locked and
// fixed from the sixth on and released on every path after it. 0 or the
// code of the first check that fails (the sqlca set).
int sqluCheckLoadRequest(struct sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat,
                         SQLU_LOAD_DRIVER_OPTIONS* options, char action, const char* schema, const char* table,
                         uint16_t poolId, uint16_t tableId, struct sqlca* ca);
// The table space named for index work: -3341 "2" when it cannot hold it,
// "3" when its page size is not the table's; else 0.
int sqluCheckIndexWorkPool(uint16_t poolId, uint32_t tablePageSize, SQLB_GLOBALS* globals, struct sqlca* ca);
// Opens the table's existing control file through its location file: 0,
// -3508 with "RESTART/TERMINATE INFO" "1" and the location file's name, or
// the control file's code (the sqlca set). `mgr` is initialised on return
// whenever `*initialised` says so.
int sqluOpenCtrlFileForRestart(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                               sqlulCtrlFileMgr* mgr, int32_t* initialised, struct sqlca* ca);
// The MIN file of a restart: the one beside the working files `stem` when
// there is one (a restart with another temporary path moved it there),
// else the database's.
void sqluRestartMinFileName(const char* stem, uint16_t poolId, uint16_t tableId, struct sqle_agent_privatecb* agent,
                            char* name);
// The control file and life boat set-up of a restart in the delete phase:
// the working files found through the location file (-3012 when it cannot
// be read), the existing control file opened on `mgr` (`*opened` 1 once
// the manager is initialised; a failure puts the control file's code in
// the sqlca and answers -3012), and, when its DELETE PHASE B bit is set,
// the life boat read into a block of `lb` (its copy flag, copy-target media
// header, source and copy location lists; `lifeboatRead` set). Without the
// bit: -3805 (5, 7). The control file stays open for the caller to close.
int sqluvtl4(sqlu_loadapi_load_cb* lb, struct sqle_agent_privatecb* agent, sqlulCtrlFileMgr* mgr, uint16_t poolId,
             uint16_t tableId, int32_t* opened, struct sqlca* ca);
// The phase an automatic restart resumes in, from the control file: 'D'
// (mode 8, second mode 6, the agent in its delete state), 'B', or 'L' with
// the restart count from the control file. 0 or the first failure.
int sqluDetermineRestartPhase(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                              SQLU_LOAD_DRIVER_OPTIONS* options, const SQLD_TCB* tcb, struct sqlca* ca);

// The working files of a load moved from folder `from` to folder `to`
// (each ending in the stem "load", with the node number on a partitioned
// database): ".msg", ".CT1", ".CT2", ".rid", ".dlr" and the MIN file; a
// file the old folder lacks is no failure. On success the location file
// names the new folder before the old files go; on a failed copy the new
// copies and folders go and the location file stays as it was. 0 or the
// copy's code.
int sqluMoveLoadTempFiles(const char* from, const char* to, int32_t fromCreated, int32_t toCreated, uint16_t poolId,
                          uint16_t tableId, struct sqle_agent_privatecb* agent, struct sqlca* ca);

// LOAD RESTART (action ' ') or LOAD TERMINATE ('T') of a load-pending
// table, on the agent in the new unit of work: on return the table is
// locked and fixed in the lifeboat, the locks are held across commits,
// the table is in the load list again, and the control file matches the
// working folder the request uses (moved there when a RESTART names
// another temporary path). 0 or the first failure (the sqlca set, the
// held locks unheld, the lifeboat's do-cleanup flag set).
int sqluLoadTableRestartStart(const char* schema, const char* table, SQLU_LOAD_DRIVER_OPTIONS* options, char action,
                              int32_t copyFlag, struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                              sqlu_loadapi_load_cb* lifeboat, uint16_t poolId, uint16_t tableId,
                              uint16_t indexCopyPoolId, struct sqlca* ca, int32_t* loadPending);
// An online restart's intent (IX) on each of the lifeboat's table spaces
// the agent holds nothing on yet, so that the holds keep them: 0 or the
// lock's code.
int sqluOnlineLoadPoolIntents(struct sqle_agent_privatecb* agent, const sqlu_loadapi_load_cb* lb,
                              uint32_t attributes);
// The RESTART of a load that stopped in its delete phase (the driver's
// modes 6 and 8), on the agent in the new unit of work: the load list
// element, the control file and life boat (sqluvtl4), the locks of load
// start, a COPY NO load's table spaces backup pending, the holds, the
// element's progress from the control file, then -3539 for a terminated
// load, -3805 (5, 7) for a table without an index object, -3340 "5" for an
// online RESTART of an offline load. On return the table is locked, fixed
// and load pending and `copyHeader` (512 bytes) holds the life boat's copy
// header; when load end's life boat form ran in this life of the database
// the set-up is skipped. 0 or the first failure (the sqlca set, the holds
// given up, the lifeboat's do-cleanup flag set).
int sqluLoadTableRestartDelete(const char* schema, const char* table, SQLU_LOAD_DRIVER_OPTIONS* options,
                               struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                               sqlu_loadapi_load_cb* lifeboat, uint16_t poolId, uint16_t tableId,
                               uint8_t* copyHeader, struct sqlca* ca);
// A TERMINATE's control file when the location file is lost: the working
// folder made again (`folder` gets its stem), the location file written,
// and a new control file of an INSERT load marked TABLE CHANGED, TMNT MARK
// INX BAD and MIN RECV ON (and TEMP DIR CREATED when the folder was made).
// `name` gets the MIN file's name, or the stem that could not be built.
// 0 or the first failure.
int sqluRecreateLoadCtrlFile(struct sqle_agent_privatecb* agent, const SQLU_LOAD_TABLE_OPTIONS* options,
                             sqlu_loadapi_load_cb* lifeboat, char* folder, char* name, struct sqlca* ca);

// ------------------------------------------------------------ the driver

// Reply flags of the driver.
#define SQLU_REPLY_SEVERE 0x100u
#define SQLU_REPLY_AUDIT 0x140u

// The load control returns of the load agent the driver acts on.
#define SQLU_LDRC_DONE 0
#define SQLU_LDRC_LATER 1
#define SQLU_LDRC_CLEANUP 2
#define SQLU_LDRC_WAIT 3
#define SQLU_LDRC_FIRST 5
#define SQLU_LDRC_AGAIN 6

// The application's status while a load runs.
#define SQLU_APP_STATUS_LOADING 20u

// The table-information flags the driver sets.
#define SQLU_TABINFO_PARTITIONED 0x10u
#define SQLU_TABINFO_COMMITTED 0x20u

// One request as the driver runs it: the kind, the action ('I', 'R', ' ',
// 'T', 'A'), COPY YES, the table and its ids, the catalog information's
// state word and index-copy table space, the catalog row's lock name, the
// options, and what the driver leaves: the refusal flag, the last load
// control return, the end word and the table-information flags. `ca` is
// the request's sqlca; `catalogCa` the catalog step's warnings.
typedef struct SQLU_LOAD_DRIVER_REQ {
    int32_t kind;
    char action;
    int32_t copy;
    sqlu_media_list* copyList;  // COPY YES: where the copy goes
    const char* schema;
    const char* table;
    uint16_t poolId;
    uint16_t tableId;
    uint32_t tableState;
    uint16_t indexCopyPool;
    SQLU_ROW_LOCK_NAME rowLock;
    SQLU_LOAD_DRIVER_OPTIONS options;
    int32_t newLoad;
    int32_t refused;
    int32_t loadRc;
    int32_t endWord;
    int32_t noneBackupPending;
    uint32_t tableInfoFlags;
    uint8_t mediaHeader[SQLU_MEDIA_HEADER_SIZE];
    struct sqlca* ca;
    struct sqlca catalogCa;
    int32_t continueAction;  // a later call of a load that waits for its client: the agent's action
    struct LdReqDesc* descriptor;  // a load from a cursor: the request with its cross section (null: none)
} SQLU_LOAD_DRIVER_REQ;
// A load that waits for its client's next call (client data in push mode):
// the driver request kept after the call that left it waiting, the later
// call that continues it (ending: the load ends as interrupted), and the
// release of what was kept.
void sqluKeepClientLoad(sqlu_loadapi_load_cb* lifeboat, const SQLU_LOAD_DRIVER_REQ* request);
uint32_t sqluContinueClientLoad(struct LdReqDesc* request, sqlu_loadapi_load_cb* lifeboat,
                                struct sqle_agent_privatecb* agent, int32_t ending);
void sqluFreeClientLoad(sqlu_loadapi_load_cb* lifeboat);

// A name as a request descriptor holds it, without the blanks that pad
// it, into `out` (at most room - 1 characters).
void sqluTrimmedName(const char* name, uint32_t length, char* out, size_t room);
// The descriptor's kind, action, table ids and options into the driver's
// view `r`; `source` and `copy` get the input and COPY YES lists that `r`
// points at.
void sqluReadDriverRequest(const struct LdReqDesc* d, SQLU_LOAD_DRIVER_REQ* r, sqlu_media_list* source,
                           sqlu_media_list* copy);

// The load agent as the driver runs it once: its load control return.
typedef int32_t (*SQLU_LOAD_AGENT_CALL)(SQLU_LOAD_DRIVER_REQ* request, struct sqle_agent_privatecb* agent,
                                        sqlu_loadapi_load_cb* lifeboat, int32_t agentAction);
// sqluvload over the request's options (the default of sqluLoadAgentCall).
int32_t sqluRunLoadAgent(SQLU_LOAD_DRIVER_REQ* request, struct sqle_agent_privatecb* agent,
                         sqlu_loadapi_load_cb* lifeboat, int32_t agentAction);
extern SQLU_LOAD_AGENT_CALL sqluLoadAgentCall;
// The delete phase after the load phase of a table with a unique index or
// link columns (loaddelete/): the load agent's action 6 in the load's unit,
// before load end. 0, or the failure with the sqlca set. Tests that look
// at the build's own result put their own here.
typedef int (*SQLU_DELETE_PHASE_STEP)(SQLU_LOAD_DRIVER_REQ* request, struct sqle_agent_privatecb* agent,
                                      sqlu_loadapi_load_cb* lifeboat);
int sqluRunDeletePhase(SQLU_LOAD_DRIVER_REQ* request, struct sqle_agent_privatecb* agent,
                       sqlu_loadapi_load_cb* lifeboat);
extern SQLU_DELETE_PHASE_STEP sqluDeletePhaseStep;

// The outputs of the request's load parameters written back into its
// section `section` (45 for a load): the row counters (read, skipped,
// loaded, rejected, deleted, committed) and the phase pair, each into the
// room the request gives for it.
void sqluCopySectionOutputs(const sqle_kvtra* request, sqluLoadParms* parms, uint32_t section);

// The state check of a request against the agent's utility state: 0, or
// -2008 (a known kind whose state does not fit), or -3805 (kind, 3), the
// sqlca set.
int sqluCheckDriverState(int32_t kind, int16_t mode, uint32_t utilityState, struct sqlca* ca);
// The driver's steps 2 and 4 to 18 for one table on this agent: the reply flags.
uint32_t sqluLoadDriverRun(SQLU_LOAD_DRIVER_REQ* request, struct sqle_agent_privatecb* agent,
                           sqlu_loadapi_load_cb* lifeboat);
// The same for one node's part of a partitioned load, whose load
// sub-agent keeps the agent's state and ends the partition (sqlucptn)
// itself: the preparation, the load of the partition and its commit or
// rollback. The reply flags.
uint32_t sqluLoadDriverRunPartition(SQLU_LOAD_DRIVER_REQ* request, struct sqle_agent_privatecb* agent,
                                    sqlu_loadapi_load_cb* lifeboat);
// The load of the table on this partition: the load agent run in a loop on
// its load control return, then load end. 0 or the failing code.
int sqlulptn(SQLU_LOAD_DRIVER_REQ* request, struct sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat);
// The end of the partition: the load-in-progress state of a failed
// recoverable COPY NO load cleared, the lifeboat released when marked for
// clean-up; `*resetState` 1 when the caller is to reset the agent's state.
void sqlucptn(SQLU_LOAD_DRIVER_REQ* request, struct sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat,
              int32_t* resetState);

// ------------------------------------------- table-space-level loads

// The state request of a table space whose state is `state` (bit
// 0x10000000 masked off) for a start of `action` or a RESTART: 1 with the
// bits to set and clear, or 0 when the start refuses the state.
int sqluPoolLoadStateBits(uint32_t state, char action, int32_t restart, uint32_t* set, uint32_t* clear);
// Kind 0: the table's table spaces (the lifeboat's list) taken out of
// service for an INSERT or REPLACE: TSLoad locks, the state checks, the
// quiesce (a commit when this application holds them quiesced exclusive
// already), the table fixed, the load start records around the objects'
// new life LSN, the pages written out and purged, load pending set. 0 or
// the first failure (-3805 (0, 2) when the unit has logged already).
int sqluLoadPoolsStart(const char* schema, const char* table, char action, int32_t copyFlag,
                       struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat,
                       uint16_t poolId, uint16_t tableId, uint8_t* mediaHeader, SQLP_LSN* startLsn, struct sqlca* ca);
// Kind 1: the same for a RESTART, which accepts only table spaces a load
// left load or delete pending.
int sqluLoadPoolsRestartStart(const char* schema, const char* table, char action, int32_t copyFlag,
                              struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                              sqlu_loadapi_load_cb* lifeboat, uint16_t poolId, uint16_t tableId, uint8_t* mediaHeader,
                              SQLP_LSN* startLsn, struct sqlca* ca);
// Kind 2: every table space still load pending, the pending entries
// queued (15, then 16 when skipped, else 17, 28 and 20 or 16; then 23;
// `queued` gets their kinds when given), the flagged objects flushed, and
// the unit committed. 0 or the first failure.
int sqluLoadPoolsEnd(const char* schema, const char* table, int32_t copyFlag, struct sqlu_media_list* sourceList,
                     struct sqlu_media_list* copyList, int32_t skip, struct sqle_agent_privatecb* agent,
                     SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat, uint8_t* mediaHeader, uint32_t* commitResult,
                     struct sqlca* ca, std::vector<uint32_t>* queued = nullptr);
// Kinds 9 and 10: kind 9 takes load and delete pending off the table
// spaces, then the unit is rolled back.
int sqluLoadPoolsAbort(struct sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat,
                       uint32_t* rollbackResult, int32_t kind, struct sqlca* ca);

// ------------------------------------------- shared control blocks

// What the lifeboat's sharedCBFlags record.
#define SQLU_SHARED_DM_APP 0x1u
#define SQLU_SHARED_DM_TRAN 0x2u
#define SQLU_SHARED_RDS_APP 0x4u
#define SQLU_SHARED_SAVED 0x10u
// Before a new load or a restart: the agent's blocks ready for the load's
// threads, once (a second move while the flags are set changes nothing).
// 0 or the mapped SQL code (probe "SQLUSHAR").
int sqluMoveCBsToShared(struct sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat, struct sqlca* ca);
// When the partition ends: what the move did, undone (probe "SQLUUSHR").
int sqluMoveCBsToPrivate(struct sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat, struct sqlca* ca);
