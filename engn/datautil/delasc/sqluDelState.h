// The delimited (DEL) reader's state, one per formatter: the column maps,
// the delimiters and code values of the input, the record progress the
// field scanner keeps, the field buffer and the transfer buffer being read.
// sqluicrb builds it, sqluicrr and sqluicgr read records with it, sqluicgf
// cuts fields and sqluiccf converts them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqluiiwa.h"
#include "sqluitext.h"

#ifdef __cplusplus
extern "C" {
#endif

// The field buffer; the scanner stores a blank after a field's text, so a
// caller passes its last byte as the buffer's end minus one. The scanner
// keeps a string's two delimiters with its text: the longest value a
// column takes (32700 bytes, a LONG VARCHAR) needs 32700 + 2 + 1 bytes.
#define SQLU_DEL_FIELD_BUFFER 32703

// The input's codes of the characters the readers look for, by the code
// page's class (below 6 ASCII based, else EBCDIC).
typedef struct sqluTextCodes {
    unsigned char plus, minus, comma, upperE, lowerE, period, colon, zero, nine;
    unsigned char recordDelimiter, carriageReturn, blank;
} sqluTextCodes;

typedef struct sqluDelState {
    // The load common area, the formatter, the sqlca, the row number (records
    // begun so far), the null area and the value slots: shared with the
    // value area builder and the end routine.
    sqluTextReaderCommon common;
    int16_t* columnMap;            // per map entry: the field (from 1) that feeds it
    int16_t* reverseMap;           // per map entry: the target column (from 0)
    int32_t mapCount;
    SQLO_FHANDLE messageFile;
    char stringDelimiter;
    char columnDelimiter;
    char decimalPoint;
    char dlDelimiter;
    void* dlDefaults;
    int32_t decPlusBlank;
    int32_t datesIso;
    int32_t doubleDelimiterAllowed;  // 1 while a field is scanned under doubled-delimiter rules
    char radix;
    sqluTextCodes codes;
    unsigned char* translate;      // 256 bytes: input code of each character above to its ASCII code
    int32_t recordStarted;         // the current record has yielded a byte
    int32_t fieldNumber;           // fields begun in the current record
    int32_t recordEnded;
    int32_t inputEnded;
    uint8_t* recordStart;          // the current record's first byte
    int32_t keptBufferInUse;       // the record's text begins in the formatter's kept buffer
    uint8_t* recordEndPos;         // the end of the record's text: where its delimiter stood
    uint8_t* outputPos;            // next byte of the output area
    uint8_t fieldBuffer[SQLU_DEL_FIELD_BUFFER];
    uint8_t* fieldEnd;             // end of the last field's text
    SQLU_TBUF* buffer;             // the transfer buffer being read (null when none)
    uint8_t* bufferPos;            // the read position in it
    SQLO_MEM_POOL pool;
    int32_t lobFirstPath;          // the LOB path tried first (the last that held a file)
} sqluDelState;

// The codes of the class: ASCII-based below 6, EBCDIC from 6.
void sqluFillTextCodes(sqluTextCodes* codes, unsigned char* translate, int32_t cpClass);

// Cuts the next field into first..last (one byte of room after last):
// 0, 3114 (junk after a closing string delimiter), 3115 (cut to the area)
// or the code of a failed buffer call.
int sqluicgf(uint8_t* first, uint8_t* last, sqluDelState* state, uint8_t keepBlanks);
// The text of one field (from fieldStart to the state's outputPos) into
// the value of target column `column` (its definition in `table`), the
// value at `position` in the row: 0, a warning (the row is kept), 3108
// (the row is rejected) or a negative code.
int sqluiccf(uint8_t* fieldStart, int32_t position, int32_t column, const struct SQLD_TCB* table,
             struct sqlz_value* value, sqluDelState* state);
// The reader's state built (column selection 'D' or 'P', the first buffer,
// the value areas of `values`): 0, a warning or a negative code; *slot gets
// the state (freed by sqluicrFree) even on failure.
int sqluicrb(const struct SQLD_TCB* table, struct sqlz_value* values, const struct sqluColumnSelection* selection,
             void* reserved1, void* reserved2, void* dlDefaults, SQLO_FHANDLE messageFile, sqluDelState** slot,
             SQLO_MEM_POOL pool, void* reserved3, sqlucacb* cb, sqluFormatterCB* formatter, int32_t valueCount,
             struct sqlca* ca);
// One record into the values: 0, 100 (no more records), 3108 (rejected),
// another warning or a negative code.
int sqluicrr(const struct SQLD_TCB* table, struct sqlz_value* values, sqluDelState* state, int16_t common);
// Passes over one record: 0 or a negative code.
int sqluicgr(sqluDelState* state);
// Hands back the state's buffer and frees the state with its areas.
void sqluicrFree(sqluDelState* state);

// Hands the current buffer on and takes the next: *lastByte, *result and
// *more (0 when the scan cannot go on).
void sqluicgfNextBuffer(sqluDelState* state, uint8_t** lastByte, int* result, int* more);

#ifdef __cplusplus
}  // extern "C"
#endif
