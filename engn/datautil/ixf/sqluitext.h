// What the delimited and positional readers share: the part of their state
// that the column value area builders (sqluicas, sqluialc) and the end
// routines (sqluicre, sqluiare) read and write, the positional field layout
// and the value slots of a batch of rows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqld.h"
#include "sqluiiwa.h"

#ifdef __cplusplus
extern "C" {
#endif

// The most locations a positional input has (one per table column).
#define SQLU_TEXT_MAX_LOCATIONS 1012

// The null mode of a target column: it may be null (or is generated), it
// has no location and is null in every row, it may not be null.
#define SQLU_NULL_MODE_NULLABLE 0
#define SQLU_NULL_MODE_ALWAYS 1
#define SQLU_NULL_MODE_NOT_NULL 2

// The field classes of positional input.
#define SQLU_FIELD_NUMERIC 496
#define SQLU_FIELD_CHARACTER 452
#define SQLU_FIELD_DATETIME 384
#define SQLU_FIELD_GRAPHIC 468

// The part of a text reader's state the shared routines use; each reader
// keeps one in its own state and passes its address.
typedef struct sqluTextReaderCommon {
    sqlucacb* loadCommon;
    sqluFormatterCB* formatter;
    struct sqlca* sqlca;
    int32_t rowNumber;           // records begun: the row number of row-level messages
    int32_t columnCount;         // target columns (values a row)
    uint8_t nullArea[8];         // the data place of a value that is null in every row
    uint8_t* nullMode;           // per target column, SQLU_NULL_MODE_* (made by the builders)
    // The slot chunks (a chain, freed by sqluFreeValueAreas) and the
    // current chunk's free part.
    void* chunks;
    uint8_t* chunkFree;
    size_t chunkLeft;
} sqluTextReaderCommon;

// A column's location in a positional record: first and last byte,
// counted from 1; (0, 0) for none.
typedef struct sqluLocationPair {
    int32_t start;
    int32_t end;
} sqluLocationPair;

// The positional reader's field layout, per target column (set by
// sqluialc): start, width and end of the field, its class and the last
// byte a date or time field must reach; the record bounds: the largest end
// of a column that cannot be null, and the largest end or null-indicator
// position of any column.
typedef struct sqluFieldLayout {
    int32_t start[SQLU_TEXT_MAX_LOCATIONS];
    int32_t width[SQLU_TEXT_MAX_LOCATIONS];
    int32_t end[SQLU_TEXT_MAX_LOCATIONS];
    int32_t fieldClass[SQLU_TEXT_MAX_LOCATIONS];
    int32_t lastPosition[SQLU_TEXT_MAX_LOCATIONS];
    int32_t shortestRecord;
    int32_t longestRecord;
    const int32_t* nullIndicators;   // one position per location (0: none), or null
} sqluFieldLayout;

// The value slots of a batch: `values` holds `rows` rows of
// state->columnCount values each, row r's value of column b at
// values[r * columnCount + b]; target column b is table column b. Every
// column gets its value type, length and null mode, and each row a slot
// (a large object's slot begins with its header). 0, a warning, or a
// negative code (its message written).
int sqluicas(const SQLD_TCB* table, sqlz_value* values, sqluTextReaderCommon* state, SQLO_MEM_POOL pool,
             int32_t rows);
int sqluialc(const sqluLocationPair* locations, const SQLD_TCB* table, sqlz_value* values,
             sqluTextReaderCommon* state, sqluFieldLayout* layout, SQLO_MEM_POOL pool, int32_t rows);
// Frees the slots and the null modes the builders took.
void sqluFreeValueAreas(sqluTextReaderCommon* state);

// The end of delimited and of positional input: -3005 when the load was
// interrupted, then 3110 with the rows read.
int sqluicre(sqluTextReaderCommon* state);
int sqluiare(sqluTextReaderCommon* state);

// The large-object header at the start of a value slot, and the LOB file
// record of a LOBSINFILE slot (behind its header; the header's first piece
// names it).
#define SQLU_LOB_HEADER_SIZE 48
#define SQLU_LOB_FILE_SLOT 584
struct sqllf_cso;
struct sqllf_lob_file* sqluSlotLobFile(void* slot);

// LOB file references. sqluLobFileLocate resolves a field (its bytes may
// be rewritten) naming the file of a LOB value, 'name' or, in the load's
// location mode, 'name.offset.length/' (a length of -1: null), directly or
// under the load's LOB paths (tried round robin from *firstPath, which
// keeps the path that held the file), and fills the header's file record,
// offset and length; *valueLength gets the name's length. Not found is no
// error: *found stays 0. 3408 is written for a name too long for its path
// and for a value cut to the column's maximum.
void sqluLobFileLocate(sqlucacb* cb, char* fieldData, struct sqllf_cso* header, int32_t fieldLength, uint8_t* found,
                       uint8_t* nullLocation, int16_t* valueLength, int32_t columnPosition, int32_t targetColumn,
                       int32_t* firstPath, int32_t skipLengthCheck);
// Opens a regular file read-only (no link followed): *found, *size; the
// first failure of the size or the close.
int sqluLobFileSize(const char* name, int64_t* size, uint8_t* found);

#ifdef __cplusplus
}  // extern "C"
#endif
