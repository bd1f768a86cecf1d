// The file type modifiers of a load: the parsed options record, the
// compiled date, time and time-stamp formats, the parse of the modifier
// text into them, and the privilege rule of a dump file readable by all.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqlutext.h"

#ifdef __cplusplus
extern "C" {
#endif

// SQL codes of the parse.
#define SQLU_SQLCODE_BAD_MODIFIER (-3016)       // unknown or misplaced keyword; the token
#define SQLU_SQLCODE_BAD_DUMPFILE (-3026)       // "DUMPFILE"
#define SQLU_SQLCODE_BAD_FORMAT (-3192)         // a date or time format; keyword and token
#define SQLU_SQLCODE_NO_TYPE_ID (-3211)         // NO_TYPE_ID; the sqlca is left alone
#define SQLU_SQLCODE_REPEATED_MODIFIER (-3318)  // no tokens
#define SQLU_SQLCODE_BAD_RECLEN (-3505)
#define SQLU_SQLCODE_BAD_FREESPACE (-3524)      // keyword and token
#define SQLU_SQLCODE_EXCLUSIVE (-3525)          // the two keywords
#define SQLU_SQLCODE_DUMPFILEACCESSALL (-3526)  // "DUMPFILEACCESSALL", "10"
#define SQLU_SQLCODE_BAD_CODEPAGE (-3527)
#define SQLU_SQLCODE_BAD_VALUE (-644)           // keyword and "filetmod"

// File type codes.
#define SQLU_FILETYPE_DEL '1'
#define SQLU_FILETYPE_IXF '3'
#define SQLU_FILETYPE_ASC '4'
#define SQLU_FILETYPE_CURSOR '5'
#define SQLU_FILETYPE_CLI '6'

// A compiled DATEFORMAT, TIMEFORMAT or TIMESTAMPFORMAT: 120 bytes, all zero
// when none was given. Each element's code is its position in the ISO time
// stamp YYYY-MM-DD-HH.MM.SS.UUUUUU (27 for the AM/PM marker).
#define SQLU_FORMAT_ELEMENTS 8
#define SQLU_ELEMENT_YEAR 0
#define SQLU_ELEMENT_MONTH 5
#define SQLU_ELEMENT_DAY 8
#define SQLU_ELEMENT_HOUR 11
#define SQLU_ELEMENT_MINUTE 14
#define SQLU_ELEMENT_SECOND 17
#define SQLU_ELEMENT_FRACTION 20
#define SQLU_ELEMENT_AMPM 27
typedef struct sqluDateTimeFormat {
    int32_t elementCode[SQLU_FORMAT_ELEMENTS];
    int32_t elementLength[SQLU_FORMAT_ELEMENTS];  // characters in the format (and fixed-width input)
    int32_t elementWidth[SQLU_FORMAT_ELEMENTS];   // digits in the ISO form
    char separators[SQLU_FORMAT_ELEMENTS];        // the separator after element i
    int32_t elementCount;                         // 0: no format
    int32_t totalLength;                          // element lengths plus one per separator
    int32_t textStart;                            // the keyword's offset in the modifier text
    int32_t textEnd;                              // the offset after the closing quote
} sqluDateTimeFormat;

// The kinds of sqluParseDateTimeFormat.
#define SQLU_FORMAT_DATE 1
#define SQLU_FORMAT_TIME 2
#define SQLU_FORMAT_TIMESTAMP 3

// The parsed modifiers. Flags are 0 or 1. CODEPAGE is held in the record
// (value and given-flag), so that the record means the same on every node
// it is sent to and owns nothing.
typedef struct sqluFileTModOptions {
    int32_t lobsInFile;
    uint32_t codePage;
    int32_t codePageGiven;
    int32_t colDel, charDel, decPt, dlDel;
    int32_t decPlusBlank;
    int32_t datesIso;
    int32_t stripTrailing;  // T, STRIPTBLANKS or STRIPTNULLS
    int32_t recLen;
    int32_t noEofChar;      // 1 after every parse
    int32_t forceIn;
    int32_t noCheckLengths;
    char padChar;           // blank; NUL after STRIPTNULLS or PADWITHZERO
    char nullIndChar;       // 'Y'
    int32_t nullIndCharForm;  // 0 not given, 1 a character, 2 hexadecimal
    int32_t binaryNumerics, packedDecimal, impliedDecimal;
    int32_t noHeader, ignoreHeader;
    char dumpFile[256];     // NUL-terminated; empty when not given
    int32_t dumpFileAccessAll;
    int32_t useDefaults;
    int32_t pageFreeSpace;  // bytes; -1 when not given
    int32_t totalFreeSpace, indexFreeSpace;
    int32_t rowWarnings;    // 0 after NOROWWARNINGS
    int32_t reserved1[4];
    int32_t reserved2;      // 1
    int32_t fastParse, anyOrder, noDoubleDel;
    int32_t reserved3;
    int32_t delPriorityChar;
    int32_t identityMissing, identityIgnore, identityOverride;
    int32_t generatedMissing, generatedIgnore, generatedOverride;
    int32_t keepBlanks, zonedDecimal, useGraphicCodePage, noCharDel;
    int32_t reserved4;
    sqluDateTimeFormat dateFormat, timeFormat, timestampFormat;
    int32_t reserved5;
    int32_t clientBufSize;
    char reserved6[2];
} sqluFileTModOptions;

// The modifier text of a request: a 16-bit length and its bytes, no
// terminator. The parse rewrites it in place (doubled quotes collapsed).
typedef struct sqluModText {
    int16_t length;
    char data[];
} sqluModText;

// Parses the modifier text for file type `fileType` ('1', '3', '4', '5',
// '6'; any other code is taken) whose code page is of `kind`. `pageSize`
// turns PAGEFREESPACE into bytes; `dumpAccess` nonzero lets
// DUMPFILEACCESSALL through at parse time. 0, or a negative SQL code that
// is also in `ca` (-3211 alone leaves `ca` as it is).
int32_t sqluParseFileTypeMod(sqluModText* text, sqluFileTModOptions* options, char fileType, int32_t kind,
                             struct sqlca* ca, uint32_t pageSize, int32_t dumpAccess);

// Compiles the format modifier at the cursor's current token (DATEFORMAT,
// TIMEFORMAT or TIMESTAMPFORMAT by `kind`) into its block of `options`:
// 0 with the cursor after the closing quote; -3192 for bad syntax; -3318
// when the block holds a format already (neither sets `ca`); -901 with
// "Invalid formatType" in `ca` for another kind.
int32_t sqluParseDateTimeFormat(sqluTokenCursor* cursor, const char* text, sqluFileTModOptions* options,
                                int32_t kind, struct sqlca* ca);

// Collapses each pair of one-byte double quotes into one, in place: the new
// length.
int32_t sqluCollapseQuotes(char* data, int32_t length, int32_t kind);

// Registry variable 220 true forces `delPriorityChar`.
void sqluApplyDelPriorityEnv(sqluFileTModOptions* options);

// How a dump file is opened: SQLU_DUMPFILE_OPEN_FLAGS and its mode. The
// dump file holds rejected rows of the table, so it is readable by its
// owner alone unless DUMPFILEACCESSALL was given and the user holds SELECT
// on the table. 0, or -3526 (`ca` set, diagnostic entry; outs untouched).
#define SQLU_DUMPFILE_OPEN_FLAGS 62u
#define SQLU_DUMPFILE_MODE 0600u
#define SQLU_DUMPFILE_MODE_ALL 0644u
int32_t sqluCheckDumpFileAccess(const sqluFileTModOptions* options, int32_t hasSelect, uint32_t* openFlags,
                                uint32_t* mode, struct sqlca* ca);

// ------------------------------------------ delimiters of delimited files

// Results of sqluvunlParseOptions besides 0.
#define SQLU_SQLCODE_BAD_DELIMITER (-3017)     // a forbidden or clashing delimiter
#define SQLU_SQLCODE_CHARDEL_PERIOD (-3018)    // the character delimiter is the period
#define SQLU_SQLCODE_NO_DELIMITER (-3320)      // a keyword without its value
#define SQLU_WARN_KEYWORD_NOT_SEPARATE 3183    // a keyword directly after another character
#define SQLU_WARN_DELIMITER_CODEPAGE 3528      // a delimiter character may change in conversion
#define SQLU_DLDEL_DEFAULT 0x3B

// The three format texts a delimiter must not occur in (date, time and
// time stamp); a null text or a length of 0 is none.
typedef struct sqluDelimFormats {
    const char* text[3];
    int32_t length[3];
} sqluDelimFormats;

// The delimiters of a delimited file: the defaults of code-page class
// `cpClass`, then COLDEL, CHARDEL, NOCHARDEL, DECPT, DLDEL, DECPLUSBLANK and
// DATESISO from the modifier text (keywords inside a double-quoted string
// are not keywords), each checked against the class, the other delimiters
// and the format texts. Delimiters are written in code page `cpA` and
// compared with the formats in `cpB`; `cpC`'s single-byte part is compared
// with `cpB`'s. `radix` gets the C run time's radix character under the
// thread's current locale. 0, a warning (3183, 3528) or the first negative
// result (-3017, -3018, -3318, -3320, or the code-page split's code).
int32_t sqluvunlParseOptions(const sqluModText* text, char* colDel, char* charDel, char* decPt, char* radix,
                             char* dlDel, int32_t* decPlusBlank, int32_t* datesIso, char* period, int32_t cpClass,
                             uint32_t cpA, uint32_t cpB, uint32_t cpC, const sqluDelimFormats* formats);
// The format string of a compiled format: the text between the quotes of
// its modifier in `text` (none when the format was not given).
void sqluFormatStringOf(const sqluModText* text, const sqluDateTimeFormat* format, const char** string,
                        int32_t* length);

#ifdef __cplusplus
}  // extern "C"
#endif
