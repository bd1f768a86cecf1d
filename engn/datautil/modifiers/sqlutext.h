// The utilities' small text services: the option-text tokenizer, the byte
// length of a character by code-page kind, decimal fields, the normal form
// of identifiers, table names, the quoting of an identifier's double quotes
// and the process code page's kind. None keeps state; all work on the
// caller's buffers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The scanning state of sqluTokenize. The caller sets `position`, `end` and
// `kind` and may move `position` between scans.
typedef struct sqluTokenCursor {
    const char* position;   // where the next scan starts
    const char* end;        // one past the text's last byte
    const char* token;      // the last token found, null when none
    int32_t tokenLength;
    int32_t kind;           // code-page kind (sqlnlsgtds) for multi-byte characters
    int32_t blanksSkipped;  // blanks and tabs before the token
} sqluTokenCursor;

// A cursor at the start of `length` bytes of `text`.
static inline sqluTokenCursor sqluTokenCursorOf(const char* text, size_t length, int32_t kind) {
    sqluTokenCursor c = {text, text + length, 0, 0, kind, 0};
    return c;
}

// The next token from `position`: blanks and tabs are skipped and counted;
// a word runs up to a blank, tab, double quote, '.', ',', '(', ')' or NUL
// ('=' and ';' belong to it); '.', ',', '(', ')' and NUL are tokens of one
// byte; a double-quoted string keeps its quotes and doubled quotes. A
// trailing NUL is no token. A string that is not closed gives no token and
// leaves `position` at its opening quote, so that the caller can tell it
// from the end of the text. A character is never stepped over past `end`.
void sqluTokenize(sqluTokenCursor* cursor);

// The bytes of the character at `p` under code-page kind 1 to 15 (1 for a
// null pointer or another kind).
int32_t sqluCharLength(const char* p, int32_t kind);

// A decimal field of exactly `length` bytes: one leading '+' and then
// leading blanks are passed over; the rest must be digits. 1 when the field
// is a number (blanks only: 0), else 0; a leading '-' is 0. The value read
// so far is stored in every case. A number that does not fit 32 bits is no
// number.
int sqluAtoI(const char* text, int32_t length, int32_t* value);
int sqluAtoU(const char* text, int32_t length, uint32_t* value);

// 1 when the decimal text (after a '+' and blanks) is not above `limit`,
// compared as texts of digits; 0 when it is, or begins with '-'.
int sqluCheckNumLimit(uint32_t limit, const char* text, int32_t length);

// `value` in decimal right-justified in `width` bytes, filled with '0' in
// front: 0; -1 with the field all '?' when it does not fit. No terminator.
int sqluLtoa(char* field, int32_t width, int32_t value);

// The normal form of an identifier into `out` (length + 1 bytes, NUL-
// terminated): a delimited identifier loses its quotes and its doubled
// quotes become one; any other is upper-cased in `codepage`.
void sqluNormalizeIdentifier(const char* text, int32_t length, char* out, uint32_t codepage, int32_t kind);

// One part of a table name as sqluParseTableName gives it.
#define SQLU_TABLE_PART_MAX 386
typedef struct sqluNamePart {
    int16_t length;
    char text[SQLU_TABLE_PART_MAX + 1];
} sqluNamePart;

// A table name at the cursor's current token, "name" or "schema.name":
// upper-cased unless delimited (in `*codepage`, or the process code page
// when null). 0 with the cursor on the token after the name; -1 when the
// first part is missing or bad; -3035 when the part after the dot is.
#define SQLU_RC_TABLE_NAME_BAD (-1)
#define SQLU_RC_TABLE_NAME_PART (-3035)
int32_t sqluParseTableName(sqluTokenCursor* cursor, sqluNamePart* schema, sqluNamePart* name,
                           const uint32_t* codepage);

// The body of the export sqlurdel, which the library's own code calls by
// this name: the input (at most SQLU_QUOTE_INPUT_MAX bytes) into `out` of
// `size` bytes with every double quote doubled, enclosed in quotes when
// `enclose` is 1, NUL-terminated when a byte is left. 0, or 3 when the
// input is too long or the output too small (what fits so far is kept).
#define SQLU_QUOTE_INPUT_MAX 384
#define SQLU_RC_QUOTE_TRUNCATED 3
int32_t sqluQuoteIdentifier(uint16_t kind, uint32_t size, uint32_t length, const char* input, char* out,
                            uint32_t enclose);

// The process code page into `*codepage` and its kind (sqlnlsgtds); 0 and 0
// when the code page cannot be had. The body of the export sqlurgds.
int32_t sqluGetCodePageKind(uint32_t* codepage);

// IXF fields are little-endian, as this host is: the bytes stay as they are.
void sqlu_swap_long(void* field);
void sqlu_swap_word(unsigned char* field);

#ifdef __cplusplus
}  // extern "C"
#endif
