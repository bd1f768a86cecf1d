// The value services (kvt_values): dates, times and timestamps between text
// and the engine's bytes, numbers between value descriptors, packed decimals
// between shapes, and the engine's key order. Text fields are `length` bytes
// (no terminator needed; blanks around them do not count). A call that
// answers a code writes nothing.
#pragma once

#include <stdint.h>

#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

// The bytes of a date, a time and a timestamp inside the engine, two decimal
// digits a byte, the tens in the high four bits: DATE YY YY MM DD (2024-03-07
// is 0x20 0x24 0x03 0x07), TIME HH MM SS, TIMESTAMP YY YY MM DD HH MM SS and
// the six fraction digits (microseconds) in three bytes.
#define SQLV_DATE_SIZE 4
#define SQLV_TIME_SIZE 3
#define SQLV_TIMESTAMP_SIZE 10

// A date in one of the forms that its separators tell apart: yyyy-mm-dd,
// mm/dd/yyyy or dd.mm.yyyy, the month and day of one or two digits, the year
// of four (0001 to 9999). `context` is the caller's date context; the forms
// read do not depend on it (it may be null). Answers 0 and writes
// SQLV_DATE_SIZE bytes into `date`, or a code and writes nothing:
// SQLR_EMPTY_FIELD for a field of blanks only, SQLV_DATE_NOT_VALID for text
// of no such form, SQLV_DATE_OUT_OF_RANGE for a form that names no date
// (month 13, 31 April, 29 February of a common year, year 0).
int sqlvdate(const char* text, uint32_t length, uint8_t* date, const void* context);

// A time: hh.mm.ss or hh:mm:ss, the hour of one or two digits, minutes and
// seconds of two; 24.00.00 is the end of the day. SQLR_EMPTY_FIELD, or
// SQLV_TIME_NOT_VALID for another form or a field out of range.
int sqlvtime(const char* text, uint32_t length, uint8_t* time);

// A timestamp: yyyy-mm-dd-hh.mm.ss.nnnnnn or yyyy-mm-dd hh:mm:ss.nnnnnn,
// every field of its full width but the fraction, which has 0 to 6 digits
// (missing digits are zeros; so is a missing fraction, with or without its
// point). SQLR_EMPTY_FIELD, or SQLV_TIMESTAMP_NOT_VALID for another form, a
// date that does not exist or a time out of range.
int sqlvstmp(const char* text, uint32_t length, uint8_t* timestamp);

// The text forms of stored dates, times and timestamps: SQLV_FORM_ENGINE
// writes yyyy-mm-dd, hh.mm.ss and yyyy-mm-dd-hh.mm.ss.nnnnnn, SQLV_FORM_SQL
// yyyy-mm-dd, hh:mm:ss and yyyy-mm-dd hh:mm:ss.nnnnnn. Each writes its
// characters and a terminating zero into `text` (room for the size below),
// or answers SQLV_DATE_NOT_VALID, SQLV_TIME_NOT_VALID or
// SQLV_TIMESTAMP_NOT_VALID for bytes that are not two decimal digits each or
// name no date or time, and writes nothing.
#define SQLV_FORM_ENGINE 0
#define SQLV_FORM_SQL 1
#define SQLV_DATE_TEXT_SIZE 11
#define SQLV_TIME_TEXT_SIZE 9
#define SQLV_TIMESTAMP_TEXT_SIZE 27
int sqlvdate2char(const uint8_t* date, int32_t form, char* text);
int sqlvtime2char(const uint8_t* time, int32_t form, char* text);
int sqlvstmp2char(const uint8_t* timestamp, int32_t form, char* text);

// Converts a number between value descriptors of the numeric types
// (SMALLINT, INTEGER, BIGINT, DECIMAL(p,s), REAL, DOUBLE): writes the value
// of `from` into the bytes at to->data in the type and length word of `to`
// (a DECIMAL target keeps its precision and scale). Fraction digits that the
// target has no room for are cut off toward zero; -0 stays -0 between
// decimals. Answers 0, SQLR_NUMBER_OVERFLOW when the value does not fit the
// target, SQLR_NOT_A_NUMBER for a packed decimal with a digit nibble above
// 9 or a float that is not a number, SQLR_NOT_CONVERTIBLE for a type that
// is not numeric, SQLO_CALL_FAILED for a descriptor that is not valid
// (precision 0 or above 31, scale above precision). A null `from` makes `to`
// null (its null flag set) and writes no bytes.
int sqlvcnum(const sqlz_value* from, sqlz_value* to);

// A packed decimal of one precision and scale as a packed decimal of
// another: fraction digits cut off toward zero, the sign kept (0xC plus, 0xD
// minus; the sign nibbles 0xA, 0xE, 0xF read as plus and 0xB as minus).
// Answers 0, SQLR_NUMBER_OVERFLOW when the whole part does not fit,
// SQLR_NOT_A_NUMBER for a digit nibble above 9, SQLO_CALL_FAILED for a
// precision outside 1 to 31 or a scale outside 0 to the precision.
int sqlvpdc2dec(const uint8_t* source, int32_t sourcePrecision, int32_t sourceScale, uint8_t* target,
                int32_t targetPrecision, int32_t targetScale);

// The collation context of a database: its code page (874 selects the Thai
// comparison), one weight a byte value for the collated compare codes, and
// two code pages with their double-byte blanks, cached for the double-byte
// compare (the database's graphic code page first, then UTF-16 1200).
typedef struct SQLRXNLS {
    uint32_t codepage;
    unsigned char weights[256];
    uint16_t dbcsCodePage[2];
    unsigned char dbcsBlank[2][2];
} SQLRXNLS;

// Builds the collation context of a database of `codepage`: the 256 weights
// given, or identity weights (a binary collation) when `weights` is null,
// and the two cached code pages with their blanks. Answers 0.
int sqlvInitNls(SQLRXNLS* nls, uint32_t codepage, const unsigned char* weights);

// The double-byte blank of `codepage` (after sqlnlsGetEquivalentCP, option
// 0) into `blank`: the blank of tables/ccsid.def, except that UTF-16 1200
// has 0x00 0x20 only when `secondCodePage` stands for 0, 1200 or 0xE000 and
// 0x30 0x00 otherwise; 0x00 0x00 for a code page without a double-byte blank.
void sqlvGetDBCSBlank(unsigned char* blank, uint32_t codepage, uint32_t secondCodePage);

// The engine's key order: compares two values by the routine of
// `compareType` (SQLV_COMPARE_* of tables/comparetypes.def) and answers
// SQLV_EQUAL, SQLV_GREATER (the first is greater) or SQLV_LESS; a failed
// collation call answers SQLNLS_COLLATION_FAILED, which counts as unequal;
// a code without a routine (30 to 34, or none at all) answers
// SQLV_NO_COMPARE_ROUTINE, also unequal, and writes a diagnostic entry; a
// DECIMAL whose length word is no valid shape answers SQLO_CALL_FAILED.
// `nls` may be null for the codes that use no collation.
int sqlvKeyCompare(const SQLRXNLS* nls, int32_t compareType, const sqlz_value* first, const sqlz_value* second);

// One ordering part of a key: the column whose value it compares (the index
// into each key's array of values), its order (0 ascending, any other value
// descending) and that column's compare code.
typedef struct SQLV_KEY_PART {
    uint16_t column;
    uint16_t order;
    int32_t compareType;
} SQLV_KEY_PART;

// Compares two keys (arrays of values indexed by column) part by part, in
// the order of `parts`: the first part that is not equal decides; a
// descending part turns SQLV_LESS into SQLV_GREATER and any other answer
// into SQLV_LESS. SQLV_EQUAL when all `count` parts are equal.
int sqlvKeyCompareParts(const SQLRXNLS* nls, const SQLV_KEY_PART* parts, uint32_t count, const sqlz_value* first,
                        const sqlz_value* second);

// The compare code of a column of internal type `type` (SQLV_TYPE_*), its
// nullable form when `nullable` is not 0, under `collation` (SQLV_COLLATE_*):
// the collation picks among the codes of the character and graphic types;
// SQLV_COMPARE_NONE for a type that no key holds.
int32_t sqlvCompareTypeOf(uint16_t type, int nullable, int32_t collation);

#ifdef __cplusplus
}  // extern "C"
#endif
