// Row formatting of a load: an input row's column values into one record
// of the data manager's standard format (sqluFormatRecordA) or value-
// compression format (sqluFormatRecord2), with the columns the row does not
// give supplied, and LOB, long-field, DATALINK and structured columns
// stored through their column formatters.
//
// The output record holds the table's maximum record length plus the
// 4-byte header: every write is checked against that before it is made, so
// a row that would pass it fails with SQLD_RECORD_TOO_LONG at once. LOB and
// long-field data stored for earlier columns of a row that then fails is
// not removed here: it is reclaimed with the load's unit of work.
#pragma once

#include <stdint.h>

#include "sqld.h"
#include "sqldlob.h"
#include "sqleagent.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

// The property bits of a type code.
#define SQLU_PROP_FIXED 0x01      // stored in the slot of a standard record
#define SQLU_PROP_VARYING 0x02
#define SQLU_PROP_LONG 0x04       // long field
#define SQLU_PROP_LOB 0x08
#define SQLU_PROP_DATALINK 0x10
#define SQLU_PROP_INLINE 0x20     // stored inline in a value-compression record
#define SQLU_PROP_STRUCTURED 0x40
#define SQLU_PROP_CHARACTER 0x80
// Two type codes that only the property table names.
#define SQLU_TYPE_FIXED271 271
#define SQLU_TYPE_LOB517 517
uint32_t sqluTypeProperties(uint16_t type);

// The routine name both builders report a null into a NOT NULL column with.
#define SQLU_ROUTINE_FORMAT "sqldFmt2"
// The long-field limit, and the store modes of a new row and of a missing
// column's default.
#define SQLU_LONG_FIELD_LIMIT 32700u
#define SQLU_STORE_NEW 1
#define SQLU_STORE_MISSING 4
// A long field (or LOB) that received fewer bytes than its total length;
// the number is the one the engine's LOB path answers with.
#define SQLU_RC_VALUE_SHORT ((int32_t)0x82160001)

// (agent, old row (none), record out, values, count (at least 1), table,
// record length out (the header included), changed-column map (none),
// change range (none)): 1 when a long-field or LOB store warned, else the
// last non-negative answer of a conversion or column formatter; a negative
// reason code when the row fails.
int sqluFormatRecordA(sqle_agent_privatecb* agent, const void* oldRow, uint8_t* record, SQLD_VALUE* const* values,
                      uint32_t count, SQLD_TCB* table, uint32_t* length, const void* changed, const void* range);
int sqluFormatRecord2(sqle_agent_privatecb* agent, const void* oldRow, uint8_t* record, SQLD_VALUE* const* values,
                      uint32_t count, SQLD_TCB* table, uint32_t* length, const void* changed, const void* range);

// A column the row does not give, from sqldGetMissingZValue: 0, a positive
// store answer or a negative reason code. `slotSize` and `slotOffset` are
// the standard record's; `running` and `recordLength` advance together.
int sqluFormatMissingColumn(sqle_agent_privatecb* agent, uint8_t* record, SQLD_TCB* table, uint32_t column,
                            uint32_t* running, uint32_t slotSize, int32_t* warning, uint32_t slotOffset,
                            uint32_t* recordLength);
// The refusal of a null for a NOT NULL column: the message token
// "TBSPACEID=%hd, TABLEID=%hd, COLNO=%hd", the routine in the agent's
// sqlerrp and the code in its first sqlerrd word. Answers 0x8016001C.
int sqluNullNotAllowed(sqle_agent_privatecb* agent, const char* routine, const SQLD_TCB* table, uint32_t column);

// The field descriptor of the formatter's own row building: type, length
// and the default kind (1 and 129 give null; bit 0x08 needs the table's
// default set, its missing values).
typedef struct SQLU_FIELD_DESC {
    uint16_t type;
    int16_t length;
    uint8_t defaultKind;
    uint8_t reserved[3];
} SQLU_FIELD_DESC;
#define SQLU_DEFAULT_NULL 1
#define SQLU_DEFAULT_NULL2 129
#define SQLU_DEFAULT_FROM_SET 0x08
// The default of one column into `value`: 0; an inconsistency (no default
// set where one is needed, a default the data manager refuses) is logged
// with the field and the value and stops the engine (sqle_panic).
int sqluGetFieldDefault(const SQLD_TCB* table, uint8_t** position, uint8_t* dataArea, const SQLU_FIELD_DESC* field,
                        sqlz_value* value, uint32_t column);

// The column formatters: (agent, old row (none), record, table, column,
// slot size (standard) or nullable bit | 4, running data offset, warning
// flag (not for sqldFmtD), slot offset, running record length, value).
// 0, a positive store answer or a negative reason code.
int sqldFmtL(sqle_agent_privatecb* agent, const void* oldRow, uint8_t* record, SQLD_TCB* table, uint32_t column,
             uint32_t slotSize, uint32_t* running, int32_t* warning, uint32_t slotOffset, uint32_t* recordLength,
             const sqlz_value* value);
int sqldFmtD(sqle_agent_privatecb* agent, const void* oldRow, uint8_t* record, SQLD_TCB* table, uint32_t column,
             uint32_t slotSize, uint32_t* running, uint32_t slotOffset, uint32_t* recordLength,
             const sqlz_value* value);
int sqldFmtA(sqle_agent_privatecb* agent, const void* oldRow, uint8_t* record, SQLD_TCB* table, uint32_t column,
             uint32_t slotSize, uint32_t* running, int32_t* warning, uint32_t slotOffset, uint32_t* recordLength,
             const sqlz_value* value);

// A piece list stored as a LOB or long field of `columnType` whose
// descriptor goes to `descriptor`: 0, 1 (a store warned or a character was
// substituted) or a negative code. One in-memory piece in the target's code
// page is stored directly; any other list streams in chunks
// (sqldxPieceChunk) from its LOB file (with conversion), its first piece or
// sqlrimso. The agent's long-field and LOB work areas store the data.
int sqluCreateLobFromCso(sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t storeMode, uint32_t column,
                         const sqllf_cso* cso, uint16_t columnType, uint32_t lobOptions, void* descriptor);
// The short form, as the identity of the agent and table is given twice by
// its callers.
int sqluCreateLobFromCsoShort(sqle_agent_privatecb* agent, SQLD_TCB* table, sqle_agent_privatecb* agent2,
                              SQLD_TCB* table2, uint32_t column, const sqllf_cso* cso, uint16_t columnType,
                              void* descriptor);

#ifdef __cplusplus
}  // extern "C"
#endif
