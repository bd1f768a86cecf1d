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
