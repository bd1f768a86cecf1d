// The lock manager (libkvteng.so): one lock table per database, which keeps
// loads, quiesces, backups and SQL of its agents apart. A lock's name is its
// kind byte (SQLP_KIND_*), a pool id, an object id and, for a row, a row id;
// its modes are those of tables/lockmodes.def, whose matrix says which modes
// of different agents may be held together. An agent takes locks of the
// database it was bound to (sqldInitAgent, sqld.h).
//
// A request that cannot be granted waits, first come first served (a
// conversion of a lock the agent holds goes first), at most the request's
// time-out or the database's LOCKTIMEOUT (db.cfg, seconds, -1 without a
// limit) of engine time; one that runs out answers SQLP_LOCK_TIMEOUT and
// lists every holder and waiter of the table in the diagnostic log. A
// deadlock is not looked for; kvtLockInjectDeadlock makes the next wait
// answer SQLP_DEADLOCK. A table lock ('T') of mode X or Z also takes the
// lock file <db>/locks/T<pool>.<table>.lck (flock), so that two engine
// processes of one database (a node and an offline program) exclude each
// other.
//
// Locks last until the agent's unit of work ends (kvtLockEndUnitOfWork),
// except those held (duration SQLP_DURATION_HELD with SQLP_ATTR_HOLD, or
// sqlplhld), which stay until sqlpluhd ends the hold; the next end of a
// unit of work then releases them. Every call answers 0 or a reason code.
#pragma once

#include <stdint.h>

#include "kvtnumbers.h"
#include "sqlb.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;
struct sqlca;

// A lock request: the name, the mode, duration and attributes asked for,
// the time-out, and on the way back the mode the agent holds.
typedef struct SQLP_LOCK_REQUEST {
    uint16_t poolId;      // 0
    uint16_t objectId;    // 2: the table's (or object's) id; 0 for a pool
    uint32_t rowId;       // 4: kind 'R': the row id; else 0
    uint8_t kind;         // 8: SQLP_KIND_*
    uint8_t reserved[3];
    uint32_t mode;        // 12: SQLP_MODE_*
    uint32_t duration;    // 16: SQLP_DURATION_*
    uint32_t attributes;  // 20: SQLP_ATTR_*
    int32_t timeout;      // 24: seconds; SQLP_WAIT_LOCKTIMEOUT, SQLP_WAIT_NO_LIMIT, SQLP_WAIT_NONE
    uint32_t heldMode;    // 28: out: the mode the agent holds after the call, 0 none
    uint32_t mark;        // 32: SQLP_REQUEST_MARK
} SQLP_LOCK_REQUEST;

// Requests the lock. Duration SQLP_DURATION_INSTANT keeps nothing: mode
// SIX answers at once the mode the agent holds (heldMode, 0 none), any other
// mode waits until it could be granted. A request for a lock the agent holds
// converts it to the weakest mode that excludes what both exclude.
int sqlplrq(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Releases the agent's lock of the request's name, held or not
// (SQLP_LOCK_NOT_HELD when it has none).
int sqlplrl(struct sqle_agent_privatecb* agent, const SQLP_LOCK_REQUEST* request);
// Requests the lock (as sqlplrq) and holds it across the ends of units of work.
int sqlplhld(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Ends the hold of the agent's lock: the next end of its unit of work
// releases it (SQLP_LOCK_NOT_HELD when it has none).
int sqlpluhd(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Converts the agent's lock to the weakest mode that excludes what both its
// mode and the request's exclude, waiting as a request does.
int sqlpUpgradeLock(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Lowers the agent's lock to the request's mode, which must exclude no more
// than the mode held (SQLP_LOCK_NOT_VALID otherwise); waiters it no longer
// excludes are granted. The duration and attributes become the request's.
int sqlpDowngradeLock(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Taken for the engine's callers; deadlocks are not looked for, so it has no effect.
int sqlpSetDeadlockPriority(struct sqle_agent_privatecb* agent, int32_t priority);

// Releases every lock of the agent that is not held: the end of its unit
// of work (commit or rollback).
int kvtLockEndUnitOfWork(struct sqle_agent_privatecb* agent);
// Writes every holder and waiter of the agent's database (agent, mode, kind,
// name) into the diagnostic log.
int kvtLockDump(struct sqle_agent_privatecb* agent);
// Tests: the next lock wait of the process answers SQLP_DEADLOCK at once.
void kvtLockInjectDeadlock(void);

// ---------------------------------------------------------------------------
// The log (engine/log/): <db>/log/ holds fixed-size files "S%07d.LOG" of
// LOGFILSIZ 4096-byte pages (db.cfg) and the control file SQLOGCTL.LFH. A
// page is a 12-byte header, 4080 bytes of records and a CRC-32C trailer;
// records run on across pages as one stream, and an LSN is a byte offset in
// the stream of pages, so the LSN of record position p is
// p + 16 * (p / 4080) + 12 (logrecords.def). A flush closes the page it
// ends in (its rest is padding), so no page that holds a flushed record is
// ever written again. Every call answers 0 or a reason code.

struct SQLD_DATABASE;

// Adds `bytes` of records to an LSN: from the zero LSN it gives the LSN of
// record position `bytes`. sqlpdlsn subtracts (not below position 0).
int sqlpalsn(SQLP_LSN* out, const SQLP_LSN* lsn, uint64_t bytes);
int sqlpdlsn(SQLP_LSN* out, const SQLP_LSN* lsn, uint64_t bytes);
// The record position of an LSN (the inverse of the rule above), and the LSN
// of a position, as 48-bit numbers.
uint64_t kvtLogPositionOfLsn(uint64_t lsn);
uint64_t kvtLogLsnOfPosition(uint64_t position);

// A record's body part: reserved words 0, the part's length and its bytes.
typedef struct SQLP_LR_PART {
    uint32_t reserved0;
    uint32_t reserved1;
    uint32_t length;
    const void* data;
} SQLP_LR_PART;

// Writes a record of `kind` (logrecords.def) for the agent's unit of work:
// its header (flags F | the agent's record flags | 0x100 when A asks for
// undo, the unit, the unit's previous LSN, the part type of sqlpSetPartType
// or 0), then `bodyLength` bytes of the one part (none when bodyLength is
// 0). K and U are taken as the callers pass them. `lsn` (may be null) gets
// the record's LSN. The record is durable after sqlpflog through it.
int sqlpWriteLR(struct sqle_agent_privatecb* agent, uint32_t A, uint32_t F, uint32_t kind, uint32_t K,
                uint32_t bodyLength, const SQLP_LR_PART* part, uint32_t U, SQLP_LSN* lsn);
// A record that is a unit of its own (kinds 79 and 105), flushed before the call returns.
int sqlpWriteLRSingularTran(struct sqle_agent_privatecb* agent, uint32_t flags, uint32_t component, uint32_t kind,
                            uint32_t partCount, uint32_t totalLength, const SQLP_LR_PART* parts, SQLP_LSN* lsn);
// Flushes the agent's database log through `lsn` (null or all ones: all
// that is written). One sync serves every waiter whose LSN it covers.
int sqlpflog(struct sqle_agent_privatecb* agent, const SQLP_LSN* lsn);
// Record flags the agent's later records carry (128 between a load's
// delete start and end), set and cleared.
int sqlpSetLrecFlags(struct sqle_agent_privatecb* agent, uint16_t flags);
int sqlpResetLrecFlags(struct sqle_agent_privatecb* agent, uint16_t flags);

// The log file's name ("S0000001.LOG" and its zero: 13 bytes) that holds:
// selector 0, the first record of the agent's unit of work (its load
// start), or the current position when the unit wrote none; selector 1,
// the current position. sqlpLsnToLogFile gives the number of an LSN's file.
int sqlp_get_log_filepath_for_lsn(struct sqle_agent_privatecb* agent, uint32_t selector, char* name);
int sqlpLsnToLogFile(struct sqle_agent_privatecb* agent, const SQLP_LSN* lsn, uint32_t* fileNumber);
// The LSN of the database log's first record (zero while none is written).
int sqlpFirstLSN(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn);
// The LSN of the first record of the agent's unit of work (zero while the
// unit wrote none): what the utilities test before they start a unit of
// their own.
int kvtUnitFirstLSN(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn);
// The log manager's state (positions, files, flags, the agent's unit) into
// the diagnostic log, after a failed log write, commit or rollback.
int sqlpDumpState(struct sqle_agent_privatecb* agent);
// 1 when the database keeps its full log files for roll-forward (LOGRETAIN on), else 0.
int sqlpIsRfwRecoverable(struct sqle_agent_privatecb* agent);
// SQLP_REC_MODE_*: what the agent runs in (restart's and roll-forward's hooks are called in 1 and 2).
int sqlpRecMode(struct sqle_agent_privatecb* agent);

// The database an agent was bound to (sqldInitAgent): its folder (into
// `folder` of `room` bytes, terminated) and its page store, each may be
// null; `recoveryAgent` gets 1 for the engine's own agent on which restart
// and the roll-forward call the utilities' hooks, a handle with no fields
// to read (its utility state is the recovery mode's). 0, SQLO_CALL_FAILED
// for an agent no database binds, SQLO_AREA_TOO_SMALL.
int kvtAgentDatabase(const struct sqle_agent_privatecb* agent, char* folder, size_t room, SQLB_GLOBALS** globals,
                     int* recoveryAgent);

// The log of a database: kvtLogOpen opens (or makes) <db>/log under the
// data manager, sets the data manager's LSN source and the page store's
// write-ahead hook, and restarts the database (kvtRestartDatabase, mode 1)
// when the control file does not say it was closed consistent or marks it
// bad. kvtLogClose writes what the cache holds, marks the log consistent
// and closes it (a unit still open is rolled back at the next restart).
int kvtLogOpen(struct SQLD_DATABASE* db);
int kvtLogClose(struct SQLD_DATABASE* db);
// A database opened for the engine's agents: its log control says closed
// consistent while no agent is connected. kvtLogTrackConnections (at the
// open, after restart) marks it so; kvtLogSetConnected(db, 1) at the first
// agent's start marks it in use, (db, 0) after the last agent's end writes
// the log and marks it consistent again when no unit owns a page and the
// database is not bad. A log opened alone (a tool) stays in use while open.
int kvtLogTrackConnections(struct SQLD_DATABASE* db);
int kvtLogSetConnected(struct SQLD_DATABASE* db, int connected);
// Closes the log as a killed process leaves it: nothing of the cache
// written, the control file not marked (a test's crash).
int kvtLogAbandon(struct SQLD_DATABASE* db);
// The next record position as the writer keeps it: two 64-bit words, the
// first all ones while the second is rewritten; the reader retries as a
// reader of those words must, so it never gets half a position.
uint64_t kvtLogNextPosition(struct SQLD_DATABASE* db);
// Waits until the journals of the units that ended are removed (the log's
// own thread removes them, off the committers' way); 0, or the failure of
// a removal. Tests call it before they look at <db>/jrnl.
int kvtLogSettleRemovals(struct SQLD_DATABASE* db);
// Restarts the database: mode 1 (restart recovery) makes every unit of
// work all or nothing and marks the log consistent; each step is
// repeatable, so a crash in a restart is met by the next.
int kvtRestartDatabase(struct SQLD_DATABASE* db, uint32_t mode);
// The replays restart keeps until the tables can be fixed (the records of
// block maps, whose redo needs the table's descriptor): run once the
// catalog is open, each failure logged. Answers 0.
int kvtLogReplayAfterCatalog(struct SQLD_DATABASE* db);
// Marks the database bad (a rollback could not undo): every later unit of
// work call answers SQLP_DATABASE_BAD until a restart succeeds.
int sqleMarkDBad(struct SQLD_DATABASE* db);
int kvtLogDatabaseBad(struct SQLD_DATABASE* db);

// ---------------------------------------------------------------------------
// Units of work (engine/txn/): one per agent, begun by its first change.
// A data-manager page gets its before image in the agent's journal
// <db>/jrnl/U<unit>.JNL (kept from unit to unit) at its first change in the
// unit and at its first change after a savepoint request; the image is synced (and the log flushed to the page's LSN)
// before the changed page may reach its object. The first change of a
// table by a unit takes the table's ownership lock (kind 'o', X) until the
// unit ends: writers of one table wait for each other until commit.

// One loaded object of the unit (pool, object), as the loads list them.
typedef struct SQLP_LOADED_OBJECT {
    uint16_t poolId;
    uint16_t objectId;
} SQLP_LOADED_OBJECT;

// The agent's transaction entry: its unit, its loaded-object list (six
// pairs), the pools it dirtied, its utility mark.
typedef struct SQLP_TENTRY {
    uint32_t unitId;                       // 0 while the unit has changed nothing
    uint32_t loadedCount;
    SQLP_LOADED_OBJECT loadedObjects[6];
    uint32_t utility;                      // sqlpSetAppAsUtility
    uint32_t dirtyPoolCount;
    uint16_t dirtyPools[64];
} SQLP_TENTRY;

int sqlpInitAgent(struct sqle_agent_privatecb* agent);
int sqlpTermAgent(struct sqle_agent_privatecb* agent);
// The agent's transaction entry (null before sqlpInitAgent).
SQLP_TENTRY* sqlpGetTransactionEntry(struct sqle_agent_privatecb* agent);
// Savepoint 2: request, end (option 0), roll back what the unit did since
// the request (the undo hooks for its records newest first, then the
// journal's pages); SQLP_SAVEPOINT_NOT_VALID for another kind.
int sqlpSpReq(struct sqle_agent_privatecb* agent, uint32_t kind);
int sqlpSpEnd(struct sqle_agent_privatecb* agent, uint32_t kind, uint32_t option);
int sqlpSpRb(struct sqle_agent_privatecb* agent, uint32_t kind);
// Queues a pending entry in the unit, behind those queued before: it runs
// once the unit commits (through the pending hook) and never otherwise.
int sqlpwpen(struct sqle_agent_privatecb* agent, const void* entry, uint32_t kind, uint32_t length);
// Opens and closes a bulk-insert range: the direct writes inside it are not
// journaled; the end record (part type 26) lists the loaded objects.
int sqlpInitBFI(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn);
int sqlpEndBFI(struct sqle_agent_privatecb* agent, uint32_t partType, SQLP_LSN* lsn);
int sqlpSetPoolDirtyInTran(struct sqle_agent_privatecb* agent, void* unused, uint16_t poolId);
// 0: no table-space roll-forward is modelled.
int sqlpIsPoolToBeTSRollFwd(struct sqle_agent_privatecb* agent, uint16_t poolId);
int sqlpSetAppAsUtility(struct sqle_agent_privatecb* agent);
int sqlpResetAppAsUtility(struct sqle_agent_privatecb* agent);

// The calls of the drivers and of restart into datautil (registered by it;
// tests register their own). A null member is not called.
typedef struct KVT_TXN_HOOKS {
    int (*commitCallback)(void);    // sqluCommitCallBack
    int (*rollbackCallback)(void);  // sqluRollBackCallBack
    // sqlu_process_pending_operation (agent, action, entry, LSN, element
    // (its u16 entry length at 4), out word, recovery info)
    int (*pending)(struct sqle_agent_privatecb* agent, uint32_t action, void* entry, const SQLP_LSN* lsn,
                   void* element, uint32_t* out, void* recoveryInfo);
    // sqluProcessLoadStartLogRcd, sqluUndoLoadStartLogRecord (agent, body, length, LSN, recovery info)
    int (*redoLoadStart)(struct sqle_agent_privatecb* agent, const void* body, uint32_t length, const SQLP_LSN* lsn,
                         void* recoveryInfo);
    int (*undoLoadStart)(struct sqle_agent_privatecb* agent, const void* body, uint32_t length, const SQLP_LSN* lsn,
                         void* recoveryInfo);
    int (*redoLoadStartCompensation)(struct sqle_agent_privatecb* agent, const void* body, uint32_t length,
                                     const SQLP_LSN* lsn, void* recoveryInfo);
    int (*undoLoadLoc)(struct sqle_agent_privatecb* agent, const void* body);  // sqluUndoLoadLocLR
    // The replay of a quiesce record (80, part type 2) and of a backup's and
    // an archive's units of one record (79, 105), in restart and in the
    // roll-forward (agent, body, length, LSN, recovery info).
    int (*redoQuiesce)(struct sqle_agent_privatecb* agent, const void* body, uint32_t length, const SQLP_LSN* lsn,
                       void* recoveryInfo);
    int (*redoBackup)(struct sqle_agent_privatecb* agent, const void* body, uint32_t length, const SQLP_LSN* lsn,
                      void* recoveryInfo);
    int (*redoArchive)(struct sqle_agent_privatecb* agent, const void* body, uint32_t length, const SQLP_LSN* lsn,
                       void* recoveryInfo);
} KVT_TXN_HOOKS;
void kvtTxnSetHooks(const KVT_TXN_HOOKS* hooks);

// Called at the end of every unit of work of the process, after its locks
// are released: committed 1 (the catalog swaps in the unit's snapshot) or 0.
typedef void (*KVT_TXN_END_CALLBACK)(void* context, struct sqle_agent_privatecb* agent, int committed);
void kvtTxnSetEndCallback(KVT_TXN_END_CALLBACK callback, void* context);

// The commit driver: the commit callback (its failure is logged, not
// fatal), the unit's pages forced, the commit record (with the pending
// entries) flushed, each pending entry run (mode 0) and marked done, the
// "pending done" record, the journal dropped, the locks (all but held
// ones) released, the end callback; SQLP_UC_COMMIT_DONE set in `ucFlags`
// (may be null). The rollback driver: the unit's records undone newest
// first, the journal's images back newest first and forced, the pending
// list dropped, the abort record, the rollback callback, the locks
// released, the end callback, SQLP_UC_ROLLBACK_DONE set. A rollback that
// cannot undo marks the database bad.
int sqlrr_commit(struct sqle_agent_privatecb* agent, uint32_t* ucFlags);
int sqlrr_rollback(struct sqle_agent_privatecb* agent, uint32_t* ucFlags);

// The asynchronous log reader of an agent (a pending operation's replay):
// set up for the records from `start` to `end` (its options word is taken
// as the callers pass it), buffers allocated, a read buffer loaded (at most
// SQLP_ALR_BUFFER_RECORDS records), records read one by one into the
// caller's buffer (`length`: its room in, the record's length out, header
// included; SQLP_ALR_RECORD_TOO_LONG with the length needed;
// SQLP_ALR_BUFFER_EMPTY when the read buffer is spent), the reader's
// current LSN (the next record's; `end` once past it); then freed.
// sqlpgcle releases the reader's cache of log extents; DeleteRetrievedExtent
// the extents it retrieved (none: the reader reads the database's own files).
int sqlpALR_SetupAsyncCB(struct sqle_agent_privatecb* agent, uint32_t options, const SQLP_LSN* start,
                         const SQLP_LSN* end);
int sqlpALR_AllocBuffers(struct sqle_agent_privatecb* agent);
int sqlpALR_LoadReadBuffer(struct sqle_agent_privatecb* agent);
int sqlpALR_ReadLogRecs(struct sqle_agent_privatecb* agent, void* record, uint32_t* length, SQLP_LSN* lsn);
int sqlpALR_CurrentLSN(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn);
int sqlpALR_DeallocBuffers(struct sqle_agent_privatecb* agent);
int sqlpALR_DeleteRetrievedExtent(struct sqle_agent_privatecb* agent);
int sqlpgcle(struct sqle_agent_privatecb* agent);

// The thin roll-forward (mode 2): the log is read from its first record
// (LOGRETAIN must have kept every file) and the committed units' records of
// the kinds the utilities write are replayed through the redo hooks, their
// pending entries through the pending hook, in log order, with the
// recovery information's outcome word. A committed unit that changed
// data-manager pages needs their redo, which the log does not keep: the
// roll-forward then replays nothing and answers SQLP_RFW_NOT_MODELLED, as
// it does without LOGRETAIN. `outcome` gets the outcome word, `first` and
// `last` the LSNs of the first and last record replayed, `units` the units
// replayed (each may be null); the action and the overflow path are taken
// as given, mode 1 runs it. Under a roll-forward control (sqlpGetFrapp)
// the run pauses at a load copy (above); mode 2 completes the roll-forward:
// the pools' roll-forward pending state is cleared (of the listed pools in
// the table-space form), and mode 3 (cancel) replays nothing.
int sqlpForwardRecovery(struct sqle_agent_privatecb* agent, uint32_t action, const char* overflowPath,
                        int32_t* outcome, int64_t* first, int64_t* last, uint32_t* units, uint32_t mode);
// The same for table spaces: each pool of the list must exist
// (SQLB_POOL_NOT_FOUND); the replay is the database's (the hooks see the
// pools in the recovery information). Only to the end of the logs: a stop
// time other than -1 answers SQLP_RFW_NOT_MODELLED.
typedef struct SQLB_POOL_ID_LIST {
    uint32_t count;
    const uint16_t* poolIds;
} SQLB_POOL_ID_LIST;
int sqlpForwardRecoveryTblSpace(struct sqle_agent_privatecb* agent, uint32_t action, int64_t stopTime,
                                const char* overflowPath, int32_t* outcome, int64_t* first, int64_t* last,
                                uint32_t* units, const SQLB_POOL_ID_LIST* pools, uint32_t mode);
// The partitioned roll-forward's coordinator, on an instance of one
// partition (node 0): a node bitmap (125 bytes, node n at bit n % 8 of
// byte n / 8; null: every node) that names another node answers
// SQLP_RFW_NOT_MODELLED; actions 1 (roll forward) and 3 (and stop) run the
// thin roll-forward of the database, or of `pools` with the table-space
// flag, to the end of the logs; other actions (stop, cancel, query) replay
// nothing. `replies` gets 1 and the node information's first 16-bit word
// node 0; a failure fills the sqlca (probe "sqlprfwr"). The changed log
// paths, count, node-list kind and count, dropped table, export folder,
// filter, load-copy position and option bits are taken as given.
int sqlprfwr(struct sqle_agent_privatecb* agent, uint16_t action, int32_t version, uint16_t tableSpaceFlag,
             int32_t online, int64_t stopTime, const char* overflowPath, uint16_t changedLogPaths,
             const void* logPaths, int32_t count, const SQLB_POOL_ID_LIST* pools, uint16_t nodeListKind,
             uint16_t nodeCount, const uint8_t* nodeBitmap, const char* droppedTable, const char* exportFolder,
             const char* filter, void* loadCopyPosition, int32_t* replies, void* nodeInfo, uint32_t options,
             struct sqlca* ca);

// The log control block's part that the recovery history reads at the end
// of a database rollforward: the two times (seconds since 1970, UTC) the
// rollforward ended at. Online backups and load copies are compared with
// the first, offline backups with the second.
typedef struct SQLP_DBCB {
    int64_t rollforwardEndTime;
    int64_t rollforwardOfflineEndTime;
} SQLP_DBCB;

// The table-space change history <db>/KVTTSCHG.HIS: a line per log file
// the log is done with ("S0000001.LOG yyyymmddhhmmss 2,3": the file, when
// it was done, the pools its committed units changed), written when the
// file is done. The prune drops the lines older than the time stamp
// ("yyyymmddhhmmss", UTC).
int sqlpPruneTsChgHistoryFile(const char* databaseFolder, const char* timeStamp);

// PRUNE LOGFILE: removes the log files of the database's log folder that
// come before `name` ("S0000123.LOG") and that no unit of work still
// needs (the log's head lies past them); the current file and a file the
// head needs stay. Only plain files named so, in the folder itself, never
// through a link. `options` are the request's bits (none is read). 0, or
// the sqlcode set in `ca`: -2032 naming "logfile" for a name of another
// form or the current file, -1024 without an open log.
struct sqle_dbcb;
struct sqlca;
int sqlpprnl(struct sqle_dbcb* db, const char* name, uint32_t options, struct sqlca* ca);

// The log control for a backup: `header` (12288 bytes) gets the control as
// it stands, after a flush of the log (options SQLP_LFH_LOGRETAIN: an
// online backup's, the flag set in the copy; else an offline backup's,
// marked consistent when no unit owns a page and no application but the
// caller's is connected). sqlpGetHeadLSN gives the LSN
// restart reads from. sqlpSetDbState sets the control's database state word
// (a restore's 4) of the database folder, open in this process or not.
int sqlpblfh(struct sqle_agent_privatecb* agent, uint32_t options, void* header);
int sqlpGetHeadLSN(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn);
int sqlpSetDbState(const char* databaseFolder, uint32_t state);
// A restore's install of its image's log control (12288 bytes, as sqlpblfh
// gave it) into a database folder that no process has open: a copy whose
// CRC does not hold is refused (SQLP_LOG_DAMAGED) and nothing is written.
// The log path is the database's own <db>/log (the argument is taken); the
// agent's fields get the installed copy when given (12288 bytes); there is
// no mirror log, so its header, the target and the path kind are taken.
int sqlprlfh(const char* databaseFolder, const char* logPath, const void* header, void* agentFields,
             const void* mirrorHeader, uint32_t target, uint32_t pathKind);

// ---------------------------------------------------------------------------
// The log around a backup and a restore (log/restorelog.cpp,
// tables/backupservices.def). The start marker of a backup is the control's
// bytes 4 to 15: the mark, the database's creation time and the log chain,
// three 32-bit little-endian words; sqlpGetCId gives the chain.
int sqlpGetCId(struct sqle_agent_privatecb* agent, uint32_t* chain);
int sqlpGetStartMarker(struct sqle_agent_privatecb* agent, void* marker);
// 0 when the 12-byte start marker is the database's (its creation time and
// chain), else SQLP_CHAIN_NOT_VALID; the offline flag is taken.
int sqlpValidateBackupCid(const char* databaseFolder, uint32_t offline, const void* marker);
// Clears the backup-pending flag (0x04 of DB_STATUS_FLAGS, db.cfg) of the
// agent's database; a split mirror is never a standby image here (0).
int sqlpResetBackupPending(struct sqle_agent_privatecb* agent);
int sqlpSplitImageStandby(struct sqle_agent_privatecb* agent);
// A restore closes the agent's database's log writer before it installs an
// image's log control (sqlprlfh), and opens it again afterwards at the
// installed position (restart makes the current log file when the log
// folder lacks it). A database that keeps its logs (LOGRETAIN in the
// restored configuration) and whose caller did not decline the roll-forward
// (check flag SQLP_RESTORE_CHECK_NO_ROLLFORWARD) becomes roll-forward
// pending instead: its log opens at the end of its files and every pool
// waits for the roll-forward.
int sqlpEndDPSbyRestore(struct sqle_agent_privatecb* agent);
int sqlpRestartDPSbyRestore(struct sqle_agent_privatecb* agent, uint32_t checkFlags);
// The same end for a database restored with no log open (a restore run off
// any agent, as one that mends a failed or killed restore is): the log is
// not opened, but a database that keeps its logs and whose caller did not
// decline the roll-forward is left roll-forward pending in its control
// file, every pool waiting, as sqlpRestartDPSbyRestore leaves it.
int kvtLogEndRestoreClosed(const char* databaseFolder, SQLB_GLOBALS* globals, uint32_t checkFlags);
// The log control of a database folder: SQLP_GLHU_READ gives its flags,
// SQLP_GLHU_UPDATE makes its state durable (written again only when the
// file does not hold it) and gives its flags.
int sqlpglhu(const char* databaseFolder, uint32_t function, uint32_t* flags);
// Retrieving an image's log files: an image carries none here, so nothing
// is retrieved (0) and nothing retrieved is removed (0).
int sqlpgrml(const char* logPath, const char* overflowPath, uint32_t pathKind, uint32_t logNumber, char* logPathArea,
             uint32_t mode, uint32_t reserved, const char* name);
int sqlpRemoveRetrievedLogFiles(const char* logPath, uint32_t fromLogNumber, uint32_t headerWord);
// The log of an image of an older level, as the end of its restore asks:
// the log control has one format at every level this engine wrote, so an
// older image's control (kind SQLP_MIGRATE_RESTORE, 12288 bytes) needs no
// conversion and is only checked (0, or SQLP_LOG_DAMAGED), and its log
// keeps no mirror log path to carry into a configuration of level 0x900
// (0, the configuration untouched).
int sqlpMigrate(uint32_t kind, const void* header, uint32_t imageLevel, const char* logPath);
int sqlpMirrorlogpathFromV6V7LFH(const void* header, void* configuration);
// The recovery check after a restore: every pool's recovery position at or
// after the log's head lies in a log file the log folder holds, else
// SQLP_LOG_GAP (positions before the head need no log). The function is taken.
int sqlprchk(const char* databaseFolder, uint32_t function, SQLB_GLOBALS* globals);
// The roll-forward's restore of a load copy: sqludcpy of the utility
// library (the hook table) with the load-copy state of the SQLP_LRSCB as
// caller action (0: SQLP_LOAD_COPY_START); without
// it SQLO_CALL_FAILED, set in the sqlca.
int sqlprLoadCopy(struct sqle_agent_privatecb* agent, void* lrscb, void* recoveryInfo, struct sqlca* ca);
// An sqlca from an engine code with a probe name (sqlzerdm); sqlpngsca
// starts from a cleared sqlca. Both answer the sqlca's SQL code.
int sqlpMapRc(struct sqle_agent_privatecb* agent, int32_t code, const char* probe, struct sqlca* ca);
int sqlpngsca(struct sqle_agent_privatecb* agent, int32_t code, const char* probe, struct sqlca* ca);
// The roll-forward's status: the thin roll-forward keeps nothing pending
// between calls, so the sqlca is cleared (the action, texts, count and node
// information are taken).
int sqlpRfwdQuery(struct sqle_agent_privatecb* agent, uint32_t action, const char* statusText,
                  const char* overflowPath, uint32_t poolCount, void* nodeInfo, struct sqlca* ca);

// ---------------------------------------------------------------------------
// The roll-forward control (log/rollforwardctl.cpp): one per database while
// a roll-forward is in progress between requests (a load copy to restore,
// a table-space completion deferred). Under it the thin roll-forward pauses
// at a committed load's copy entry (pending kind 18) whose copy must be
// restored: it builds the load copy control block (LCCB: a 208-byte head
// of the table-space count at 64, six 22-byte slots {u16 pool, 19-byte
// name, 1} at 68 and the entry's length at 200, then the entry as the
// commit record carries it), keeps the position and answers
// SQLP_RFW_LOAD_COPY; the next run resumes after the position without
// replaying what it replayed already.

// The load-copy state that the roll-forward hands to sqludcpy; the fields
// past `lccb` are sqludcpy's own between its calls.
typedef struct SQLP_LRSCB {
    uint8_t* lccb;               // the LCCB (the control's bytes), null while no copy is met
    uint32_t lccbLength;
    uint32_t loadCopyState;      // SQLP_LOAD_COPY_START before sqludcpy, 12 once terminated
    uint32_t recoveryStatus;     // 4 restored, 16 failed, 64 terminated by the caller
    uint32_t agentState;         // 0 start ... 7 EDUs ended
    uint32_t defaultSessions;
    uint32_t sessions;
    uint32_t readersStarted;
    uint32_t buffers;
    uint32_t bufferSize;
    void* restoreAgent;          // sqludcpy's restore agent block (null before)
    void* copyRun;               // the rest of sqludcpy's state (its EDUs, tables, buffers)
    void (*copyRunFree)(void*);  // frees copyRun when the control ends (null: nothing to free)
} SQLP_LRSCB;

typedef struct SQLP_FRAPP {
    uint16_t action;
    uint16_t tableSpaceFlag;
    uint16_t online;
    char stopTime[27];
    int64_t stopTimeValue;       // -1: the end of the logs
    int64_t loadCopyPosition;    // -1: no load copy pending, else where the replay resumes
    int32_t savedResult;         // a deferred table-space completion's result
    uint32_t poolCount;
    uint16_t poolIds[64];
    char droppedTable[19];
    char exportFolder[256];
    SQLP_LRSCB loadCopy;
} SQLP_FRAPP;

// The control of the agent's database: `position` -1 makes a new one (one
// held already is ended first), else the held one must be there
// (SQLP_RFW_NO_CONTROL). The action is taken.
int sqlpGetFrapp(struct sqle_agent_privatecb* agent, int64_t position, uint16_t action, SQLP_FRAPP** control);
// The held control of the agent's database, or null.
SQLP_FRAPP* sqlpHeldFrapp(struct sqle_agent_privatecb* agent);
// Ends the held control (its load-copy state freed); 0 when none is held.
int sqlpFreeFrapp(struct sqle_agent_privatecb* agent);
// The dropped table and export folder of a new control (each may be null).
int sqlpAddDroppedTblToFRAPP(struct sqle_agent_privatecb* agent, const char* droppedTable, const char* exportFolder);
// After a roll-forward: SQLP_RFW_POOLS_PENDING while a pool of the
// database still waits for a restore (the flag is taken).
int sqlpCheckTablespaces(struct sqle_agent_privatecb* agent, uint16_t tableSpaceFlag);

// ---------------------------------------------------------------------------
// ARCHIVE LOG and the log reads of applications (log/archivelog.cpp).

// Between the two calls an archive record written with
// sqlpWriteLRSingularTran closes the current log file: the rest of the file
// is sealed as empty pages and the next record goes to the next file.
int sqlpSetTruncateFlagInDBCB(struct sqle_agent_privatecb* agent);
int sqlpResetTruncateFlagInDBCB(struct sqle_agent_privatecb* agent);
// Tests: the next `count` calls of sqlpWriteLRSingularTran in the process
// answer `code` and write nothing (count 0: none).
void kvtLogFailSingularWrites(int32_t code, uint32_t count);

// Where the log stands, as the archive's history entry finds its file:
// the current file, the LSN at which it starts (its first page), a second
// file number (the same here), the flags (SQLP_LOG_INFO_*), the file size
// in 4096-byte pages and a table of up to three (pages, file) pairs of
// files of another size (none here: all zero).
typedef struct SQLP_LOG_FILE_INFO {
    uint32_t currentFile;
    uint64_t fileStartLsn;
    uint32_t secondFile;
    uint32_t flags;
    uint32_t filePages;
    uint32_t sizeTable[3][2];
} SQLP_LOG_FILE_INFO;
int sqlpGetLogFileInfo(struct sqle_agent_privatecb* agent, SQLP_LOG_FILE_INFO* info);

// The log read of an application: action SQLP_RLOG_QUERY fills the
// information only; SQLP_RLOG_READ copies the records from `start` (null:
// the log's first) up to `end` (null: the end of the log), each as its
// 20-byte header and body back to back, as many as `size` bytes hold (none
// fits: SQLP_RLOG_BUFFER_SMALL). The information: the log's first LSN, the
// first record copied, the LSN after the last one copied (where the next
// read starts), the log's end; the records and bytes copied. The option
// bits are taken. Failures fill the sqlca (probe "sqlpRlog").
typedef struct SQLP_RLOG_INFO {
    SQLP_LSN initialLsn;
    SQLP_LSN firstReadLsn;
    SQLP_LSN nextReadLsn;
    SQLP_LSN endLsn;
    uint32_t recordCount;
    uint32_t byteCount;
} SQLP_RLOG_INFO;
int sqlp_AsyncLogReadAPI(struct sqle_agent_privatecb* agent, uint32_t action, const SQLP_LSN* start,
                         const SQLP_LSN* end, void* buffer, uint32_t size, SQLP_RLOG_INFO* info, uint32_t options,
                         struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
