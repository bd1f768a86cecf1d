// Code-page conversion of the engine's operating-system layer (libkvtsys.so),
// over the C library's iconv: sqlocpcv converts a text between two code
// pages of tables/ccsid.def into a caller's area, sqlocpin says whether a
// pair converts, and the process's code page and country. A code page
// without a row in ccsid.def converts to nothing (SQLO_CP_NO_CONVERSION).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The shift states of SQLO_CPCV_OUTPUT.shift, for the EBCDIC mixed code pages
// (class 7), whose double-byte runs stand between a shift-out 0x0E and a
// shift-in 0x0F.
#define SQLO_CPCV_SOURCE_DOUBLE 0x01  // the source stands (in) and stopped (out) in double-byte mode
#define SQLO_CPCV_TARGET_DOUBLE 0x02  // the target output stands and stopped in double-byte mode

// The output descriptor of sqlocpcv. Callers zero it, set `target` and `room`
// (and the option bytes, which the converter does not read), and keep `shift`
// between the calls that convert one value in pieces.
typedef struct SQLO_CPCV_OUTPUT {
    uint8_t reserved;       // 0
    uint16_t count;         // out: bytes written by the call (at most 0xFFFF)
    char* target;           // the target area
    size_t room;            // in: the size of the target area; out: the bytes left free in it
    uint8_t option22;       // 0
    uint8_t option23;       // 0
    uint8_t option24;       // 1
    uint8_t option25;       // 1
    uint8_t option26;       // 1
    uint8_t shift;          // in and out: SQLO_CPCV_SOURCE_DOUBLE, SQLO_CPCV_TARGET_DOUBLE
    uint8_t more;           // in: 1 when more of the same value follows in a later call, so
                            // that a double-byte run of a class-7 target stays open (no shift-in)
    uint32_t substitutions; // out: characters written as the target's substitution character
    size_t needed;          // out, of a call with room 0: the room that takes the converted text
} SQLO_CPCV_OUTPUT;

// Converts `length` bytes at *source from `sourceCodePage` to `targetCodePage`
// into out->target (out->room bytes); `reserved` is 0. The source pointer is
// not moved: `*left` (may be null) receives the bytes at the end of the source
// that were not converted. out->room always tells how much was written: the
// room it had less the bytes written. A call with room 0 (the target may then
// be null) asks for the size: it converts nothing, sets out->needed to a
// room in which a call takes the whole text (the bytes it writes, or a few
// more that the shifts of a double-byte run take while it converts) and
// answers SQLO_CP_TRUNCATED when that is more than 0, else what converting
// the text answers. Answers:
//  0                     the whole text is converted;
//  SQLO_CP_SUBSTITUTED   converted, and a character without a mapping (or an
//                        invalid byte sequence) was written as the target's
//                        substitution character; also: the two code pages are
//                        the same (the text is checked as for any pair: an
//                        invalid byte sequence is substituted and counted);
//  SQLO_CP_TRUNCATED     the output is full: the whole characters that fit are
//                        written, never a part of one;
//  SQLO_CP_PARTIAL_CHAR  the source ends inside a character, whose bytes are
//                        left unconverted (counted in *left);
//  SQLO_CP_NO_CONVERSION there is no conversion between the two code pages (a
//                        code page without a row has none, not even to
//                        itself); nothing is written;
//  SQLO_NO_RESOURCES     the converter could not be set up;
//  SQLO_CALL_FAILED      a null descriptor, a null source with a length, or a null
//                        target with room.
// Each thread opens one iconv descriptor per pair and keeps it.
int sqlocpcv(const char** source, size_t length, uint32_t sourceCodePage, uint32_t targetCodePage,
             uint32_t reserved, SQLO_CPCV_OUTPUT* out, uint32_t* left);

// Whether text converts from `from` to `to` (`reserved` is 0): 0 when it does,
// SQLO_CP_SUBSTITUTED when no conversion is needed (the same code page, which
// has a row),
// SQLO_CP_NO_CONVERSION when there is none, SQLO_NO_RESOURCES when the
// converter could not be set up.
int sqlocpin(uint32_t from, uint32_t to, uint32_t reserved);

// A country (territory) and a code page.
typedef struct sqlnls_countrycode {
    int32_t country;   // the territory's number (1 United States, 49 Germany, ...)
    int32_t codepage;  // the code page
} sqlnls_countrycode;

// The process's code page and country, from the environment's locale
// (LC_ALL, LC_CTYPE, LANG): 1208 for a UTF-8 locale, and for the plain C
// locale, whose ASCII is a part of UTF-8. `info` may be null, `codepage` too.
// Answers 0, or SQLO_CP_NO_CONVERSION when the locale's code set has no row.
int sqlogetcpcc(sqlnls_countrycode* info, uint32_t* codepage);
// The process's code page (the Windows "ANSI" and console code pages are both
// the locale's code page here).
uint32_t sqloGetACP(void);
uint32_t sqloGetConsoleOutputCP(void);

// The room of a short code-set name and its terminator.
#define SQLO_SHORT_CODESET_SIZE 17
// The short name of a code set ("EUC-JP" gives "EUCJP", "UTF-8" "UTF8"):
// the iconv name of its code page without '-' and '_'. Answers 0, or
// SQLO_CP_NO_CONVERSION (and an empty name) for a code set without a row.
int sqloGetShortCodesetName(const char* codeset, char* shortName);

#ifdef __cplusplus
}  // extern "C"
#endif
