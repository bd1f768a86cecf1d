// What the delimited and the positional field conversions share: the
// column's load flags, the numeric class adapted to the column and the
// number stored into the value, the pairs of codes of an invalid number,
// and the copy of character and graphic data with code-page conversion into
// a value's area, with the large-object header of an inline value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sqld.h"
#include "sqlz.h"
#include "sqluiiwa.h"

namespace delasc {

struct ConvertFlags {
    bool nullable = false;   // the column may be null
    bool generated = false;  // the load generates its value when the input gives none
};
ConvertFlags flagsOf(const sqlucacb* cb, int32_t column);

// A REAL column (4 bytes) rather than a DOUBLE.
bool realColumn(const SQLD_COLUMN& c);

// The numeric classifier's class adapted to the column, the text rewritten
// in place (it needs 4 bytes of room behind it, and the scale's zeros for
// IMPLIEDDECIMAL): 496 integer, 492 64-bit integer, 484 decimal, 480
// floating, or the class as it was.
int32_t adaptClass(char* text, int32_t cls, const SQLD_COLUMN& c, bool impliedDecimal);
// The canonical text of that class parsed and stored into the value's area
// (DECIMAL with its precision and scale in the value's length): false when
// it is invalid or out of the column's range. With `wideIntegers` the
// integer form is read in 64 bits for every integer column (positional input).
bool storeNumber(const char* text, int32_t cls, const SQLD_COLUMN& c, bool fastParse, sqlz_value* v,
                 bool wideIntegers = false);
// The nullable code of an invalid number's pair (the rejecting one is one more).
int32_t invalidNumberCode(uint16_t type);

// A copy into an area: the bytes written and the outcome (0, SQLO_CP_TRUNCATED
// when cut to the room, or the conversion's failure code).
struct CopyResult {
    size_t length = 0;
    int outcome = 0;
};
// `from` 0 or equal to `to`: copied; 954 or 964 into 13488: the graphic
// conversion of the national-language library; otherwise sqlocpcv.
CopyResult copyConverted(const char* data, size_t length, uint32_t from, uint32_t to, char* area, size_t room);

// The inline data area of a large-object header and its room, and the
// header's lengths set to the value's.
char* lobInlineData(void* header, size_t* room);
void setLobLength(void* header, size_t length);
bool lobIsInline(const void* header);

// A LOB value named by its field (LOBSINFILE): the LOB file reader resolves
// the name into the header; a value whose code pages differ gets its
// converted length (sqluFixCSOSize; its failure into `ca`), and one longer
// than `maximum` is cut with 3408 (the value's position + 1).
enum class LobFile { Located, NullLocation, NotFound, Failed };
struct LobFileResult {
    LobFile outcome = LobFile::NotFound;
    int32_t code = 0;         // Failed: the sqlcode
    int16_t nameLength = 0;   // Located: the file name's length
};
LobFileResult locateLobFile(sqlucacb* cb, char* data, size_t length, void* header, uint16_t type, uint32_t maximum,
                            int32_t position, int32_t column, int32_t* firstPath, struct sqlca* ca,
                            const char* routine);

// The 8-digit date form (yyyymmdd, the month's first digit 0 or 1, the
// day's 0 to 3, in the input's codes from `zero`) written as yyyy-mm-dd in
// ASCII: false when the text is not of that form.
bool eightDigitDate(const char* text, size_t length, unsigned char zero, char* out);

}  // namespace delasc
