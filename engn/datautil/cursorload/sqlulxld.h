// The cursor load's own calls and numbers, which only this area uses (the
// control block and the calls other areas make are in sqluint.h).
#pragma once

#include <stdint.h>

#include "sqluint.h"

#define SQLU_XLD_FILETYPE_CURSOR '5'
#define SQLU_XLD_FILETYPE_CLI '6'
// SQL codes of the cursor load.
#define SQLU_SQLCODE_BAD_TRANSFER (-3031)     // a transfer buffer that does not parse
#define SQLU_SQLCODE_INTERRUPTED (-3005)
#define SQLU_SQLCODE_LOCATOR_QUEUE (-3012)    // the locator wait queue failed
#define SQLU_SQLCODE_BAD_METHOD (-3010)
#define SQLU_SQLCODE_NO_SOURCE_COLUMN (-1191)
#define SQLU_SQLCODE_INCOMPATIBLE (-1188)
#define SQLU_SQLCODE_METHOD_MEMORY (-3334)
#define SQLU_WARN_ROW_REJECTED_COLUMN 1194    // a rejected row: its id and the column
#define SQLU_WARN_NOT_NULL 3116               // a null for a NOT NULL column
#define SQLU_WARN_FETCH_FAILED 3185           // the rows fetched when a fetch failed
#define SQLU_WARN_INPUT_RECORDS 3110
#define SQLU_RC_SKIP_ROW 3108
#define SQLU_RC_END_OF_INPUT_ROWS 100
#define SQLU_RC_NO_MORE_DATA (-3025)
// The locators-freed message's kind (its second word).
#define SQLU_XLD_LOCATORS_FREED 2
// A fetch outcome the fill turns into its end: 0x8012007E.
#define SQLU_RC_FETCH_WARNING ((int32_t)0x8012007E)

// The bytes of a value: a piece list's total, else its 16-bit length.
uint64_t sqlulxldValueLength(const sqlz_value* value);
// The value's first `length` bytes into `dest` (a piece list through the
// engine's materialisation in pieces of at most 128 KiB): 0 or its code.
int sqlulxldMaterialise(void* relational, const sqlz_value* value, uint8_t* dest, uint64_t length);
// One non-null column entry at *position, never past `end`: 0, or an error
// (with *columnError when the value does not convert).
int sqlulxldPutColumn(SQLU_CROSS_CB* cb, const sqlz_value* value, int32_t copyFlag, int32_t fixedLength,
                      int32_t column, uint8_t** position, uint8_t* end, int32_t* locator, int32_t* columnError);

#ifdef __cplusplus
struct SQLE_UC_INTERFACE;
class LdReqDesc;
// The outcome of a cursor call: 0, -3011 for a memory code, else the
// SQLCODE when negative (the reason code into `ca` by the load's rule).
int sqlulxldErrorRule(struct sqle_agent_privatecb* agent, int32_t rc, struct sqlca* ca, const char* probe);
// A call that succeeded but whose engine attempted a rollback: the dump
// logged, -901 in `ca` and as the result (unless already negative).
int sqlulxldRollbackRule(const SQLE_UC_INTERFACE& dump, int32_t result, struct sqlca* ca, const char* probe);
// 1 when the partitioned-load mode is 2 without the single-partition flag
// (the cursor is read on another partition): no statement here.
int sqlulxldModeTwoElsewhere(const LdReqDesc* request);
extern "C" {
#endif
// The four cursor calls (probes SQLUPRPC, SQLUOPNC, SQLUFCHC, SQLUCLSC).
// sqluprpc's describe output (when asked) is the load's copy.
int sqluprpc(LdReqDesc* request, struct sqle_agent_privatecb* agent, const char* statement, uint32_t length,
             void** describe, struct sqlca* ca);
int sqluopnc(LdReqDesc* request, void* cursorInfo, struct sqle_agent_privatecb* agent, const char* statement,
             uint32_t length, struct sqlca* ca);
int sqlufchc(SQLU_CROSS_CB* cb, void* relational);
// The callbacks of the interfaces; each answers 0 (the describe callback
// its copy's result).
int sqlulxldDescribeCallback(void* context, const void* output, uint32_t length);
int sqlulxldRowCallback(void* context, const sqlz_value* values, uint32_t count, uint32_t* cursorFlags);
int sqlulxldErrorCallback(void* context, const struct sqlca* ca);
int sqlulxldNoopCallback(void* context);
// The source positions of the load's target columns from its METHOD clause
// (probe SQLUXSTM): 0 or the SQLCODE set in `ca`.
int sqluxstm(SQLO_MEM_POOL pool, LdReqDesc* request, struct sqle_agent_privatecb* agent, const void* describe,
             int32_t** positions, struct sqlca* ca);
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
class sqluTableInfo;
extern "C" {
#endif
// Per table column its LOB length (0 for other columns), from the table's
// descriptor: 0 or the engine's code.
int sqlulxldLobLengths(struct sqle_agent_privatecb* agent, const sqluTableInfo* info, int32_t* out);
// The column map of the load's target columns (the catalog information's
// load columns): 0 or the SQLCODE set in `ca` (-1188, -873).
int sqlulxldBuildColumnMap(const LdReqDesc* request, const void* describe, const int32_t* lobLengths,
                           int32_t* locatorColumns, const int32_t* sourcePositions, int32_t* fixed, int32_t* copy,
                           struct sqlca* ca);
void sqlulxldMapFixedLengths(const int32_t* targets, int32_t count, const LdReqDesc* request, int32_t* fixed);
// A table column's fixed transfer length: its engine length for a fixed
// type, 0 for a value with its length in front.
int32_t sqlulxldFixedLengthOf(const sqluTableInfo* info, int32_t column);
int sqlulxldRowLength(const LdReqDesc* request, const int32_t* lobLengths, int32_t* length);
#ifdef __cplusplus
}
#endif
