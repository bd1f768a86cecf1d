// The linked-file (DATALINK) and structured-type services of the engine
// (libkvteng.so). Neither is enabled in this engine: a DATALINK column and a
// structured-type column (type 269) are refused when a table is made, and
// these calls, there so that their callers link, refuse without touching a
// row: the linked-file ones with SQLD_LINKED_FILES_DISABLED ("linked-file
// support not enabled"), the structured-type one with
// SQLD_STRUCTURED_DISABLED. The agent set-up of the structured-type
// services (sqly_agent_init and sqly_agent_term, sqleagent.h) is one of the
// agent's set-up pairs.
#pragma once

#include <stdint.h>

#include "sqld.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

int sqldz_init_DLR(struct sqle_agent_privatecb* agent, void* linkManagerArea);
int sqldzSetRecordIdOfLastItems(struct sqle_agent_privatecb* agent, uint32_t rid);
int sqldz_at_commit_point_1(struct sqle_agent_privatecb* agent);
int sqldz_at_commit_point_2(struct sqle_agent_privatecb* agent);
int sqldz_at_commit_point_3(struct sqle_agent_privatecb* agent);
// (value, its length slot, the value out, three words, the column's
// DATALINK defaults, the input file type character)
int sqldziurl_load_bindin(const void* value, void* lengthSlot, void* out, int32_t a, int32_t b, int32_t c,
                          const void* columnDefaults, int32_t fileType);
// (agent, table, column, value, destination, length out, 0, old value, 0)
int sqldzdurl_insert_column(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t column,
                            const sqlz_value* value, void* destination, uint32_t* length, uint32_t reserved,
                            const void* oldValue, uint32_t option);
// The link of a row's DATALINK value given up as its row is deleted
// (agent, table, column, the value).
int sqldzdurl_delete_column(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t column,
                            const sqlz_value* value);
// (agent, table, store mode, column, value, target, old value, 1)
int sqlydLinearizeADT(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t storeMode, uint32_t column,
                      const sqlz_value* value, sqlz_value* target, const void* oldValue, uint32_t option);
// The LOBs a row's structured value carries, deleted as its row is
// (agent, table, column, the value).
int sqlydDelobNDeleteLobInADT(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t column,
                              const sqlz_value* value);

#ifdef __cplusplus
}  // extern "C"
#endif
