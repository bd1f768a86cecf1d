// The relational services' conversions of text to numbers (kvt_values): a
// field of `length` bytes (no terminator needed; blanks around it do not
// count) read in the C locale's form, whatever the process locale. Each
// answers 0 and writes the value, or a code and leaves the value as it was:
// SQLR_EMPTY_FIELD for a field of blanks only (or none), SQLR_NOT_A_NUMBER
// for text that is not a number of the form asked for, SQLR_NUMBER_OVERFLOW
// for a number beyond the range of the value.
#pragma once

#include <stdint.h>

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

#ifdef __cplusplus
}  // extern "C"
#endif
