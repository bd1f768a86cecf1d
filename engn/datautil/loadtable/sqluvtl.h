// The table-level load's start, end and pending operations (module
// sqluvtl): what its files share. The routines other areas call are
// declared in sqluint.h; this header holds the entry layouts and the
// helpers of this folder only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqluint.h"

// The pending entries a load queues (their effect at commit and in
// recovery is the pending processor's).
enum sqluPendingKind : uint32_t {
    SQLU_PENDING_LIFE_LSN = 15,
    SQLU_PENDING_CLEAR_LOAD_PENDING = 16,
    SQLU_PENDING_FLUSH_POOLS = 17,
    SQLU_PENDING_COPY = 18,
    SQLU_PENDING_CLEAR_IN_PROGRESS = 19,
    SQLU_PENDING_BACKUP_PENDING = 20,
    SQLU_PENDING_RECOVERY_POINTS = 23,
    SQLU_PENDING_DELETE_PHASE = 24,
    SQLU_PENDING_NOTHING = 25,
    SQLU_PENDING_HISTORY = 26,
    SQLU_PENDING_NO_COPY = 28,
    SQLU_PENDING_TEMP_FILES = 30,
    SQLU_PENDING_PAGE0 = 32,
    SQLU_PENDING_SWITCH_INDEX = 33,
    SQLU_PENDING_INDEX_COPY = 35,
};
#define SQLU_PENDING_FIRST 15u
#define SQLU_PENDING_LAST 35u

// Every entry load end builds is 1136 bytes (a copy entry has its media
// entries behind, a history entry its id list).
#define SQLU_ENTRY_SIZE 1136u
// The object list of an entry (444 bytes): six 72-byte slots, the number
// of table spaces at 432, their ids from 436 closed by 0xFFFE.
#define SQLU_LIST_SIZE SQLU_LOAD_OBJECT_LIST_SIZE
#define SQLU_LIST_COUNT_AT 432u
#define SQLU_LIST_IDS_AT 436u
#define SQLU_LIST_MAX_IDS 4u  // the ids that fit before 444, the end mark among them

// Copy entry (kind 18).
#define SQLU_COPY_START_LSN_AT 0u
#define SQLU_COPY_SCHEMA_AT 6u
#define SQLU_COPY_TABLE_AT 37u
#define SQLU_COPY_LIST_AT 168u
#define SQLU_COPY_HEADER_AT 612u
#define SQLU_COPY_MEDIA_TYPE_AT 1124u
#define SQLU_COPY_COUNT_AT 1128u
#define SQLU_COPY_POINTER_AT 1132u   // always 0: an address means nothing in a log record
#define SQLU_COPY_ENTRIES_AT 1136u
#define SQLU_MEDIA_LIST_HEAD 12u      // what sqluvMediaListSize counts beside the entries
// The copy-restore block of action 18 (its size: the entry's + 1352).
#define SQLU_RESTORE_BLOCK_EXTRA 1352u
#define SQLU_RESTORE_COUNT_AT 64u
#define SQLU_RESTORE_POOLS_AT 68u
#define SQLU_RESTORE_POOL_SIZE 22u
#define SQLU_RESTORE_LENGTH_AT 200u
#define SQLU_RESTORE_ENTRY_AT 208u
// Kind 24: the start and end LSNs (u32 high, u16 low each), the list at 12.
#define SQLU_DELETE_START_AT 0u
#define SQLU_DELETE_END_AT 6u
#define SQLU_DELETE_LIST_AT 12u
// Kind 30: the list, the working directory's base name, the MIN file.
#define SQLU_FILES_BASE_AT 444u
#define SQLU_FILES_MIN_AT 700u
#define SQLU_FILES_NAME_SIZE 256u
// Kind 32, the page 0 record.
#define SQLU_P0_OBJECT_AT 8u
#define SQLU_P0_START_PAGES_AT 20u
#define SQLU_P0_END_PAGES_AT 24u
#define SQLU_P0_FIRST_NEW_AT 28u
#define SQLU_P0_LAST_AT 32u
#define SQLU_P0_BLOCK_AT 36u
#define SQLU_P0_ACTION_AT 40u
#define SQLU_P0_RESTART_KIND_AT 41u
#define SQLU_P0_META_ROOT_AT 44u
// Kind 33: the switch record's flag and kind words.
#define SQLU_SWITCH_FLAGS_AT 48u
#define SQLU_SWITCH_KIND_AT 52u

// The roll-forward outcome word (the recovery information's).
#define SQLU_RFW_COPY_NEEDED 2u
#define SQLU_RFW_DONE 8u
#define SQLU_RFW_FAILED 16u
#define SQLU_RFW_RESTORE_PENDING 64u
#define SQLU_RFW_STOP_MASK (SQLU_RFW_FAILED | SQLU_RFW_RESTORE_PENDING)
// The dispatcher's output word.
#define SQLU_PENDING_OUT_NO_COPY 0x1u
#define SQLU_PENDING_OUT_NONRECOVERABLE 0x2u
// Action 18 asks the engine to restore the load copy.
#define SQLU_RC_RESTORE_COPY 3799

// Table-space states the actions read and set.
#define SQLU_POOL_LOAD_PENDING 0x8u
#define SQLU_POOL_BACKUP_PENDING 0x20u
#define SQLU_POOL_RFW_PENDING 0x40u
#define SQLU_POOL_RFW_IN_PROGRESS 0x80u
#define SQLU_POOL_RESTORE_PENDING 0x100u
#define SQLU_POOL_LOAD_IN_PROGRESS 0x20000u


#ifdef __cplusplus
extern "C" {
#endif

// The actions of the pending processor: each takes the entry as queued,
// the LSN the engine passes with it and the engine's recovery information,
// and answers 0 or a negative reason code (action 18 also 3799).
// Action 15 on the slots first to last of the entry's object list.
int sqluChangeObjectsLifeLSN(struct sqle_agent_privatecb* agent, const uint8_t* list, const SQLP_LSN* lsn,
                             int first, int last, SQLD_RECOV_INFO* recovery);
// Actions 16, 19 and 20.
int sqluSetLoadPoolStates(struct sqle_agent_privatecb* agent, uint32_t action, const uint8_t* list,
                          const SQLP_LSN* lsn, SQLD_RECOV_INFO* recovery);
int sqluFlushLoadPools(struct sqle_agent_privatecb* agent, const uint8_t* list, const SQLP_LSN* lsn,
                       SQLD_RECOV_INFO* recovery);
int sqluRestoreLoadCopy(struct sqle_agent_privatecb* agent, const uint8_t* entry, uint32_t length,
                        const SQLP_LSN* lsn, uint32_t* out, SQLD_RECOV_INFO* recovery);
// Action 23: in roll-forward the objects marked in error when action 18
// found the table unavailable, then sqluRedoLoadPoolRecovery; in restart
// recovery sqluResetLoadPoolRecoveryLSN.
int sqluLoadRecoveryPoints(struct sqle_agent_privatecb* agent, const uint8_t* list, const SQLP_LSN* lsn,
                           SQLD_RECOV_INFO* recovery);
int sqluMarkLoadObjectsInError(struct sqle_agent_privatecb* agent, const uint8_t* list, const SQLP_LSN* lsn,
                               SQLD_RECOV_INFO* recovery);
int sqluRedoLoadPoolRecovery(struct sqle_agent_privatecb* agent, const uint8_t* list, const SQLP_LSN* lsn,
                             SQLD_RECOV_INFO* recovery);
int sqluResetLoadPoolRecoveryLSN(struct sqle_agent_privatecb* agent, const uint8_t* list, const SQLP_LSN* lsn,
                                 SQLD_RECOV_INFO* recovery);
int sqluRedoLoadDeletePhase(struct sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                            SQLD_RECOV_INFO* recovery);
// Action 26: the qualification of restart recovery, then the load's
// history entries committed; the history's own failures are traced only.
int sqluCommitLoadHistory(struct sqle_agent_privatecb* agent, const uint8_t* entry, uint32_t length,
                          const SQLP_LSN* lsn, SQLD_RECOV_INFO* recovery);
// The qualification of actions 26 and 30 in restart recovery: 1 when an
// object of the list still needs the entry, 0 when none does, -1042 for a
// list of more than three table spaces or none with no object.
int sqluPendingQualifies(struct sqle_agent_privatecb* agent, const uint8_t* list, const SQLP_LSN* lsn,
                         SQLD_RECOV_INFO* recovery);
int sqluSetNonRecoverablePools(struct sqle_agent_privatecb* agent, const uint8_t* list, const SQLP_LSN* lsn,
                               SQLD_RECOV_INFO* recovery);
// Action 30: the MIN file and the two control files.
int sqluDeleteLoadFiles(struct sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                        SQLD_RECOV_INFO* recovery);
int sqluApplyPage0Update(struct sqle_agent_privatecb* agent, const uint8_t* record, const SQLP_LSN* lsn,
                         SQLD_RECOV_INFO* recovery);
// The constraint sub-record of page 0's table descriptor record `tdr`.
int sqluUpdatePage0Constraint(const uint8_t* record, uint8_t* tdr, const SQLD_TCB* tcb);
int sqluSwitchIndexAction(struct sqle_agent_privatecb* agent, const uint8_t* record, const SQLP_LSN* lsn,
                          SQLD_RECOV_INFO* recovery);
int sqluIndexCopyAction(struct sqle_agent_privatecb* agent, const uint8_t* record, const SQLP_LSN* lsn,
                        SQLD_RECOV_INFO* recovery);
// Whether action 18 found the loaded table unavailable: set (value 1 or
// 0) by action 18 and read (value -1 reads only) by action 23 of the same
// roll-forward; kept per thread, the one roll-forward runs on.
int sqluTableFoundUnavailable(int value);
// The delete of action 30's files (tests: a file that stays in use);
// null puts sqlodelete back.
void sqluPendingSetDeleteHook(int (*remove)(const char* name, uint32_t flags));
int sqluRebuildIndexFreeMap(struct sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* object);

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus

namespace sqluvtl {

// The object list of an entry as read: the slots and the table spaces.
struct ObjectList {
    const uint8_t* slots = nullptr;
    uint32_t poolCount = 0;
    uint16_t pools[SQLU_LIST_MAX_IDS] = {};
};
// Reads the list at `at` (SQLU_LIST_SIZE bytes must be there): 0, or
// SQLU_RC_BAD_LOAD_RECORD for a count that the ids cannot hold or an id 0
// or 0xFFFE among the counted ones.
int readObjectList(const uint8_t* at, ObjectList* list);
// Builds the 444-byte list from the lifeboat's descriptors and table spaces.
void buildObjectList(const sqlu_loadapi_load_cb* lifeboat, uint8_t* list);

// Little-endian fields of the entries.
uint32_t get32(const uint8_t* at);
uint16_t get16(const uint8_t* at);
void put32(uint8_t* at, uint32_t value);
void put16(uint8_t* at, uint16_t value);
// An LSN as entries keep it: the 32-bit high part, then the 16-bit low part.
SQLP_LSN getLsn(const uint8_t* at);
void putLsn(uint8_t* at, const SQLP_LSN& lsn);
int compareLsn(const SQLP_LSN& a, const SQLP_LSN& b);
bool isZero(const SQLP_LSN& lsn);

// Outside recovery the error ends the action; in recovery the engine
// notes the table space and the action goes on with the next one (a
// negative answer of the engine ends it).
int handleBadPool(sqle_agent_privatecb* agent, uint16_t poolId, int32_t error, SQLD_RECOV_INFO* recovery);
// One state request (current state, state bits, operation of the pending
// entries) on one table space: operation 0 clears the bits, 6 replaces the
// current state by them, 12 asks whether the table space has them (0, else
// SQLB_STATE_CONFLICT). 0x8702007D counts as done.
int poolRequest(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t current, uint32_t bits, uint32_t operation);
// A diagnostic entry of the pending operations (module "sqluvtl3").
void report(const char* message, int32_t number, intptr_t value, int line);
// A file a temporary-file record (kind 30) names is deleted only when it
// is the load's own: under the working folders' scheme for the table,
// without a ".." step, ending in `suffix` (".CT1", ".CT2", ".min").
bool loadFileNameAccepted(const char* name, const char* suffix, uint16_t pool, uint16_t table);
// A line of the trace (component 21) when the trace takes data.
void traceLine(uint32_t function, uint32_t probe, const char* text);
// The fix of the table an object belongs to.
int fixTable(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object, SQLD_TCB** tcb);
// Restart recovery replays committed units before the catalog opens, so
// that no table descriptor can be fixed then: an object is then read and
// changed through its page store descriptor and its object table record.
bool catalogClosed(sqle_agent_privatecb* agent, int rc);
// The object check of the load records (strict, equal allowed, kind-1
// exception, unavailable output as there), with the object table
// record's life LSN while the catalog is closed.
int checkObject(sqle_agent_privatecb* agent, const SQLP_LSN& lsn, const SQLB_OBJECT_DESC& object, int32_t poolStatus,
                int32_t* replay, int32_t* comparison, SQLD_RECOV_INFO* recovery, int32_t* unavailable, int32_t strict,
                int32_t equalAllowed, int32_t kind1Exception);
// The object's page store descriptor (its pool's sizes filled in).
int objectDescriptor(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object, SQLB_OBJECT_DESC* desc);

}  // namespace sqluvtl

#endif
