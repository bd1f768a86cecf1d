// The national-language services (libkvtsys.so): what a code page of
// tables/ccsid.def is (kind, class, parts, blanks, substitution character),
// the width and search of characters, upper-casing that keeps the length,
// padding with a code page's double-byte blanks, the character-class map of
// the command line's lexer, code-set names, the conversion of an sqlca's
// texts and of a failed conversion into message tokens, and the collation
// compares of the sort. Conversion itself is sqlocpcv (sqlocp.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqlocp.h"

#ifdef __cplusplus
extern "C" {
#endif

// What sqlnlsgtds tells of a code page.
typedef struct SQLNLS_CP_PROPERTIES {
    int32_t kind;          // the lead-byte rule of sqlnls_CharWidth (0 single-byte or stateful)
    int32_t cpClass;       // 0 to 8 (ccsid.def)
    int32_t doubleByte;    // 1 when the code page has double-byte (or longer) characters
    int32_t shifts;        // 1 for shift-out 0x0E and shift-in 0x0F (class 7)
    int32_t maxCharLength; // the most bytes of one character
    uint32_t singlePart;   // the parts a mixed code page is composed of (0: none)
    uint32_t doublePart;
    unsigned char blank[2];  // the double-byte blank (0x00 0x00 when none)
} SQLNLS_CP_PROPERTIES;

// The kind of `codepage` (0 for a single-byte code page, or one without a
// row); `props` (may be null) receives the rest.
uint16_t sqlnlsgtds(uint32_t codepage, SQLNLS_CP_PROPERTIES* props);

// The mixed code page composed of a single-byte and a double-byte part (a
// single-byte code page with 0 as its double-byte part is itself): 0, or
// SQLNLS_NO_SUCH_CODEPAGE when the two have no composed code page.
int sqlnlsComposeCP(uint32_t singlePart, uint32_t doublePart, uint32_t* composed);
// The two parts of a code page (`option` is not read): a single-byte code page
// is its own single-byte part with 0; SQLNLS_NO_SUCH_CODEPAGE (and the code
// page with 0) for one without a row.
int sqlnlssplitcp2(uint32_t codepage, uint32_t option, uint32_t* singlePart, uint32_t* doublePart);

// The code page that `codepage` stands for: option 0 maps an alias onto its
// code page (930 onto 1390, 932 onto 943); option 1 also folds the UTF-16
// forms onto UCS-2 (1200 onto 13488, 1202 onto 13490). A code page without a
// row stands for itself.
uint32_t sqlnlsGetEquivalentCP(uint32_t codepage, int32_t option);
// The substitution character of `codepage` into `out` (4 bytes): its length,
// or 0 for a code page without a row.
uint32_t sqlnlsGetSubChar(uint32_t codepage, unsigned char* out);

// The byte length of the character whose first byte `p` points at, by the
// lead-byte rule of `kind` (1 to 4; 1 for a null pointer or a kind outside
// 1 to 15):
//   1 0x81-0x9F, 0xE0-0xFC: 2      2 0x81-0xFC: 2      3 0x81-0xBF: 2
//   4 0x8F-0xFE: 2                 5, 8 0xA1-0xFE: 2   7 0x8C-0xFE: 2
//   6, 12, 13, 15 0x81-0xFE: 2     9 0x8E, 0xA1-0xFE: 2, 0x8F: 3
//   10 0xA1-0xFE: 2, 0x8E: 4       11 always 2
//   14 (UTF-8) 0xC0-0xDF: 2, 0xE0-0xEF: 3, 0xF0-0xF7: 4
int32_t sqlnls_CharWidth(int32_t kind, const unsigned char* p);

// The first `c` in the zero-terminated `text` that stands at the start of a
// character of `kind` (a byte inside a multi-byte character is not taken for
// it), or null.
char* sqlnlsschr(const char* text, int32_t c, int32_t kind);

// Upper-cases `length` bytes of `text` in place in `codepage` (0: the
// process's code page). A character whose upper case has another length, or
// none in the code page, stays as it is. 0, or SQLNLS_NO_SUCH_CODEPAGE.
int sqlnlstoup(size_t length, uint32_t codepage, char* text);
// Lower-cases them by the same rules.
int sqlnlstolow(size_t length, uint32_t codepage, char* text);

// Converts character data of 954 or 964 to graphic data of 13488, as sqlocpcv
// does (same descriptor, results and out word); SQLO_CP_NO_CONVERSION for
// another source code page.
int sqlnls_char2graph(const char** source, size_t length, uint32_t sourceCodePage, SQLO_CPCV_OUTPUT* out,
                      uint32_t* left);

// Pads graphic data of `present` double-byte characters up to `wanted` with
// the double-byte blank of `codepage` (after its equivalence, option 0): 0x40
// 0x40 for the EBCDIC double-byte code pages, 0x00 0x20 for 1200, 0x30 0x00
// for 13488, ... 0, or SQLNLS_NO_SUCH_CODEPAGE (nothing padded) for a code
// page without a double-byte blank.
int sqlnlsGraphicBlankPad(char* data, size_t present, size_t wanted, uint32_t codepage);
// The same for an output row: `codepageArea` and `flag` (1) are not read.
int sqlnlsBlankPad(const void* codepageArea, int32_t flag, char* data, size_t present, size_t wanted,
                   uint32_t codepage);

// The five message tokens of a failed conversion (SQL code -334): source
// code page, target code page, room, input length and the input's first
// bytes in hexadecimal, as many as let the five fit the sqlca's 70 bytes.
// `tokens` point into `text`, so the record goes to sqlegsca as it is.
#define SQLNLS_ERROR_TOKENS 5
typedef struct SQLNLS_ERROR {
    uint16_t lengths[SQLNLS_ERROR_TOKENS];
    const char* tokens[SQLNLS_ERROR_TOKENS];
    char text[SQLNLS_ERROR_TOKENS][72];
} SQLNLS_ERROR;
void sqlnls_fill_error(int32_t code, uint32_t sourceCodePage, uint32_t targetCodePage, size_t room,
                       size_t length, const void* input, SQLNLS_ERROR* error);

// Converts the message tokens of an sqlca from `from` to `to`, token by token,
// within the 70 bytes of sqlerrmc (a token that no longer fits is cut on a
// character boundary, and the tokens after it are dropped). `reserved` is
// null and `flags` (0xE000) is not read. 0 (also when nothing is to do), or
// the conversion's code with the sqlca unchanged.
int sqlnlscpca(struct sqlca* ca, uint32_t from, uint32_t to, void* reserved, uint32_t flags);

// The code-set name of a code page (the name iconv knows it by) into `codeset`
// of `size` bytes, and the code page of a code-set name: 0, or
// SQLNLS_NO_SUCH_CODEPAGE (SQLO_AREA_TOO_SMALL for a name that does not fit).
int sqlnlsmapcodeset(uint32_t codepage, char* codeset, size_t size);
int sqlnlsmapcp(const char* codeset, uint32_t* codepage);

// The command line lexer's class table: per byte value its class and the
// byte length of a character that it begins (classes 0 other, 1 digit,
// 2 letter A-Z a-z, 3 operator and control, 4 the terminating zero, 5 lead
// byte of a multi-byte character, 6 national letter, 7 # $ @, 8 :, 9 _, 10 .,
// 11 !, 12 ?, 13 /, 14 \, 15 ',', 16 blank, 17 (, 18 ), 19 -).
typedef struct SQLNLS_CHARCLASS {
    uint8_t charClass;
    uint8_t length;
} SQLNLS_CHARCLASS;
// What sqlnls_getmap notes of the code page it mapped.
typedef struct SQLNLS_MAPWORK {
    uint32_t codepage;
    int32_t kind;
} SQLNLS_MAPWORK;
// Fills the 256 entries of `table` for `codepage`: 0, or
// SQLNLS_NO_SUCH_CODEPAGE for a code page without a row or one whose
// characters are not bytes (UTF-16, UCS-2), with the table untouched.
int sqlnls_getmap(uint32_t codepage, SQLNLS_MAPWORK* work, SQLNLS_CHARCLASS table[256]);

// The bytes at the end of `text` that begin a character which the text cuts
// off, into `count`: 0, or SQLNLS_NO_SUCH_CODEPAGE.
int sqlnlsFixDangling(uint32_t codepage, const char* text, size_t length, uint32_t* count);

// The collation compares of the sort: 1 equal, 2 the first greater, 3 the
// first less, SQLNLS_COLLATION_FAILED when the texts cannot be compared
// (malformed input, odd UTF-16 lengths, no collator). The two UCA compares
// use ICU's root collation (the ICU on this machine, 72: CLDR's root
// collation of Unicode 15, which orders a few characters differently from
// UCA 4.0.0).
int sqlnlsICUstrcollUTF8_UCA400(const char* a, size_t aLength, const char* b, size_t bLength);
int sqlnlsICUstrcollUTF16BE_UCA400(const char* a, size_t aLength, const char* b, size_t bLength);
// Thai text of code page 874 by ICU's Thai collation: negative less, 0 equal,
// positive greater (SQLNLS_COLLATION_FAILED, negative, when it cannot compare).
int sqlnls_ThaiCompare(const char* a, size_t aLength, const char* b, size_t bLength);
// UTF-8 values that first differ at `position` where a four-byte character
// begins in one of them (`a` and `b` point at that position; the lengths are
// the values' whole lengths): ordered by UTF-16 code units, so that UTF-8 and
// UTF-16 keys sort alike (U+10000 and above before U+E000 to U+FFFF). 1, 2 or 3.
int sqlnls_CompareUTF8Surrogate(const unsigned char* a, const unsigned char* b, size_t aLength,
                                size_t bLength, size_t position);

#ifdef __cplusplus
}  // extern "C"
#endif
