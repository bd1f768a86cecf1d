// The delimiters of delimited files: class defaults, the keywords of the
// modifier text and the checks of each delimiter against the code page,
// the other delimiters and the date and time formats.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlotext.h"
#include "sqluFileTMod.h"

namespace {

constexpr char kBlank = ' ';

enum Keyword { kColDel, kCharDel, kDecPt, kDlDel, kValued, kNoCharDel = kValued, kDecPlusBlank, kDatesIso, kCount };
constexpr const char* kNames[kCount] = {"COLDEL", "CHARDEL", "DECPT", "DLDEL", "NOCHARDEL", "DECPLUSBLANK", "DATESISO"};

bool ebcdic(int32_t cpClass) { return cpClass >= 6 && cpClass <= 8; }

struct Delimiters {
    uint8_t colDel, charDel, decPt, period;
};

Delimiters defaultsOf(int32_t cpClass) {
    if (cpClass == 6) return {0x6B, 0x7F, 0x4B, 0x4B};
    if (ebcdic(cpClass)) return {0x2C, 0x22, 0x4B, 0x4B};
    return {0x2C, 0x22, 0x2E, 0x2E};
}

// The C run time's radix character: 1.5 formatted and read back under the
// thread's locale (no setlocale, which would change every thread's).
int32_t radixOf(char* radix) {
    char text[32];
    (void)snprintf(text, sizeof text, "%#.2e", 1.5);
    if (strtod(text, nullptr) != 1.5) return SQLU_SQLCODE_BAD_DELIMITER;
    *radix = text[1];
    return 0;
}

// Where each keyword stands in the text (-1 when not given).
struct Scan {
    int32_t at[kCount] = {-1, -1, -1, -1, -1, -1, -1};
};

int32_t scanKeywords(const char* data, int32_t length, Scan* scan) {
    bool quoted = false;
    for (int32_t i = 0; i < length; ++i) {
        if (data[i] == '"') quoted = !quoted;
        if (quoted) continue;
        for (int k = 0; k < kCount; ++k) {
            const int32_t n = int32_t(strlen(kNames[k]));
            if (length - i < n || sqlomcpi(data + i, kNames[k], size_t(n)) != 0) continue;
            // After NOCHARDEL, CHARDEL is not looked for (it also ends that word).
            if (k == kCharDel && scan->at[kNoCharDel] >= 0) continue;
            if (k < kValued && scan->at[k] >= 0) return SQLU_SQLCODE_REPEATED_MODIFIER;
            if (scan->at[k] < 0) scan->at[k] = i;
        }
    }
    return 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte two hexadecimal digits spell, or -1.
int hexByte(const char* p) {
    const int hi = hexDigit(p[0]), lo = hexDigit(p[1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// The value after a keyword: one character, xHH, 0xHH, else the first
// character. `hex` says whether it was written in hexadecimal.
int32_t valueAfter(const char* data, int32_t length, int32_t from, uint8_t* value, bool* hex) {
    if (from >= length || data[from] == kBlank) return SQLU_SQLCODE_NO_DELIMITER;
    int32_t end = from;
    while (end < length && data[end] != kBlank) ++end;
    const int32_t n = end - from;
    const char* v = data + from;
    int byte = -1;
    if (n == 3 && (v[0] == 'x' || v[0] == 'X')) byte = hexByte(v + 1);
    if (n == 4 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) byte = hexByte(v + 2);
    *hex = byte >= 0;
    *value = *hex ? uint8_t(byte) : uint8_t(v[0]);
    return 0;
}

bool forbidden(uint8_t c, int32_t cpClass) {
    if (c == 0x20 || c == 0x0A || c == 0x0D || c == 0x00) return true;
    if (cpClass == 5 && c >= 0x80) return true;
    if ((cpClass == 1 || cpClass == 2 || cpClass == 3 || cpClass == 7 || cpClass == 8) && c > 0x3F) return true;
    if (ebcdic(cpClass) && (c == 0x25 || c == 0x0D || c == 0x40)) return true;
    return cpClass == 7 && (c == 0x0E || c == 0x0F);
}

// One delimiter in a conversion to code page B (unchanged when there is none).
uint8_t inCodePage(uint8_t c, uint32_t from, uint32_t to) {
    if (from == to || from == 0 || to == 0) return c;
    const char source = char(c);
    const char* in = &source;
    char out = 0;
    SQLO_CPCV_OUTPUT o{};
    o.target = &out;
    o.room = 1;
    const int rc = sqlocpcv(&in, 1, from, to, 0, &o, nullptr);
    return (rc == 0 || rc == SQLO_CP_SUBSTITUTED) && o.room == 0 ? uint8_t(out) : c;
}

// 1 when a format text holds either delimiter or a line end.
bool inFormats(const sqluDelimFormats* formats, uint8_t colDel, uint8_t charDel) {
    if (!formats) return false;
    for (int f = 0; f < 3; ++f) {
        const char* t = formats->text[f];
        for (int32_t i = 0; t && i < formats->length[f]; ++i) {
            const uint8_t c = uint8_t(t[i]);
            if (c == colDel || c == charDel || c == 0x0A || c == 0x0D) return true;
        }
    }
    return false;
}

// Keeps the first negative result; a warning stands until something worse.
void note(int32_t* result, int32_t rc) {
    if (*result >= 0 && rc != 0) *result = rc;
}

}  // namespace

int32_t sqluvunlParseOptions(const sqluModText* text, char* colDel, char* charDel, char* decPt, char* radix,
                             char* dlDel, int32_t* decPlusBlank, int32_t* datesIso, char* period, int32_t cpClass,
                             uint32_t cpA, uint32_t cpB, uint32_t cpC, const sqluDelimFormats* formats) {
    Delimiters d = defaultsOf(cpClass);
    *colDel = char(d.colDel);
    *charDel = char(d.charDel);
    *decPt = char(d.decPt);
    *period = char(d.period);
    if (const int32_t rc = radixOf(radix)) return rc;
    uint32_t singleB = 0, doubleB = 0, singleC = 0, doubleC = 0;
    if (const int rc = sqlnlssplitcp2(cpB, 0, &singleB, &doubleB)) return rc;
    if (const int rc = sqlnlssplitcp2(cpC, 0, &singleC, &doubleC)) return rc;

    const int32_t length = text && text->length > 0 ? text->length : 0;
    const char* data = length ? text->data : "";
    Scan scan;
    if (const int32_t rc = scanKeywords(data, length, &scan)) return rc;
    *decPlusBlank = scan.at[kDecPlusBlank] >= 0;
    *datesIso = scan.at[kDatesIso] >= 0;

    int32_t result = 0;
    uint8_t* targets[kValued] = {&d.colDel, &d.charDel, &d.decPt, nullptr};
    uint8_t link = uint8_t(*dlDel);
    targets[kDlDel] = &link;
    for (int k = 0; k < kValued; ++k) {
        const int32_t at = scan.at[k];
        if (at < 0) continue;
        if (at > 0 && data[at - 1] != kBlank) note(&result, SQLU_WARN_KEYWORD_NOT_SEPARATE);
        bool hex = false;
        uint8_t value = 0;
        if (const int32_t rc = valueAfter(data, length, at + int32_t(strlen(kNames[k])), &value, &hex)) return rc;
        *targets[k] = value;
        if (!hex && (value >= 0x80 || ebcdic(cpClass)) && singleB != singleC)
            note(&result, SQLU_WARN_DELIMITER_CODEPAGE);
        if (forbidden(value, cpClass)) return SQLU_SQLCODE_BAD_DELIMITER;
    }
    if (d.charDel == d.period) return SQLU_SQLCODE_CHARDEL_PERIOD;
    if (d.colDel == d.charDel || d.colDel == d.decPt || d.charDel == d.decPt) return SQLU_SQLCODE_BAD_DELIMITER;
    if (scan.at[kNoCharDel] >= 0) d.charDel = d.colDel;
    if (scan.at[kDlDel] >= 0) {
        if (link == d.charDel || link == d.colDel || link == d.decPt) return SQLU_SQLCODE_BAD_DELIMITER;
    } else if (length == 0 || (scan.at[kColDel] < 0 && scan.at[kCharDel] < 0 && scan.at[kDecPt] < 0)) {
        link = SQLU_DLDEL_DEFAULT;
    }
    if (inFormats(formats, inCodePage(d.colDel, cpA, cpB), inCodePage(d.charDel, cpA, cpB)))
        return SQLU_SQLCODE_BAD_DELIMITER;
    *colDel = char(d.colDel);
    *charDel = char(d.charDel);
    *decPt = char(d.decPt);
    *dlDel = char(link);
    return result;
}

void sqluFormatStringOf(const sqluModText* text, const sqluDateTimeFormat* format, const char** string,
                        int32_t* length) {
    *string = nullptr;
    *length = 0;
    if (!text || !format || format->elementCount == 0) return;
    const int32_t end = format->textEnd < text->length ? format->textEnd : text->length;
    // The format string lies between the modifier's first and last quote.
    int32_t open = format->textStart, close = end - 1;
    while (open < end && text->data[open] != '"') ++open;
    while (close > open && text->data[close] != '"') --close;
    if (open < 0 || close <= open) return;
    *string = text->data + open + 1;
    *length = close - open - 1;
}
