// The positional (ASC) reader's state, one per formatter: the code values
// of the input, the field layout of the located columns (positions, widths,
// record bounds, null-indicator positions), the current record (in place in
// a transfer buffer, or gathered in the state's record buffer) and the
// transfer buffer being read. sqluiarb builds it, sqluiagr takes the next
// record, sqluiarr reads one into the values and sqluiacf converts a field.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqluDelState.h"
#include "sqluitext.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLU_ASC_RECORD_BUFFER 32768

typedef struct sqluAscState {
    sqluTextReaderCommon common;    // load, formatter, sqlca, record number, null area, value slots
    sqluTextCodes codes;
    unsigned char* translate;       // 256 bytes, as the delimited reader's
    sqluFieldLayout* layout;        // start, width and end of each located column; the record bounds
    int32_t locationCount;
    int16_t endOfInput;
    SQLO_FHANDLE messageFile;
    int32_t recordLength;           // bytes in the current record
    char charDelimiter;
    char dlDelimiter;
    void* dlDefaults;
    const int32_t* nullIndicators;  // one position per location (0: none), or null
    uint8_t* record;                // the current record: in place, or the record buffer
    uint8_t recordBuffer[SQLU_ASC_RECORD_BUFFER];
    SQLU_TBUF* buffer;              // the transfer buffer being read (null when none)
    uint8_t* bufferPos;
    SQLO_MEM_POOL pool;
    int32_t lobFirstPath;           // the LOB path tried first (the last that held a file)
} sqluAscState;

// The reader's state built: column selection 'L' (locations, two entries a
// location: start and end, counted from 1), the first buffer, the layout
// and the value areas. 0, a warning or a negative code; *slot gets the
// state (freed by sqluiarFree) even on failure.
int sqluiarb(sqlucacb* cb, sqluFormatterCB* formatter, const struct SQLD_TCB* table, struct sqlz_value* values,
             const int32_t* nullIndicators, const struct sqluColumnSelection* selection, void* reserved1,
             void* reserved2, void* dlDefaults, SQLO_FHANDLE messageFile, sqluAscState** slot, SQLO_MEM_POOL pool,
             int32_t valueCount, struct sqlca* ca);
// The next record: 0, 3108 (a fixed-length record came out short) or a negative code.
int sqluiagr(sqluAscState* state);
// One record into the values: 0, 100, 3108, another warning or a negative code.
int sqluiarr(const struct SQLD_TCB* table, struct sqlz_value* values, sqluAscState* state, int32_t reserved);
// One located field into its value: the results of sqluiccf, and -3327.
int sqluiacf(int32_t position, int32_t column, const struct SQLD_TCB* table, struct sqlz_value* value,
             sqluAscState* state);
void sqluiarFree(sqluAscState* state);

#ifdef __cplusplus
}  // extern "C"
#endif
