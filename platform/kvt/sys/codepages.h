// The rows of the code-page table (ccsid.def) as libkvtsys.so reads them, and
// the walk over the characters of a text in a code page: the one place that
// knows how long a character is, for the converter, the national-language
// calls and the lexer's class map alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvt {

struct CodePage {
    uint32_t number;
    const char* iconvName;
    int cpClass;  // 0 to 8, as the table's comment describes
    int kind;     // 0 to 15: the lead-byte rule of sqlnls_CharWidth
    uint32_t singlePart;
    uint32_t doublePart;
    bool shifts;  // EBCDIC mixed: shift-out 0x0E and shift-in 0x0F
    std::string_view blank;         // the double-byte blank, empty when none
    std::string_view substitution;  // written for a character without a mapping
    uint32_t equivalent;
    uint32_t canonical;
};

inline constexpr unsigned char kShiftOut = 0x0E;
inline constexpr unsigned char kShiftIn = 0x0F;

// The row of `number`, or null when the table has none.
const CodePage* findCodePage(uint32_t number);

// Every row, in the table's order.
const CodePage* codePagesBegin();
const CodePage* codePagesEnd();

// The code page of a code-set name, 0 when none: the iconv name of a row
// (the first row of that name), CPn, WINDOWS-n or n for a row n, and a few
// common aliases (SHIFT_JIS, GB2312, TIS-620, UCS-2, UTF-16), case, '-', '_',
// '.' and blanks not counting; else any other name that iconv accepts for a
// row's code set (codePageOfIconvName).
uint32_t codePageOfCodeset(std::string_view codeset);

// The code page of a name that iconv accepts, handed to iconv as it is: the
// first row that iconv converts a probe text to exactly as it does for the
// name. 0 when iconv does not know the name or no row matches.
uint32_t codePageOfIconvName(std::string_view name);

// The code-set name in the form that codePageOfCodeset reads without aliases,
// compared after the same folding: "EUC-JP" and "eucjp" both give "EUCJP".
std::string foldedCodeset(std::string_view codeset);

// The byte length that the lead byte `lead` announces under `kind` (1 to 4),
// by the lead-byte table of sqlnls_CharWidth.
int kindCharLength(int kind, unsigned char lead);

// The length of the character at `p` (of `n` bytes left) in `page` (null: a
// single-byte page), never more than `n` unless the character is cut by the
// end, in which case the full length it needs is given. For a shifting page
// `doubleByte` is the shift state before the character and is updated by a
// shift-out or shift-in; shift bytes count as characters of length 1. UTF-8
// and UTF-16 are read exactly (a malformed sequence is 1 byte, resp. 2);
// other pages follow their kind.
size_t charLength(const CodePage* page, const unsigned char* p, size_t n, bool& doubleByte);

}  // namespace kvt
