// The rule of delimiteroptionscheck.h.
#include "delimiteroptionscheck.h"

#include <cstring>
#include <vector>

#include "sqlotext.h"
#include "sqluFileTMod.h"

namespace {

// The three code pages handed to the parser together. Byte 1 picks a row by remainder: with seven
// rows, a byte of 8 gives row 1, whose third page, 850, differs from its first two.
struct CodePages {
    uint32_t a, b, c;
};
constexpr CodePages kPages[] = {{1252, 1252, 1252}, {1252, 1252, 850}, {500, 500, 500}, {943, 943, 943},
                                {1208, 1208, 1208}, {930, 930, 930},   {954, 954, 954}};
constexpr char kDateFormat[] = "YYYY-MM-DD";

bool lineOrBlank(char c) { return c == 0 || c == 0x0A || c == 0x0D || c == 0x20; }

// NOCHARDEL outside a quoted string of the text.
bool noCharDel(const char* text, std::size_t n) {
    // Each double quote toggles the state, so an unclosed quote hides the rest of the text. The
    // length test comes before the compare, which therefore never reads past n.
    bool quoted = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && n - i >= 9 && sqlomcpi(text + i, "NOCHARDEL", 9) == 0) return true;
    }
    return false;
}

}  // namespace

DelimiterOptionsCheck checkDelimiterOptionsInput(const std::uint8_t* data, std::size_t size) {
    DelimiterOptionsCheck check;
    if (size < 2) return check;
    const int32_t cpClass = data[0] % 9;
    const CodePages& cp = kPages[data[1] % (sizeof kPages / sizeof kPages[0])];
    std::size_t n = size - 2;
    // The length field is a signed 16-bit number, so a longer text would turn negative in the cast
    // below.
    if (n > 0x7FFF) n = 0x7FFF;
    // Exactly the length field and the text, with no terminator: the parser has to go by the
    // length.
    std::vector<char> storage(sizeof(int16_t) + n);
    auto* text = reinterpret_cast<sqluModText*>(storage.data());
    text->length = int16_t(n);
    std::memcpy(text->data, data + 2, n);
    sqluDelimFormats formats{};
    formats.text[0] = kDateFormat;
    formats.length[0] = int32_t(sizeof kDateFormat - 1);
    char colDel = 0, charDel = 0, decPt = 0, radix = 0, dlDel = 0x3B, period = 0;
    int32_t decPlusBlank = 0, datesIso = 0;
    const int32_t rc = sqluvunlParseOptions(text, &colDel, &charDel, &decPt, &radix, &dlDel, &decPlusBlank, &datesIso,
                                            &period, cpClass, cp.a, cp.b, cp.c, &formats);
    // A refusal is a valid answer: it returns with no failure, and the delimiters are not looked
    // at.
    if (rc < 0) return check;
    check.accepted = true;
    const bool merged = noCharDel(text->data, n);
    if (colDel == decPt || charDel == decPt) check.failure = "a delimiter is the decimal point";
    if (colDel == charDel && !merged) check.failure = "the two delimiters are one";
    if (lineOrBlank(colDel) || lineOrBlank(charDel) || lineOrBlank(decPt)) check.failure = "a line end or blank";
    if (!merged && charDel == period) check.failure = "the character delimiter is the period";
    // The searched length leaves out the format's terminator, so a zero delimiter is not matched
    // here; the line-end test above catches it. A '-' is found between YYYY and MM.
    if (std::memchr(kDateFormat, colDel, sizeof kDateFormat - 1) || std::memchr(kDateFormat, charDel, sizeof kDateFormat - 1))
        check.failure = "a delimiter in the date format";
    return check;
}
