// The load's sort library interface: the records and the six entry points
// that an outside sort library exports and that the load's own
// data-manager sort also fills, so that the two sorts are interchangeable.
// The load names an outside library in the registry variable DUVODAV. The
// records are native (they carry pointers) and live in the calling
// process only; a library is built against this header alone
// (platform/peers/testsort is one).
//
// Calls, each answering 0 or a reason code:
//   sqluSortCheckLvl (level): 0 when the library serves SQLU_SORT_LEVEL
//   sqluSortInit (15 arguments, below): makes the sort, *handle
//   sqluSortAdd (handle, key values, key data, 256, key data length, index)
//   sqluSortComplete (handle): the input ends
//   sqluSortFetch (handle, key values, key data, work area, index): 0 a key,
//     SQLU_SORT_DUPLICATE for a key equal to the one before of an index
//     without duplicates, SQLU_SORT_END after the index's last key
//   sqluSortTerminate (&handle): frees the sort, *handle null
#pragma once

#include <stdint.h>

#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqlca;
struct sqle_agent_privatecb;

// The interface level the load asks for.
#define SQLU_SORT_LEVEL "SQL08015"
// Fetch answers besides 0.
#define SQLU_SORT_DUPLICATE (-1)
#define SQLU_SORT_END 11
// The type code the load passes with the key data (fixed character bytes).
#define SQLU_SORT_KEYDATA_TYPE 256

// Option flags of sqluSortInit.
#define SQLU_SORT_OPT_ALWAYS 0x1       // always set
#define SQLU_SORT_OPT_TS_RELATIVE 0x2  // the pool addresses its pages relative to the pool: 9-byte key data
#define SQLU_SORT_OPT_SHADOW 0x4       // the indexes are built into a shadow copy
#define SQLU_SORT_OPT_MDC 0x8          // the table is multidimensionally clustered

// Key data: the row id as page (three bytes, or four with relative
// addressing, most significant byte first) and slot, a flag byte, then the
// include columns. Two 32-bit words lie ahead of the buffer: the first is
// its length, set by the load before each add and by the library on fetch.
#define SQLU_SORT_KEYDATA_SHORT 6
#define SQLU_SORT_KEYDATA_LONG 9
#define SQLU_SORT_KEYDATA_INCLUDE 1536
static inline int32_t* sqluSortKeyDataLength(uint8_t* keyData) { return (int32_t*)(keyData - 8); }

// A column entry of the key description (five 32-bit words): the ordering
// part's type, order code (0 ascending, 1 descending, 8 other), nullable
// (1) or not (0), code page and declared length.
typedef struct SQLU_SORT_COLUMN {
    int32_t type;
    int32_t order;
    int32_t nullable;
    int32_t codepage;
    int32_t length;
} SQLU_SORT_COLUMN;

// One index of the key description: duplicates allowed (1) or not (0), its
// ordering parts (include columns travel in the key data), its position
// among the table's indexes, the parts' column entries.
typedef struct SQLU_SORT_INDEX {
    int32_t duplicatesAllowed;
    int32_t partCount;
    int32_t position;
    const SQLU_SORT_COLUMN* columns;
} SQLU_SORT_INDEX;

// The key description an outside library gets: the table's index count,
// the database code page, its encode type (0 single-byte, 1 mixed, 2 pure
// double-byte, 3 three-byte EUC, 4 UCS-2/UTF-16) and the indexes in order.
typedef struct SQLU_SORT_KEYDESC {
    int32_t indexCount;
    int32_t codepage;
    int32_t encodeType;
    const SQLU_SORT_INDEX* indexes;
} SQLU_SORT_KEYDESC;

// The table's index set as the load passes it: the count, the index
// definitions (SQLD_IDEF, sqld.h), their ids, and the table's descriptor
// (SQLD_TCB), whose columns say which key columns may be null.
typedef struct SQLU_SORT_INDEX_SET {
    int32_t indexCount;
    const void* indexDefs;
    const uint16_t* indexIds;
    const void* table;
} SQLU_SORT_INDEX_SET;

typedef int (*SQLU_SORT_CHECK_LVL_FN)(const char* level);
typedef int (*SQLU_SORT_INIT_FN)(void** handle, const SQLU_SORT_KEYDESC* keyDesc, int32_t workDirCount,
                                 char* const* workDirs, int32_t sortPages, const char* dbText, int32_t dbWord,
                                 uint32_t options, void* context, void* memPool, const SQLU_SORT_INDEX_SET* indexes,
                                 struct sqlca* ca, uint32_t indexPageSize, uint32_t tablePageSize,
                                 struct sqle_agent_privatecb* agent);
typedef int (*SQLU_SORT_ADD_FN)(void* handle, sqlz_value* keyValues, uint8_t* keyData, int32_t keyDataType,
                                int32_t keyDataLength, int32_t index);
typedef int (*SQLU_SORT_COMPLETE_FN)(void* handle);
typedef int (*SQLU_SORT_FETCH_FN)(void* handle, sqlz_value* keyValues, uint8_t* keyData, void* work, int32_t index);
typedef int (*SQLU_SORT_TERMINATE_FN)(void** handle);

// The sort interface table: word 0 unused, then the six entry points in the
// order they are resolved.
typedef struct SQLU_SORT_FUNCS {
    void* unused;
    SQLU_SORT_CHECK_LVL_FN checkLvl;
    SQLU_SORT_INIT_FN init;
    SQLU_SORT_ADD_FN add;
    SQLU_SORT_COMPLETE_FN complete;
    SQLU_SORT_FETCH_FN fetch;
    SQLU_SORT_TERMINATE_FN terminate;
} SQLU_SORT_FUNCS;

// The entry names, in the order of the table.
#define SQLU_SORT_ENTRY_NAMES \
    { "sqluSortCheckLvl", "sqluSortInit", "sqluSortAdd", "sqluSortComplete", "sqluSortFetch", "sqluSortTerminate" }

#ifdef __cplusplus
}  // extern "C"
#endif
