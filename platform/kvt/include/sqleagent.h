// The engine's agents (libkvteng.so): the hand-off of an accepted
// connection to an agent, and the stop of the TCP/IP listener.
//
// An agent is an EDU named "kvtagent" of one pool per process. A hand-off
// copies the agent request and gives it to an idle agent, or to a new one
// while the pool holds fewer agents than the instance's MAXAGENTS (dbm.cfg;
// 200 without an instance or a readable configuration). The agent runs the
// communication entry registered with kvtAgentSetCommEntry on its copy,
// which owns the request's socket from then on, and goes back to the pool
// when the entry returns. Numbers are those of tables/commresults.def.
//
// A database agent is an EDU (any engine thread with static data) made an
// agent of one database for one application by kvtAgentCreate: its
// control block sqle_agent_privatecb names its application, database and
// instance blocks, and the thread's static data names the agent. The
// set-up runs in steps (the engine user context, logging, the buffer pool,
// the monitor block, the data manager, the structured-type and relational
// services), each with its end; a step's progress bit is set only once it
// has succeeded, under the agent's latch, so that kvtAgentDestroy undoes
// exactly the steps that completed, in reverse order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqlcc.h"
#include "sqlolatch.h"
#include "sqlp.h"
#include "sqlv.h"

#ifdef __cplusplus
extern "C" {
#endif

// What an agent runs for a connection: the request is the agent's copy.
typedef void (*KVT_AGENT_COMM_ENTRY)(sqlcc_init_struct* request);

// Hands an accepted connection to an agent. `kind` is SQLE_AGENT_COMM_REQUEST
// and `reason` SQLE_AGENT_REASON_CONNECT; `applicationHandle` may be null and
// `reserved` is null. Answers 0 (the agent owns the socket), SQLE_RC_AGENT_LIMIT
// (the pool is full and busy), SQLO_NO_RESOURCES (no agent could be started),
// SQLO_CALL_FAILED (no request, or another kind or reason), or the code a
// test set with kvtAgentFailHandOffs. On failure the caller keeps the socket.
int sqleGetAgent(int32_t kind, const sqlcc_init_struct* request, int32_t reason, void* applicationHandle,
                 void* reserved);

// A job an agent of the pool runs on its EDU (a node's utility request).
typedef void (*KVT_AGENT_JOB)(void* argument);
// Gives a job to an agent of the pool as sqleGetAgent gives a connection:
// 0, SQLE_RC_AGENT_LIMIT, SQLO_NO_RESOURCES, or SQLO_CALL_FAILED (no job).
int kvtAgentRunJob(KVT_AGENT_JOB job, void* argument);

// The entry the agents run (null: an agent closes the socket it is given,
// as an engine without a communication layer must).
void kvtAgentSetCommEntry(KVT_AGENT_COMM_ENTRY entry);

// The next `count` hand-offs fail with `code` and start no agent (0: none).
void kvtAgentFailHandOffs(int32_t code, unsigned count);

// Ends the pool: the idle agents end at once, the busy ones when their entry
// returns; answers once every agent has ended, with their number. The next
// hand-off starts a new pool, whose limit is read again.
int kvtAgentPoolStop(void);

// The agents of the pool, and those of them waiting for a connection.
int kvtAgentCount(void);
int kvtAgentIdleCount(void);
// The limit of the pool: read when the pool starts its first agent (or now).
int kvtAgentLimit(void);

// Stops the listener of `table`: writes `stopValue` into the stop request
// (SQLCC_STOP_CLEAN, or another non-zero value, which ends the managers
// without cleaning up) and interrupts every manager and the responder the
// table names, so that a blocked accept or receive returns. Answers 0, or
// SQLO_CALL_FAILED for no table or a stop value of 0.
int kvtListenerStop(sqlcc_listen_table* table, uint8_t stopValue);

// ------------------------------------------------------------ control blocks

// The agent's flags word.
#define SQLE_AGENT_FLAG_ACTIVE 0x1         // the agent serves a request
#define SQLE_AGENT_FLAG_EDU 0x20           // the agent is an EDU of a utility
#define SQLE_AGENT_FLAG_RELATIONAL 0x200   // relational services were started for it
#define SQLE_AGENT_FLAG_LOAD 0x8000        // a load set its own mark (the load route-in)
// The agent's utility flags word.
#define SQLE_AGENT_UTILITY_RUNNING 0x1000000
// The agent's utility state word.
#define SQLE_UTILITY_NONE 0
#define SQLE_UTILITY_RESTART 0x1
#define SQLE_UTILITY_DB_ROLLFORWARD 0x10
#define SQLE_UTILITY_TS_ROLLFORWARD 0x10010
#define SQLE_UTILITY_LOAD 0x10040
#define SQLE_UTILITY_LOAD_ENDING 0x10080
#define SQLE_UTILITY_TABLE_LOCK 0x10000000  // set while a utility waits for a table lock
// The progress bits of the set-up, in the agent's progress word.
#define SQLE_PROGRESS_LOGGING 0x01
#define SQLE_PROGRESS_BUFFERPOOL 0x02
#define SQLE_PROGRESS_MONITOR 0x04
#define SQLE_PROGRESS_DATA_MANAGER 0x08
#define SQLE_PROGRESS_STRUCTURED 0x10
#define SQLE_PROGRESS_RELATIONAL 0x20
#define SQLE_PROGRESS_UC 0x40
// The application's status word.
#define SQLE_APP_QUIESCED 0x4000000
// The database's configuration word.
#define SQLE_DB_CFG_DIRECT_IO 0x2
#define SQLE_DB_CFG_LOGRETAIN 0x4

// The UC interface of an agent (472 bytes): the request the agent's
// utilities address to the relational layer, and what the commit and
// rollback drivers report back in its flags word.
#define SQLE_UC_INTERFACE_SIZE 472
#define SQLE_UC_STATE_RDS_ROLLBACK 0x40000  // the relational layer asked for a rollback
#define SQLE_UC_FLAG_COMMIT_DONE 0x2        // SQLP_UC_COMMIT_DONE
#define SQLE_UC_FLAG_ROLLBACK_DONE 0x4      // SQLP_UC_ROLLBACK_DONE
#define SQLE_UC_FLAG_CURSOR_HOLD 0x20
#define SQLE_UC_FLAG_ERROR 0x40             // an error was reported in the sqlca
#define SQLE_UC_FLAG_IN_ROLLBACK 0x40000
#define SQLE_UC_FLAG_UTILITY 0x1000000
typedef struct SQLE_UC_INTERFACE {
    uint32_t state;              //   0: SQLE_UC_STATE_*
    uint32_t flags;              //   4: SQLE_UC_FLAG_*
    uint32_t options;            //   8: the request's option bits
    uint32_t options2;           //  12: bit 0x2: a commit with its option word set
    struct sqlca* ca;            //  16: the sqlca of the request
    void* staticData;            //  24: the static data of the agent's thread
    void* relational;            //  32: the agent's relational control block
    uint32_t requestType;        //  40
    unsigned char request[428];  //  44: the request area
} SQLE_UC_INTERFACE;

// The agent's UC function block: the 20 calls of its internal SQL. Two
// entries are known by their place: the error handling (the first) and the
// array input (the fourteenth), which a load fed by an application's array
// inserts redirects in a copy of the block for its span and puts back at its
// end. The agent starts with every entry empty: no routine of its internal
// SQL is reached through the block yet.
#define SQLE_UC_FUNCTION_COUNT 20
#define SQLE_UC_FUNCTION_ERROR 0
#define SQLE_UC_FUNCTION_ARRAY_INPUT 13
typedef struct SQLE_UC_FUNCTIONS {
    void (*entry[SQLE_UC_FUNCTION_COUNT])(void);
} SQLE_UC_FUNCTIONS;

// The array-input path of a CLI load (the entries a load puts in the copy
// of the block): each row of an array insert (its values, null: a row the
// application could not give) to the load the agent feeds, through
// datautil's sqluCliAddRecToBuffer; 0 or the first failure, with the
// sqlca set (-901 when the agent feeds no load). The error entry keeps the
// sqlca's code; the clean-up ends the array input of the statement with a
// reason (0x8012006D: the load ended it) and stops the agent feeding.
struct sqlz_value;
int sqlrr_array_input_load(struct sqle_agent_privatecb* agent, const struct sqlz_value* const* rows, uint32_t count,
                           struct sqlca* ca);
int sqleUCError(struct sqle_agent_privatecb* agent, struct sqlca* ca);
int sqlrr_array_input_load_cleanup(struct sqle_agent_privatecb* agent, int32_t reason);

// A record of the application's callback chain, whose head the agent's
// static data keeps (callbackChainHead). When the application's request is
// torn down (interrupted, forced) the agent calls the head's function with
// the head; a function passes the call on to `next` itself. Native widths:
// the words after the two pointers are the callback's own.
typedef struct SQLE_CALLBACK_RECORD {
    struct SQLE_CALLBACK_RECORD* next;
    int (*function)(struct SQLE_CALLBACK_RECORD* record);
    uint32_t words[9];
} SQLE_CALLBACK_RECORD;

// The application's utility entry: the load it runs, guarded by its latch.
typedef struct SQLE_APP_UTILITY_ENTRY {
    char loadName[70];
    SQLO_LATCH latch;
    uint32_t flags;
    uint32_t heldLocks;
    uint32_t loadFlags[6];
    uint32_t lockFlags[6];
    uint32_t poolCount;
    uint16_t poolIds[6];
    uint32_t tableId;
    uint32_t online;
    uint16_t catalogTableId;
    uint16_t catalogPoolId;
    uint16_t fileToken;
    uint16_t filePoolId;
    uint16_t lockName[2];
    uint32_t lockNameRow;
} SQLE_APP_UTILITY_ENTRY;

// The instance block: what the agents read of the instance.
typedef struct sqle_instancecb {
    uint32_t partitioned;       // several partitions
    uint32_t parallelFlags;     // 0x1 intra-partition parallelism, 0x2 the second parallel mode
    uint32_t datalinks;         // DATALINK support: 0 (off)
    uint32_t* lastTimeStamp;    // the kernel's last time stamp issued (seconds) ...
    SQLO_LATCH* timeStampLatch; // ... under its latch (both in the kernel control block)
} sqle_instancecb;

struct KVT_CATALOG;
// The database block: one per database open in the process.
typedef struct sqle_dbcb {
    char path[256];               // the database's folder
    char alias[9];
    char name[9];
    uint32_t codepage;            // the database's code page ...
    uint32_t codepageCache;       // ... and the one utilities cached (0: none yet)
    uint32_t configuration;       // SQLE_DB_CFG_*
    SQLO_LATCH lsnLatch;
    SQLP_LSN sharedLsn;           // the LSN kept in the database's shared block
    uint64_t logTime;             // the log's time value: an offline backup's end raises it, never lowers it
    void* loadList;               // the load-list anchor ...
    SQLO_LATCH loadListLatch;     // ... with its plain,
    SQLO_LATCH loadListSLatch;    // share
    SQLO_LATCH loadListXLatch;    // and exclusive latches
    void* resourceTable;          // the loads' resource table (under loadListSLatch, shared or exclusive)
    SQLB_GLOBALS* globals;        // the page store (pool table: id / 512, id % 512)
    struct SQLD_DATABASE* dm;     // the data manager, whose log the units of work use
    struct KVT_CATALOG* catalog;  // the catalog and its snapshots
    sqle_instancecb* instance;
    SQLRXNLS nls;                 // the database's national-language environment
} sqle_dbcb;

// The application's SQL slots: a cursor that a utility opened through its
// agent's UC interface holds one (its first word not 0) until its close;
// any slot in use says the unit of work has cursors a rollback would end.
#define SQLE_APP_SQL_SLOTS 10
typedef struct SQLE_APP_SQL_SLOT {
    uint32_t inUse;
    uint8_t reserved[128];
} SQLE_APP_SQL_SLOT;

// The open WITH HOLD cursors of an application: the table each reads; the
// list is read under the application's holdCursorLatch when `latched` says so.
typedef struct SQLE_HOLD_CURSOR {
    uint16_t poolId;
    uint16_t tableId;
    struct SQLE_HOLD_CURSOR* next;
} SQLE_HOLD_CURSOR;
typedef struct SQLE_HOLD_CURSOR_LIST {
    uint32_t latched;
    SQLE_HOLD_CURSOR* first;
} SQLE_HOLD_CURSOR_LIST;

// The application block: one per connection of an application.
typedef struct sqle_appcb {
    uint32_t handle;                       //   0: the application handle
    uint32_t status;                       //   4: SQLE_APP_*
    int64_t unitOfWorkTime;                //   8: when its unit of work began (seconds), 0 none
    uint8_t interrupted;                   //  16: non-zero once interrupted
    uint8_t forced;                        //  17: non-zero once forced off (its agents, also later ones)
    uint8_t reserved[6];                   //  18
    char applicationId[16];                //  24: the application's id ...
    uint32_t applicationSequence;          //  40: ... and its sequence
    int16_t node;                          //  44: the node it connected to
    int16_t catalogNode;                   //  46: the database's catalog node
    char authid[129];                      //  48: the user it runs for
    SQLE_APP_UTILITY_ENTRY utility;        // the load it runs
    SQLO_LATCH holdCursorLatch;
    void* holdCursors;                     // its WITH HOLD cursors (SQLE_HOLD_CURSOR_LIST, null: none)
    sqle_dbcb* database;
    SQLE_APP_SQL_SLOT sqlSlots[SQLE_APP_SQL_SLOTS];
    // The utility slot: the agent control block of a backup or restore that
    // lives between the calls of its conversation (null: none), and the
    // request type of its route-in. Set and cleared by that route-in; the
    // application's end hands a block left there back to it (kvtApplicationEnd).
    void* utilityBlock;
    uint16_t utilityRequest;
    uint32_t unitOfWorkNumber;             // the number of its unit of work (0 is never used)
    // Its partitions, as its master block on the node it connected to
    // keeps them (sqlk.h): the nodes its requests went to and the nodes
    // that failed a call of it, 125-byte masks under their latch.
    SQLO_LATCH nodesLatch;
    uint8_t nodesInUse[125];
    uint8_t failedNodes[125];
    uint32_t failedCount;
    // The requester as its connection described it: its release level (0:
    // the engine's own) and the application information's flags, whose
    // SQLE_APPINFO_REVERSED with a cleared companion byte says the requester
    // has the other byte order.
    uint32_t requesterRelease;
    uint32_t infoFlags;
    uint8_t infoCompanion;
    // The way back to the application's client while one of its requests
    // runs (null: none; set by whoever serves the connection): one frame to
    // the client and its answer of the same kind, inside the request
    // (sqleclientfiles.h). 0 or a reason code.
    int (*clientExchange)(void* context, uint32_t kind, const void* body, uint32_t length, void* reply,
                          uint32_t room, uint32_t* got);
    void* clientContext;
} sqle_appcb;
#define SQLE_APPINFO_REVERSED 0x4000

// The agent's control block.
typedef struct sqle_agent_privatecb {
    uint32_t utilityState;              // SQLE_UTILITY_*
    uint32_t flags;                     // SQLE_AGENT_FLAG_*
    uint32_t utilityFlags;              // SQLE_AGENT_UTILITY_RUNNING
    uint32_t progress;                  // SQLE_PROGRESS_*: the set-up steps done
    int32_t statement;                  // -1: none
    uint32_t eduId;                     // the EDU it runs on
    uint64_t threadId;
    uint8_t forced;                     // non-zero once forced off
    struct sqlca ca;                    // the agent's sqlca
    SQLO_LATCH latch;                   // guards the progress word and the NLS blocks
    SQLRXNLS* nls;                      // the current environment: the database's or the Unicode one
    SQLRXNLS* altUnicodeNls;            // code page 1208, made on first use (sqlrxiniAltUnicode)
    SQLP_TENTRY* transaction;           // its transaction entry (sqlpInitAgent)
    SQLE_UC_INTERFACE uc;
    SQLE_UC_FUNCTIONS ucFunctions;
    void* monitor;                      // its monitor block (sqlm_cre_bpcb)
    sqle_appcb* application;
    sqle_dbcb* database;
    sqle_instancecb* instance;
    void* datautilArea;                 // the data utilities' area of the agent (the history's scan slots) ...
    void (*datautilAreaFree)(void*);    // ... and how it is freed when the agent ends (null: never made)
    // The data manager's part that the row formatting of a load uses: the
    // long-field and LOB work areas of the table the agent stores values
    // for (set by whoever formats the rows, null: none), and the size word
    // that bounds one allocation of the agent's heap (0: the data manager's
    // default, SQLE_AGENT_DM_HEAP_SIZE).
    struct SQLD_LF_WORKAREA* lfWorkArea;
    struct SQLDX_LOB_WORKAREA* lobWorkArea;
    uint32_t dmHeapSize;
    uint32_t unitOfWorkNumber;          // the application's unit of work this agent serves
    void* partTransport;                // the transport block of the inter-partition request it serves (sqlk.h)
    struct sqlrr_cb* relationalCb;      // the relational control block (sqlrr.h), made on first use
    // The CLI load its array inserts feed while its UC block is redirected
    // (the load's remote-load block, null: none); set and cleared by the load.
    void* arrayInputLoad;
    // The request text slot: a text a caller hands to the calls it makes for
    // their span (null: none). The load's delete phase puts the violation
    // text of the row it deletes there, whose link-column list names the
    // DATALINK columns that keep their links.
    const char* requestText;
} sqle_agent_privatecb;
#define SQLE_AGENT_DM_HEAP_SIZE (1024u * 1024u)

// ------------------------------------------------------------ database agents

// Opens a page-store database (storage, data manager, log with restart,
// catalog) into `db` (zeroed by the caller), under `alias`: 0 or the code
// of the step that failed, with nothing left open. Close ends every agent
// of the database first.
int kvtDatabaseOpen(const char* folder, const char* alias, sqle_instancecb* instance, sqle_dbcb* db);
int kvtDatabaseClose(sqle_dbcb* db);
// Drops the open database as a killed process would (nothing flushed, the
// log not marked consistent), so that the next open restarts it from disk;
// SQLO_SHARING_VIOLATION while agents of it remain.
int kvtDatabaseAbandon(sqle_dbcb* db);
// A parameter of a catalogued database's db.cfg by its token (the parameter
// table's; 101 the code page), the database found by its name (trailing
// blanks dropped) in the local database directory of the process's node,
// into `value` of `size` bytes: 0, or the directory's or the file's code.
int sqlfGetDbCfg(const char* name, uint32_t token, void* value, uint32_t size);
// Records the time of a backup of the agent's database (its 14-digit
// timestamp) in the database's db.cfg (LAST_BACKUP): 0, SQLO_CALL_FAILED
// for no database or a timestamp that is not 14 digits, or the update's code.
int sqlebutm(sqle_agent_privatecb* agent, const char* timestamp);
// The instance block of this process: partitioned and parallel flags from
// the calling thread's kernel control block, DATALINK support off.
sqle_instancecb* kvtInstanceBlock(void);

// The set-up steps, as kvtAgentFailStep and kvtAgentStepCount name them.
#define KVT_AGENT_STEP_UC 0           // sqleAgentUCSetup / sqleAgentUCCleanup
#define KVT_AGENT_STEP_LOGGING 1      // sqlpInitAgent / sqlpTermAgent
#define KVT_AGENT_STEP_BUFFERPOOL 2   // sqlbInitEDU / sqlbTermEDU
#define KVT_AGENT_STEP_MONITOR 3      // sqlm_cre_bpcb / sqlm_del_bpcb
#define KVT_AGENT_STEP_DATA_MANAGER 4 // sqldInitAgent / sqldTermAgent
#define KVT_AGENT_STEP_STRUCTURED 5   // sqly_agent_init / sqly_agent_term
#define KVT_AGENT_STEP_RELATIONAL 6   // sqlrr_agent_init / sqlrr_agent_term
#define KVT_AGENT_STEP_COUNT 7

// Makes the calling EDU (a thread with static data) a database agent of
// `db` for `application`: the agent block allocated, the static data's
// agent slot, work area (0xED), application identity and node number
// filled, and every set-up step run. Answers 0, -3011 (no memory), the
// negative SQL code of a failed step (every completed step undone), or
// SQLO_CALL_FAILED (no static data, no database or application, an agent
// there already).
int kvtAgentCreate(sqle_dbcb* db, sqle_appcb* application, sqle_agent_privatecb** agent);
// Undoes kvtAgentCreate: a unit of work still open is rolled back, the
// application's callback chain runs when the application was interrupted
// or the agent forced, the completed steps are undone in reverse order and
// the static data's agent slot and chain head cleared. Answers 0 or the
// first failure.
int kvtAgentDestroy(sqle_agent_privatecb* agent);
// The same in steps, for a caller that owns the agent block (an EDU of a
// utility, from its own pool): kvtAgentAttach fills the zeroed block and
// the calling EDU's static data and lists the agent (0, or
// SQLO_CALL_FAILED as kvtAgentCreate); kvtAgentStepUp runs one step's
// set-up (KVT_AGENT_STEP_*, an injected failure first) and sets its
// progress bit (0, or the step's reason code, logged); kvtAgentStepDown
// runs the end of a step whose bit is set and clears it (0, or the end's
// code, logged); kvtAgentDetach takes the agent off the list and out of
// the static data. The caller frees the block.
int kvtAgentAttach(sqle_dbcb* db, sqle_appcb* application, sqle_agent_privatecb* agent);
int kvtAgentStepUp(sqle_agent_privatecb* agent, int step);
int kvtAgentStepDown(sqle_agent_privatecb* agent, int step);
int kvtAgentDetach(sqle_agent_privatecb* agent);
// The agent of the calling thread (null: none).
sqle_agent_privatecb* kvtAgentOfThread(void);

// The next set-up of `step` fails with `code` (0: none); kvtAgentFailStep(-1, 0) clears all.
void kvtAgentFailStep(int step, int32_t code);
// How many set-ups of `step` have no end yet, over the process.
int kvtAgentStepCount(int step);

// The set-up and end pairs that the engine has no other owner for.
int sqleAgentUCSetup(sqle_agent_privatecb* agent);
int sqleAgentUCCleanup(sqle_agent_privatecb* agent);
// The monitor block of an agent, class 3 for a buffer-pool block: it
// counts what the agent reads and writes.
int sqlm_cre_bpcb(sqle_agent_privatecb* agent, uint32_t monitorClass);
int sqlm_del_bpcb(sqle_agent_privatecb* agent);
// The structured-type services: nothing to set up.
int sqly_agent_init(sqle_agent_privatecb* agent);
int sqly_agent_term(sqle_agent_privatecb* agent);
// The relational services of an agent, mode 2 (an EDU of a utility).
int sqlrr_agent_init(sqle_agent_privatecb* agent, uint32_t mode);
int sqlrr_agent_term(sqle_agent_privatecb* agent);

// The alternate Unicode environment (code page 1208) of the agent, made
// under its latch on first use and kept until the agent ends: 0, -3011.
int sqlrxiniAltUnicode(sqle_agent_privatecb* agent);

// ------------------------------------------------------- interrupt and force

// Non-zero once the agent's application was interrupted (the channel's
// INTERRUPT, kvtAgentInterrupt).
int sqleqint2(sqle_agent_privatecb* agent);
// Non-zero once the agent, or its application, was forced off (the
// channel's FORCE, a forced stop).
int sqleqfrc(sqle_agent_privatecb* agent);
// Interrupts the application, or forces it off with its agents: the mark
// is set (on the application, so that an agent made later finds it too),
// then every agent of the application has its blocked system call ended
// through the EDU interrupt. Answers the number of agents woken.
int kvtAgentInterrupt(sqle_appcb* application);
int kvtAgentForce(sqle_appcb* application);
// Runs the application's callback chain of the calling agent's thread once
// (the head's function with the head) and clears the head: the callback's
// answer, 0 without a chain.
int kvtAgentRunCallbacks(sqle_agent_privatecb* agent);
// The end of the agent's application (DISCONNECT, its channel closed, a
// FORCE), called on its last agent before that agent goes: when the
// application's utility slot still holds a backup's or restore's control
// block (a conversation paused between calls), the route-in of its request
// type runs once more, on this agent, as a follow-up call with caller
// action SQLE_UTILITY_ABORT_ACTION, so that it releases the backup latch,
// the table-space states and the threads it holds; a diagnostic entry
// names the application. The slot is empty afterwards. Answers 0, or the
// route-in's negative SQL code.
int kvtApplicationEnd(sqle_agent_privatecb* agent);

// Ends the engine process on an internal inconsistency: one severe
// diagnostic entry with `text`, the caller's thread dump, then abort().
void sqle_panic(const char* text);
// The user the agent's application runs for, into `authid` (129 bytes):
// 0, or SQLO_CALL_FAILED without an agent.
int sqlex_get_current_authid(sqle_agent_privatecb* agent, char* authid);

// ------------------------------------------------------------ datautil hooks

struct sqle_kvtra;
struct SQLO_MODULE;
// The exports of datautil the engine calls, one slot per line of
// tables/datautilhooks.def (null: the library has no such export).
typedef struct KVT_DATAUTIL_HOOKS {
#define KVT_DATAUTIL_HOOK(name, kind, caller) void* name;
#include "datautilhooks.def"
#undef KVT_DATAUTIL_HOOK
} KVT_DATAUTIL_HOOKS;

// A route-in: the request block (and, for the load's, the caller's sqlca,
// may be null); answers its reply flags (SQLE_REPLY_*).
typedef uint32_t (*SQLE_ROUTE_IN)(struct sqle_kvtra* request);
typedef uint32_t (*SQLE_ROUTE_IN_CA)(struct sqle_kvtra* request, struct sqlca* ca);
#define SQLE_REPLY_ERROR 0x40          // an error is reported in the sqlca
#define SQLE_REPLY_SETUP_FAILED 0x20000
#define SQLE_REPLY_FAILED 0x20040

// Loads DATAUTIL ("datautil.dll": libdatautil.so) from the install's lib
// folder only ($KVT_INSTALL_PATH/lib; a library of the name elsewhere is
// never taken: the loaded file's folder is checked), resolves every export
// of the table and registers it. Answers 0, the loader's code, or
// SQLE_DATAUTIL_NOT_TRUSTED. Loading again answers 0.
int kvtDatautilLoad(void);
// Resolves every export of the table from a loaded library into `hooks`.
void kvtDatautilResolve(struct SQLO_MODULE* module, KVT_DATAUTIL_HOOKS* hooks);
// Installs `hooks` (null: none) as the process's table, and hands the
// commit, rollback, pending, redo and undo exports to the units of work
// (kvtTxnSetHooks).
void kvtDatautilRegister(const KVT_DATAUTIL_HOOKS* hooks);
// The process's table (all null before a load or register).
const KVT_DATAUTIL_HOOKS* kvtDatautilHooks(void);
// Runs the route-in of the request's type (tables/utilityrequests.def) on
// the calling database agent, its sqlca triplet 0: the route-in's reply
// flags. A type without a route-in, or a route-in the library lacks, puts
// SQL code -901 into the sqlca (with the export's name as token) and
// answers SQLE_REPLY_FAILED.
uint32_t kvtDatautilRouteIn(struct sqle_kvtra* request);

#ifdef __cplusplus
}  // extern "C"
static_assert(sizeof(SQLE_UC_INTERFACE) == SQLE_UC_INTERFACE_SIZE, "the UC interface keeps its 472 bytes");
static_assert(offsetof(sqle_appcb, interrupted) == 16, "the interrupt byte");
static_assert(offsetof(sqle_appcb, applicationId) == 24 && offsetof(sqle_appcb, node) == 44,
              "the application id at bytes 24 to 43");
#endif
