// The load query (sqluqagt): what the engine runs for LOAD QUERY and for
// the clean-up of a finished or abandoned load. Its helpers: the table's
// name parsed and resolved, the temporary-files path read back into the
// table's ids, the table's state, the load's progress record (live from
// its load-list entry, else from its control file) and the entry's
// message readers.
#pragma once

#include <stdint.h>

#include <string>

#include "sqlca.h"
#include "sqluint.h"

#define SQLUQ_PROBE "SQLUQAGT"
// The request's parameters (triplet numbers).
#define SQLUQ_P_NAME 3
#define SQLUQ_P_FLAGS 4
#define SQLUQ_P_WANTED 5
#define SQLUQ_P_FIRST_SLOT 6
#define SQLUQ_SLOTS 20
#define SQLUQ_P_STRING_KIND 26
#define SQLUQ_P_MESSAGE_MODE 27
#define SQLUQ_P_FIRST_COUNTER 28
#define SQLUQ_P_RESTARTED 37
#define SQLUQ_P_PHASE 38
#define SQLUQ_P_WARNINGS 39
#define SQLUQ_P_TABLE_STATE 40
#define SQLUQ_PARAMETERS 41
// Query flags (parameter 4).
#define SQLUQ_OPEN_MSGFILE 0x01
#define SQLUQ_MSGFILE_NAME 0x04
#define SQLUQ_CLOSE_MSGFILE 0x08
#define SQLUQ_DELETE_RID_DLR 0x10
#define SQLUQ_CLEANUP 0x20
#define SQLUQ_CURRENT_LOAD 0x40
#define SQLUQ_PARTITIONED 0x80
#define SQLUQ_PARTITION_HEADER 0x100  // out: slots 0 and 1 are a partition's header and status
// Request codes.
#define SQLUQ_REQUEST_CLEANUP_BY_NAME 27
#define SQLUQ_REQUEST_BY_REFERENCE 41
// The bit of the agent's UC interface flag word that a request answered by
// reference (27, 41) clears at its end.
#define SQLUQ_UC_FLAG_BY_REFERENCE 0x1
// The 32-bit words of the progress record (72 bytes, the control file's at 48).
#define SQLUQ_W_PHASE 10
#define SQLUQ_W_WARNINGS 11
#define SQLUQ_W_MSG_POS_LOW 14
#define SQLUQ_W_MSG_POS_HIGH 15
#define SQLUQ_W_RID_PAGES 16
#define SQLUQ_W_RID_PAGES_DONE 17

// Sets the sqlca (probe "SQLUQAGT") unless it holds an error already.
void sqluqSetCa(struct sqlca* ca, int32_t sqlcode, const char* const* tokens, int32_t count);
// The table state bits of the fixed table (0x8 when it cannot be fixed
// because the catalog knows no such table, 0 after any other failure).
uint32_t sqluqFixTableTCB(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId);
// The phase word's name ("LOAD", "BUILD", "DELETE", "INDEX COPY", else "UNKNOWN").
const char* sqluqPhaseName(uint32_t phase);
// The progress record (72 bytes) of the load's control file on `base`: 0,
// or the control file manager's code (reported to the diagnostic log).
int sqluqReadCtrlFile(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, const char* base,
                      uint8_t* progress);
// Deletes the base name followed by ".rid" and by ".dlr" (failures ignored).
void sqluqDeleteRidDlrFiles(const char* base);
// The temporary folders removed (with `removeDirs`) and the entry taken
// out of the load list: 0 or the first failure (reported).
int sqluqCleanupLoadListEntry(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                              SQLU_LOAD_LIST_ELEM* entry, int removeDirs);
// The partitioned query (flag 0x80) over the load's partition work area.
// One partition's answer of the sections still to ask into `slots` (at
// most `room`): its header (the partition as the third word, the read-file
// kind as the fourth), its status, then its messages read on from where
// the last call stopped. The first piece of a loading partition's message
// file also brings its progress: the header's sqlerrd the rows read,
// skipped, committed, loaded, rejected and deleted, and a 3532 slot with
// its phase before the messages. *filled is 0 once every section is done.
int sqluqGatherPartitions(struct sqle_agent_privatecb* agent, SQLU_PARTITION_AREA* area, struct sqlca* slots,
                          int room, int* filled);
// One read-file request to `partition`: at most `room` whole message
// records from `offset` on into `records`, their count, whether more may
// follow, the load query information (18 words, null: not wanted); the
// partition's reply sqlca in `status`. 0 or the channel's code.
int sqluqReadPartitionFile(struct sqle_agent_privatecb* agent, const SQLU_PARTITION_AREA* area, uint32_t partition,
                           uint32_t kind, uint64_t offset, uint32_t room, struct sqlca* records, uint32_t* count,
                           bool* more, uint32_t* info, struct sqlca* status);
// The clean-up of every partition the gather asked (marks 4 done, 8
// failed), and of one: 0 or the first failure.
int sqluqCleanupPartitions(struct sqle_agent_privatecb* agent, SQLU_PARTITION_AREA* area);
int sqluqCleanupPartition(struct sqle_agent_privatecb* agent, const SQLU_PARTITION_AREA* area, uint32_t partition,
                          struct sqlca* status);
// The name from the application's code page (the process's, as the
// other route-ins take it) into the database's when they differ: at most
// 963 bytes converted into a 964-byte buffer, a conversion with
// substitutes taken. 0, or -3012 ("cpcv" in the diagnostic log).
#define SQLUQ_NAME_ROOM 964
int sqluqConvertName(const std::string& name, std::string* out, struct sqle_agent_privatecb* agent, struct sqlca* ca);
// "schema.name" (either part delimited; no schema: the current
// authorization id) into the table's ids: 0, or the sqlcode set (-2203 for
// a schema above 96 or a name above 390 characters, -2306 for a table
// neither the catalog nor the load list knows).
int sqluqParseTableName(struct sqle_agent_privatecb* agent, const std::string& name, uint16_t* poolId,
                        uint16_t* tableId, struct sqlca* ca);
// A temporary-files path into the table's ids and the load's base name:
// exactly one "KVT%05X.PID" folder under it and one "KVT%05X.OID" under
// that (3538 for two, 3523 "1" for none, -2036 for a name that does not
// read back), and a file of the load there. 0 or the sqlcode set.
int sqluqParseTempPath(const std::string& path, uint16_t* poolId, uint16_t* tableId, std::string* base,
                       struct sqlca* ca);
// An "LFB…L…kvtutmp" temporary-file name of 25 characters: 1 with the ids
// (characters 3-7 and 10-16, decimal digits only), else 0.
int sqluqParseLfbName(const std::string& name, uint16_t* poolId, uint16_t* tableId);
// The base name a path of the table's location file names, accepted only
// when `base` lies in that folder (both through realpath): 1 or 0.
int sqluqBaseIsTheTables(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                         const std::string& base);
