// The load pipeline's routines: queues and EDU tables, the EDUs' creation
// and initiation, the EDUs as database agents, the synchronisation sets and
// the parallelism, and the agent's end of the pipeline. The message-file
// writer and the shared codes are in sqluint.h.
#pragma once

#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulmsgs.h"
#include "sqlultbuf.h"

#ifdef __cplusplus
extern "C" {
#endif
// The dumps of a queue failure, "commacb" and "loadacb".
void sqlulDumpLoadBlocks(const sqlucacb* cacb, size_t length);

// Queues and EDU tables (the agent's set-up).
int sqluCreateMsgQueue(sqlucacb* cacb, SQLU_QUEUE_REC* queue, int32_t typeOrClass);
int sqluAllocQAndEduInfo(sqlucacb* cacb);
int sqlulCreateQueues(sqlucacb* cacb);
int sqluSetupAgentInfo(sqlucacb* cacb);
// The blocks of the three above, the media reader's queue names and the
// copy writers' media counter, at the end of the load (every EDU gone,
// every queue closed).
void sqluFreeQAndEduInfo(sqlucacb* cacb);
// The agent's end of the pipeline. Waits until no EDU of the load lives:
// a failed load (result code other than 0 and 1) first terminates every
// EDU in pipeline order; every EDU is then woken (its sets interrupted, a
// terminate on every queue it may read) and its thread joined. 0 or the
// first failed join.
int sqlulWaitForEDUs(sqlucacb* cacb, int32_t loadRc);
// EDUs whose thread still lives; the ids of those gone are moved aside for the join.
int32_t sqlulCountLiveEDUs(sqlucacb* cacb);
// Closes every queue of the load (shared ones, the EDUs' own, the agent's);
// a failure sets `loadRc` to 2 and the others are still closed.
void sqlulDeleteQueues(sqlucacb* cacb, int32_t* loadRc);
// Closes one queue (state 3 afterwards): 0, SQLO_QUEUE_NO_HANDLE for an
// empty handle or the engine's code, reported as -2044 "8".
int sqluDeleteMsgQueue(sqlucacb* cacb, SQLU_QUEUE_REC* queue);
// The synchronisation set of an index (SQLU_SYNC_*), or null.
SQLO_SYNC_OBJ** sqlulSyncSet(sqlulacb* acb, int32_t index);
// The members of a set for the load's counts.
uint32_t sqlulSyncMembers(const sqlucacb* cacb, int32_t index);

// The EDUs' entry routines by kind. The real routines enter this table as
// they are built; until then each kind runs its stand-in. Tests put
// scripted entries here.
#define SQLU_ENTRY_FORMATTER 0
#define SQLU_ENTRY_MR 1
#define SQLU_ENTRY_RIDDER 2
#define SQLU_ENTRY_BM 3
#define SQLU_ENTRY_MW 4
#define SQLU_ENTRY_TSCAN 5
#define SQLU_ENTRY_LFSCAN 6
#define SQLU_ENTRY_LBSCAN 7
#define SQLU_ENTRY_COUNT 8
extern SQLO_EDU_ENTRY sqluEduEntries[SQLU_ENTRY_COUNT];
// The table's entries as the loads of several nodes in one process set and
// read them at once.
static inline SQLO_EDU_ENTRY sqlulEduEntry(int kind) { return __atomic_load_n(&sqluEduEntries[kind], __ATOMIC_ACQUIRE); }
static inline void sqlulSetEduEntry(int kind, SQLO_EDU_ENTRY entry) {
    __atomic_store_n(&sqluEduEntries[kind], entry, __ATOMIC_RELEASE);
}
// The stand-in bodies, one per kind: each becomes an agent, waits on its
// queue for its initiate and a terminate, leaves its sets, ends its agent
// state and sends SQLU_END_OF_LOAD_MSG to the agent.
void sqlulStandInFormatter(void* parameterBlock, uint32_t parameterSize);
void sqlulStandInRidder(void* parameterBlock, uint32_t parameterSize);
void sqlulStandInBM(void* parameterBlock, uint32_t parameterSize);
void sqlulStandInScanner(void* parameterBlock, uint32_t parameterSize);
// The table scanner's, whose EDU block holds its parameter block.
void sqlulStandInTableScanner(void* parameterBlock, uint32_t parameterSize);
// The same for the media reader and the media writers (no agent of their own).
void sqlulStandInMediaEntry(void* parameterBlock, uint32_t parameterSize);
// The transfer buffers' data size for the load's table.
int32_t sqluuBufferSize(sqlucacb* cacb);
// Appends a 520-byte media name record to a media list, growing it by
// doubling until `needed` entries fit: 0, or -3011 with the list as it was.
int sqluuAddMediaEntry(const char* record, void** list, int32_t* capacity, int32_t needed, SQLO_MEM_POOL pool);
// Puts every kind back to its stand-in.
void sqlulResetEduEntries(void);

// EDU creation and initiation.
int sqlulCreateQAndEDU(sqlucacb* cacb, SQLU_REQ_STATE* reqState);
int sqlulInitOneEDU(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* entry, SQLU_EDU_PARMS* parms, const char* name,
                    SQLO_EDU_SPAWN_ATTRS* attrs, int32_t eduType, SQLO_EDU_ENTRY routine, struct sqlca* ca);
int sqlulInitNFormatters(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* first, SQLU_EDU_PARMS* parms, SQLO_EDU_SPAWN_ATTRS* attrs,
                         int32_t* count, struct sqlca* ca);
int sqlulInitNBM(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* first, SQLU_EDU_PARMS* parms, SQLO_EDU_SPAWN_ATTRS* attrs,
                 int32_t* count, struct sqlca* ca);
int sqlulInitNMW(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* first, SQLU_EDU_PARMS* parms, SQLO_EDU_SPAWN_ATTRS* attrs,
                 int32_t* count, struct sqlca* ca);
int sqlulInitSetUp(sqlucacb* cacb, SQLU_REQ_STATE* reqState);
// The table-scan start: the scanner EDUs (table scanner always; long-field
// and LOB scanners for a RESTART with a load copy), 0 or -2043.
int sqlulTSC(sqlucacb* cacb, int32_t scanLimit, int32_t scannerOnly);
int sqlulSndInitMMsg(sqlucacb* cacb, int32_t kind, int32_t value, int32_t deviceIndex, SQLU_LOAD_EDU_ENTRY* entry,
                     char* nameBuffer);
int sqlulSndInitMWMsg(sqlucacb* cacb, int32_t target, SQLU_LOAD_EDU_ENTRY* entry);
void sqlulGetMediaName(const SQLU_MEDIA_LIST* media, int32_t index, char* name);
int sqlulLogMediaName(sqlucacb* cacb, const char* name);
int sqlulSetupMRQNames(sqlucacb* cacb);
// 1 when the load needs a media reader (the control file's bits 31/32, the action, the restart phase).
int sqlulNeedMediaReader(const sqlucacb* cacb, const SQLU_REQ_STATE* reqState);

// EDUs as database agents.
#define SQLU_AGENT_OPT_LOGGING 0x01
#define SQLU_AGENT_OPT_BUFFERPOOL 0x02
#define SQLU_AGENT_OPT_DM 0x08
#define SQLU_AGENT_OPT_SQY 0x10
#define SQLU_AGENT_OPT_RELATIONAL 0x20
#define SQLU_AGENT_OPTS_LOAD 11
#define SQLU_AGENT_OPTS_ENGINE 59
int sqluEDUAgentInit(struct sqle_agent_privatecb* parent, struct sqle_agent_privatecb** agent, const char* name,
                     void* appHandle, sqlucacb* cacb, SQLO_MEM_POOL pool, uint32_t options);
int sqluTermLoadEDU(struct sqle_agent_privatecb* agent);
int sqlulInitEDUSync(sqlucacb* cacb);
int sqlulInterruptEDUSync(sqlucacb* cacb, int32_t result);
int sqlulTermEDUSync(sqlucacb* cacb);
int sqlulLeaveEDUSync(int32_t* leftFlags, SQLO_SYNC_OBJ* set, int32_t index);
int sqlulSetParallelism(sqlucacb* cacb, int32_t withoutCopy);
int sqlulSetNumFormatters(sqlucacb* cacb, int32_t* count);
int sqlulSetNumBMs(sqlucacb* cacb, int32_t* count);
int sqlulCountContainers(int32_t* count, sqlucacb* cacb);
int sqlulFitParallelism(sqlucacb* cacb);
int sqlulInitStatsOptions(struct sqle_agent_privatecb* agent, void* reserved, sqlucacb* cacb);
// Load statistics: the handle made by the placing EDU, one row at a time,
// summed up at the index build, written to the catalog at the end.
int sqlulStartStats(struct sqle_agent_privatecb* agent, sqlucacb* cacb, uint8_t options);
int sqlulRowStatsValues(sqlucacb* cacb, const uint8_t* record, uint32_t length);
int sqlulRowStats(sqlucacb* cacb);
int sqlulSummarizeStats(sqlucacb* cacb);
int sqlustat(sqlucacb* cacb, char mode, struct sqlca* ca);
// Writes the statistics of the handle to the catalog rows of the table.
int sqluUpdateCatalogStats(struct sqle_agent_privatecb* agent, struct SQLR_TSTAT* handle, const struct SQLD_TCB* tcb,
                           uint8_t options, struct sqlca* ca);
// The SQL type code (plus 1 when nullable) and length by which the
// partition-file header names a column of engine type `engineType`; 0 and
// 0 for a type the header does not carry.
void sqluPartColumnType(uint16_t engineType, int32_t nullable, int32_t declared, int32_t* sqlType, int32_t* length);
// The table's LOB, long-field and DATALINK indicators.
int sqluGetRowSizes(int32_t* lobs, int32_t* longFields, int32_t* datalinks, const struct SQLD_TCB* tcb);


#ifdef __cplusplus
}  // extern "C"
#endif
