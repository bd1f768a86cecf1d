// The value services' conversion of text to a date (kvt_values): a field of
// `length` bytes (no terminator needed; blanks around it do not count).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The bytes of a date inside the engine: YYYY MM DD, two decimal digits a
// byte, the tens in the high four bits (2024-03-07 is 0x20 0x24 0x03 0x07).
#define SQLV_DATE_SIZE 4

// A date in one of the forms that its separators tell apart: yyyy-mm-dd,
// mm/dd/yyyy or dd.mm.yyyy, the month and day of one or two digits, the year
// of four (0001 to 9999). `context` is the caller's date context; the forms
// read do not depend on it (it may be null). Answers 0 and writes
// SQLV_DATE_SIZE bytes into `date`, or a code and writes nothing:
// SQLR_EMPTY_FIELD for a field of blanks only, SQLV_DATE_NOT_VALID for text
// of no such form, SQLV_DATE_OUT_OF_RANGE for a form that names no date
// (month 13, 31 April, 29 February of a common year, year 0).
int sqlvdate(const char* text, uint32_t length, uint8_t* date, const void* context);

#ifdef __cplusplus
}  // extern "C"
#endif
