// The engine sort (libkvteng.so): rows of sort columns in, the same rows out
// in the order of a key definition. Rows are copied into sort pages as they
// come; a run of them is sorted in memory up to the sort memory and spilled
// to a file of the database's tmp/ folder when the memory is full; at open
// the runs are merged k ways (a second pass first when there are more runs
// than the memory can read at once). The order is the key definition's
// parts by sqlvKeyCompareParts (sqlv.h), and the sort is stable: rows of
// equal keys come out in the order they went in. Spill files are 0600,
// created exclusive and never through a link, and removed at sqlsdrop, and
// by the next start of the database (sqldOpenDatabase) when their process
// is gone. One sort is used by one thread at a time; sorts of different
// threads are independent. Codes of tables/reasoncodes.def.
#pragma once

#include <stdint.h>

#include "sqlv.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

// A sort column's field description (6 bytes): its type (SQLV_TYPE_*), its
// length word (the declared length; precision and scale for DECIMAL; the
// longest value for the varying types) and its flags (SQLS_FIELD_NULLABLE).
typedef struct SQLS_FIELD {
    uint16_t type;
    int16_t length;
    uint16_t flags;
} SQLS_FIELD;

// One ordering part of a key definition (12 bytes): the sort column it
// compares, its order (0 ascending, else descending), the column's code
// page, type, length word and flags (SQLS_FIELD_NULLABLE).
typedef struct SQLS_KEY_PART {
    uint16_t column;
    uint16_t order;
    uint16_t codepage;
    uint16_t type;
    int16_t length;
    uint16_t flags;
} SQLS_KEY_PART;

// A key definition: 8 bytes of header, then `partCount` parts. The flags
// word is the caller's (2: no duplicates, 19: duplicates allowed); it does
// not change the order.
typedef struct SQLS_KEY_DEF {
    uint32_t flags;
    uint16_t keyColumnCount;
    uint16_t partCount;
    SQLS_KEY_PART parts[1];
} SQLS_KEY_DEF;

// A column of a fetch area: its number, -1, and the value header that the
// fetch fills: the length and flags (bit 0 null) of the fetched value, its
// bytes copied to `value.data`, which must have room for the field's
// length (a fetch area with a null data address is refused).
typedef struct SQLS_FETCH_COLUMN {
    uint16_t column;
    int16_t marker;
    sqlz_value value;
} SQLS_FETCH_COLUMN;

typedef struct SQLS_SORT SQLS_SORT;  // a sort, from sqlscrea to sqlsdrop
typedef struct SQLD_CCB SQLD_CCB;    // a sort's read cursor, from sqlsopen to sqlsclos

// Makes a sort of `columnCount` columns. `sortPages` pages of `pageSize`
// bytes are its memory (0: SORTHEAP of the database's db.cfg). `nls` is the
// collation context (null: a binary collation); the arguments between are
// the callers' constants (null, 255, null, 0, 0, 0, 0x10000) and are not
// read. Answers 0 with the sort in *sortId; SQLS_TOO_MANY_KEY_COLUMNS for a
// definition of more than SQLS_MAX_KEY_COLUMNS columns or parts;
// SQLS_REQUEST_NOT_VALID for a part naming a column the sort has not, or a
// column type no key holds.
int sqlscrea(struct sqle_agent_privatecb* agent, uint32_t columnCount, const SQLS_FIELD* fields,
             const SQLS_KEY_DEF* keyDef, SQLS_SORT** sortId, void* reserved1, uint32_t reserved255, void* reserved2,
             uint32_t reserved3, uint32_t reserved4, uint32_t reserved5, uint32_t options, uint32_t pageSize,
             uint32_t sortPages, const SQLRXNLS* nls);
// Adds a row: values[i]->value is sort column i (its length, flags and data
// are read; its bytes are copied). SQLS_REQUEST_NOT_VALID after open; a
// value longer than its field or a null in a column not nullable:
// SQLS_REQUEST_NOT_VALID. A failed spill answers the file's code; the row
// is then not in the sort.
int sqlsinsr(struct sqle_agent_privatecb* agent, SQLS_SORT* sortId, void* reserved1, void* reserved2,
             SQLD_VALUE* const* values);
// Ends the input and opens the read cursor (one per sort).
int sqlsopen(struct sqle_agent_privatecb* agent, uint32_t reserved1, uint32_t reserved2, void* reserved3,
             uint32_t reserved4, SQLD_CCB** cursor, SQLS_SORT* sortId, void* reserved5, void* reserved6,
             void* reserved7);
// Fetches the next row into `area` (one SQLS_FETCH_COLUMN per sort column):
// 0 and *count 1, or SQLD_NO_MORE_ROWS and *count 0. The fetch mode (2, or
// 3 after the first fetch of an index build) is taken and does not change
// what comes.
int sqlsfetc(struct sqle_agent_privatecb* agent, SQLD_CCB* cursor, uint32_t fetchMode, void* reserved,
             SQLS_FETCH_COLUMN* area, uint32_t* count, SQLS_SORT* sortId);
// Closes the cursor and clears *cursor.
int sqlsclos(struct sqle_agent_privatecb* agent, SQLD_CCB** cursor, SQLS_SORT* sortId);
// Ends the sort: its memory freed, its spill files removed.
int sqlsdrop(struct sqle_agent_privatecb* agent, SQLS_SORT* sortId);

// The sort page size for keys of `length` bytes: 4096, 8192, 16384 or
// 32768, the smallest that holds at least SQLS_ROWS_PER_PAGE such keys.
int sqlra_choose_pagesize(uint32_t* pageSize, uint32_t length);

// For the tests and the engine's start: removes the spill files under
// `databaseFolder`/tmp whose process has ended (all of them when
// `all` is not 0); answers the number removed.
int kvtSortRemoveSpillFiles(const char* databaseFolder, int all);
// For the tests: how many runs the sort spilled, and how many merge passes
// came before the last.
int kvtSortStats(const SQLS_SORT* sortId, uint32_t* runs, uint32_t* passes);

#ifdef __cplusplus
}  // extern "C"
#endif
