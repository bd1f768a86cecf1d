// The layer's small text services (libkvtsys.so): case-blind comparison,
// decimal texts of numbers, 64-bit number parsing, and the option scanner of
// command lines.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLO_LTOA_SIZE 21  // the longest decimal text of a 64-bit number, its sign and its zero

// Compares the first `n` characters of two texts without regard to ASCII
// letter case (the whole texts when `n` is 0): 0 when equal, else negative or
// positive as the first differing character, lower-cased, is smaller or larger.
int sqlomcpi(const char* a, const char* b, size_t n);

// Writes `value` in decimal with its sign into `text` (SQLO_LTOA_SIZE bytes);
// answers `text`.
char* sqloltoa(long value, char* text);

// Reads a number in `base` as the C library's conversions do (leading blanks,
// an optional sign, `*end` after the digits, errno ERANGE and the nearest
// bound when out of range). ossStrToUint64 refuses a negative number, which
// the C library would wrap: errno ERANGE and 0 (a minus zero is 0).
int64_t ossStrToSint64(const char* text, char** end, int base);
uint64_t ossStrToUint64(const char* text, char** end, int base);

// The option scanner's state. Zero it and set `index` to 1 before the first
// call; a caller may lower `index` and rewrite words between calls to scan
// them again.
typedef struct SQLO_OPTION_STATE {
    int letter;   // the letter of the last call (the offending one after '?')
    char* value;  // the value of a letter that takes one: the rest of its word, else the next word
    int index;    // the index of the next word to scan, from 1
    int sign;     // -1 for an option given with '-', 1 for '+'
    int position; // the scanner's place within a word of several letters without values
} SQLO_OPTION_STATE;

// Scans the next option of `argv`: words that begin with '-' or '+' followed by
// letters. In `options` a letter followed by ':' takes a value (the rest of
// its word, or the whole next word when the letter ends its word). Answers
// the letter; -1 when the next word does not begin with a sign and a letter
// (or there is none); '?' for a letter not in `options` or one whose value
// is missing because its word is the last.
int sqloGetOption(int argc, char* const argv[], const char* options, SQLO_OPTION_STATE* state);

#ifdef __cplusplus
}  // extern "C"
#endif
