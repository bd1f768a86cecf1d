// The relational services' conversions of text to numbers (kvt_values): a
// field of `length` bytes (no terminator needed; blanks around it do not
// count) read in the C locale's form, whatever the process locale. Each
// answers 0 and writes the value, or a code and leaves the value as it was:
// SQLR_EMPTY_FIELD for a field of blanks only (or none), SQLR_NOT_A_NUMBER
// for text that is not a number of the form asked for, SQLR_NUMBER_OVERFLOW
// for a number beyond the range of the value.
//
// Also the conversion of a value into another type (sqlrxciu, sqlrxcon2) and
// the text of a packed decimal.
#pragma once

#include <stdint.h>

#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

// An integer: an optional '+' or '-', then decimal digits only.
int sqlrxa2l(const char* text, uint32_t length, int32_t* value);
int sqlrxa2ll(const char* text, uint32_t length, int64_t* value);

// A floating-point number into `size` bytes: 4 (a float) or 8 (a double);
// an optional sign, digits with at most one '.', at least one digit, then
// an optional exponent ('E' or 'e', an optional sign, digits). A number too
// small for the value becomes 0 or the nearest value that it can hold.
// SQLR_NOT_A_NUMBER also for another size.
int sqlrxa2f(const char* text, uint32_t length, void* value, uint32_t size);

// The longest packed decimal: 31 digits and the sign, in 16 bytes.
#define SQLR_MAX_DECIMAL_DIGITS 31
#define SQLR_MAX_DECIMAL_BYTES 16

// A decimal number (the form of sqlrxa2f) into packed decimal with the
// precision and scale that its text has: two digits a byte, the tens in the
// high four bits, the sign in the low four bits of the last byte (0xC plus,
// 0xD minus; zero is plus), (precision + 2) / 2 bytes into `packed` (room for
// SQLR_MAX_DECIMAL_BYTES). Leading zeros of the whole part do not count; the
// digits after the point do, as the scale ("1.50" is precision 3, scale 2);
// an exponent moves the point ("1.5E2" is 150, "15E-3" 0.015). More than
// SQLR_MAX_DECIMAL_DIGITS digits is SQLR_NUMBER_OVERFLOW.
int sqlrxa2d(const char* text, uint32_t length, uint8_t* packed, int32_t* precision, int32_t* scale);

// The text of a packed decimal of `precision` and `scale`: its sign ('+' or
// '-'), its precision - scale whole digits (leading zeros kept), the
// `delimiter`, its scale fraction digits and a terminating zero, precision + 3
// bytes in all ("-012.50" for -12.5 as DECIMAL(5,2)). Answers 0, or
// SQLR_NOT_A_NUMBER for a digit nibble above 9 and SQLO_CALL_FAILED for a
// precision outside 1 to 31 or a scale outside 0 to the precision, and
// writes nothing.
int sqlrxDecToCharWithDelimiter(const uint8_t* packed, char* text, int32_t precision, int32_t scale,
                                char delimiter);

// The collation context of sqlv.h.
struct SQLRXNLS;

// Converts `value` into the type, declared length and code page of `target`:
// writes the converted bytes at target->data, never more than the target's
// declared length (DECIMAL: its packed length), and sets target->length to
// the stored length of a VARCHAR or VARGRAPHIC target; no other field of the
// target changes. `nls` (may be null) is the database's national-language
// block. A null value sets the target's null flag and indicator bits from
// the value's and writes no bytes. Numbers convert between the numeric
// types as sqlvcnum does; text reads as a number, date, time or timestamp by
// the readers of sqlr.h and sqlv.h; numbers, dates and times become their
// text; character data moves between CHAR and VARCHAR (a CHAR target is
// padded with blanks; trailing blanks that find no room are dropped) and
// into graphic data through sqlocpcv when the code pages differ. Answers 0
// or a code: SQLR_STRING_TRUNCATED (SQL code -302) when characters other
// than blanks find no room, SQLR_NUMBER_OVERFLOW, the text readers' codes,
// the code-page layer's codes (SQLO_CP_NO_CONVERSION -332, SQLO_CP_TRUNCATED
// -334), SQLR_NOT_CONVERTIBLE for a pair of types that does not convert, and
// SQLO_CALL_FAILED for a descriptor that is not valid.
int sqlrxciu(const struct SQLRXNLS* nls, const sqlz_value* value, sqlz_value* target);

// The same conversion under a collation context, as the sort's value
// conversion calls it.
int sqlrxcon2(const struct SQLRXNLS* nls, const sqlz_value* source, sqlz_value* target);

#ifdef __cplusplus
}  // extern "C"
#endif
