// The positional field conversion: one field of an ASC record, cut out by
// its start and end positions, into its target column's value: numbers in
// text, binary, packed or zoned form, character and graphic data with
// their trailing pad stripped on request, dates and times, and what becomes
// of the row when the field does not fit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "fieldvalues.h"
#include "kvtnumbers.h"
#include "rowid.h"
#include "sqldz.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluAscState.h"
#include "sqluFileTMod.h"
#include "sqluint.h"

namespace {

// Converts one field of the reader's current record, which must already be in the state together
// with its layout and codes. The entry routine gathers what the helpers need in an AscField, sends
// the field to a helper by column type and load modifiers, and then turns the recorded outcome
// into null flag, return code and message. Helpers mostly just record: fail and warn choose a
// message, reject asks for the row to be dropped, and result carries a code for the caller. Some
// messages, such as -3327 and -433, are written on the spot instead.
constexpr uint32_t kTraceConvert = (uint32_t(SQLU_COMPONENT) << 16) | 1939;
constexpr char kRoutine[] = "SQLUIACF";
constexpr int32_t kRejected = 3108, kEmptyNotNull = 3116, kInconsistent = -3327, kTooLong = -433;
constexpr int32_t kJunk = 3114, kCut = 3125, kOddGraphic = 3411, kCpFailed = 3415, kDataLink = 3133,
                  kBadFormat = 3191, kLobNotFound = 3511;
// kLongRoom caps inline large-object data and also serves as the largest LOB length when the table
// has no LOB columns; kNumberLimit sizes the buffer in textNumber.
constexpr size_t kLongRoom = 32700, kNumberLimit = 50;

// Carries one field through the helpers. data points into the record itself, which is not copied,
// and length may shrink as pad or blanks are dropped. nulled affects only this value, whereas
// reject costs the whole row even when the column is nullable.
struct AscField {
    sqluAscState* s;
    sqlz_value* v;
    const SQLD_COLUMN& column;
    uint32_t lobMaximum;
    int32_t index;
    const char* data;
    size_t length;
    delasc::ConvertFlags flags;
    const sqluFileTModOptions* mods;
    const sqluCodePageBlock* pages;
    int32_t result = 0;
    int32_t message = 0;
    std::string messageText;  // 3114's canonical number, 3191's field
    bool nulled = false, failed = false, reject = false;

    bool nullableOrGenerated() const { return flags.nullable || flags.generated; }
    // Message codes come in pairs: a bad SMALLINT is 3117 when the column can be null or
    // generated, and 3118 otherwise, in which case the entry routine rejects the row. A message
    // chosen earlier by warn is replaced.
    void fail(int32_t nullableCode) {
        failed = true;
        if (nullableOrGenerated()) nulled = true, message = nullableCode;
        else message = nullableCode + 1;
    }
    // The first message stays, so a later warning never hides an earlier failure.
    void warn(int32_t code) {
        if (message == 0) message = code;
    }
    int32_t start() const { return s->layout->start[index]; }
    char blank() const { return char(s->codes.blank); }
};

// -3327 with its two tokens, written at once.
int inconsistent(AscField& f, const char* what, const std::string& second = "") {
    const char* tokens[] = {kRoutine, what};
    uint16_t lengths[] = {uint16_t(std::strlen(kRoutine)), uint16_t(std::strlen(what))};
    // With a second text the routine name gives way to what, so the message has two tokens either
    // way.
    if (!second.empty()) tokens[0] = what, lengths[0] = uint16_t(std::strlen(what)), tokens[1] = second.c_str(),
                         lengths[1] = uint16_t(second.size());
    const int w = sqlulumw(f.s->common.loadCommon, kInconsistent, 2, lengths, tokens, kRoutine, f.s->common.sqlca, 1);
    // Because the negative code is kept in f.result, a caller may go on copying a shortened field
    // and the call still ends with that code.
    f.result = w < 0 ? w : kInconsistent;
    return f.result;
}

// The message chosen for the field: row id, start position (and the text).
int writeMessage(const AscField& f, int32_t code) {
    // Under NOROWWARNINGS the result is 0, as for a written message, so suppressing the text does
    // not change what happens to the row.
    if (!delasc::rowWarnings(f.s->common.loadCommon)) return 0;
    char row[delasc::kRowIdSize];
    delasc::rowId(f.s->common.loadCommon, f.s->common.formatter, uint64_t(f.s->common.rowNumber), row);
    const std::string start = std::to_string(f.start());
    const std::string text = f.messageText.substr(0, delasc::kTokenBytes);
    const char* tokens[] = {row, start.c_str(), text.c_str()};
    const uint16_t lengths[] = {uint16_t(std::strlen(row)), uint16_t(start.size()), uint16_t(text.size())};
    // Only 3114 and 3191 take the field's text as a third token; for other codes the count leaves
    // it out.
    const int32_t count = (code == kJunk || code == kBadFormat) ? 3 : 2;
    return sqlulumw(f.s->common.loadCommon, code, count, lengths, tokens, kRoutine, f.s->common.sqlca, 1);
}

bool integerColumn(uint16_t t) { return t == SQLV_TYPE_SMALLINT || t == SQLV_TYPE_INTEGER || t == SQLV_TYPE_BIGINT; }
bool numericColumn(uint16_t t) {
    return integerColumn(t) || t == SQLV_TYPE_DECIMAL || t == SQLV_TYPE_DOUBLE || t == SQLV_TYPE_REAL;
}

// A number in text: it ends at a blank; anything but pad after it is 3114 (the number still counts).
void textNumber(AscField& f) {
    const char blank = f.blank();
    size_t at = 0;
    while (at < f.length && f.data[at] == blank) ++at;
    size_t end = at;
    while (end < f.length && f.data[end] != blank) ++end;
    bool junk = false;
    // A field of 12, a blank and x stores 12 and warns with 3114, since x is neither blank nor the
    // pad character.
    for (size_t i = end; i < f.length; ++i)
        if (f.data[i] != blank && f.data[i] != f.mods->padChar) junk = true;
    const size_t n = end - at;
    // Must come before the copy, because the buffer is sized for a number of at most 50 bytes.
    if (n > kNumberLimit) return f.fail(delasc::invalidNumberCode(f.column.type));
    // The extra room is for what adaptClass adds: up to 255 zeros for a scale held in one byte, a
    // period or an exponent, and the NUL.
    char text[kNumberLimit + 8 + 256];
    std::memcpy(text, f.data + at, n);
    text[n] = '\0';
    const sqluTextCodes& k = f.s->codes;
    const sqluNumericChars chars{char(k.period), char(k.plus), char(k.minus), {char(k.upperE), char(k.lowerE)},
                                 char(k.period), k.zero, k.nine, f.s->translate};
    int32_t cls = sqluClassifyNumericText(text, &chars);
    // Saved before adaptClass rewrites the text, so the message shows the number as the classifier
    // left it.
    if (junk) f.messageText = text, f.warn(kJunk);
    if (cls > 0) cls = delasc::adaptClass(text, cls, f.column, f.mods->impliedDecimal != 0);
    if (cls > 0 && delasc::storeNumber(text, cls, f.column, f.mods->fastParse != 0, f.v, true)) return;
    if (f.message == kJunk) f.message = 0;
    f.fail(delasc::invalidNumberCode(f.column.type));
}

uint64_t bigEndian(const char* d, size_t n) {
    uint64_t v = 0;
    // The first byte is the highest, so 01 02 gives 258; the cast to uint8_t keeps a byte above
    // 0x7F from being sign-extended over the others.
    for (size_t i = 0; i < n; ++i) v = (v << 8) | uint8_t(d[i]);
    return v;
}

// BINARYNUMERICS: integers of 2, 4 or 8 bytes, IEEE numbers as long as the column.
void binaryNumber(AscField& f) {
    const uint16_t t = f.column.type;
    const size_t n = f.length;
    if (integerColumn(t)) {
        // The field need not be as wide as the column; whether the value fits is decided below.
        if (n != 2 && n != 4 && n != 8) return f.fail(delasc::invalidNumberCode(t));
        const uint64_t raw = bigEndian(f.data, n);
        // Narrowing to the field's own width restores the sign: FF FE is 65534 in raw and -2 as
        // int16_t.
        const int64_t v = n == 2 ? int16_t(raw) : n == 4 ? int32_t(raw) : int64_t(raw);
        // A 4-byte field holding 70000 fits an INTEGER but fails for a SMALLINT.
        const bool fits = t == SQLV_TYPE_BIGINT || (t == SQLV_TYPE_INTEGER ? v >= INT32_MIN && v <= INT32_MAX
                                                                          : v >= INT16_MIN && v <= INT16_MAX);
        if (!fits) return f.fail(delasc::invalidNumberCode(t));
        if (t == SQLV_TYPE_SMALLINT) {
            const int16_t x = int16_t(v);
            std::memcpy(f.v->data, &x, 2);
        } else if (t == SQLV_TYPE_INTEGER) {
            const int32_t x = int32_t(v);
            std::memcpy(f.v->data, &x, 4);
        } else {
            std::memcpy(f.v->data, &v, 8);
        }
        return;
    }
    const size_t width = delasc::realColumn(f.column) ? 4 : 8;
    if (n != width) return f.fail(delasc::invalidNumberCode(t));
    const uint64_t raw = bigEndian(f.data, n);
    if (width == 4) {
        const uint32_t bits = uint32_t(raw);
        float x;
        std::memcpy(&x, &bits, 4);
        if (x == 0.0f) x = 0.0f;  // a negative zero is stored as a positive one
        std::memcpy(f.v->data, &x, 4);
    } else {
        double x;
        std::memcpy(&x, &raw, 8);
        if (x == 0.0) x = 0.0;
        std::memcpy(f.v->data, &x, 8);
    }
}

// The precision is the low byte of the length and the scale the high one, so 0x0205 gives 5.
int precisionOf(const SQLD_COLUMN& c) { return uint16_t(c.length) & 0xFF; }

// PACKEDDECIMAL: (p + 2) / 2 bytes, digits and a sign half byte.
void packedNumber(AscField& f) {
    const int p = precisionOf(f.column);
    const size_t bytes = size_t(p + 2) / 2;
    if (f.length != bytes) return f.fail(3123);
    uint8_t packed[SQLR_MAX_DECIMAL_BYTES] = {};
    std::memcpy(packed, f.data, bytes);
    bool zero = true;
    // The last half byte is the sign and is left out: 3 bytes hold 5 digits, so i runs from 0 to
    // 4.
    for (size_t i = 0; i < 2 * bytes - 1; ++i) {
        const uint8_t d = i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 0x0F;
        // A digit half byte above 9 is no decimal value.
        if (d > 9) return f.fail(3123);
        if (d) zero = false;
    }
    uint8_t& last = packed[bytes - 1];
    // The accepted signs are reduced to C for plus and D for minus, and a zero always gets C: 00
    // 0D is stored as 00 0C.
    const uint8_t sign = last & 0x0F;
    uint8_t fixed = 0;
    if (sign == 0xA || sign == 0xC || sign == 0xE || sign == 0xF) fixed = 0xC;
    else if (sign == 0xB || sign == 0xD) fixed = zero ? 0xC : 0xD;
    else return f.fail(3123);
    last = uint8_t((last & 0xF0) | fixed);
    std::memcpy(f.v->data, packed, bytes);
    // The packed bytes carry no scale, so the value takes the column's precision and scale.
    f.v->length = f.column.length;
}

// ZONEDDECIMAL: p bytes, zones 0x3 or 0xF, the sign in the last byte's high half.
void zonedNumber(AscField& f) {
    const int p = precisionOf(f.column);
    if (f.length != size_t(p) || p < 1) return f.fail(3123);
    std::string digits;
    bool zero = true;
    for (int i = 0; i < p; ++i) {
        const uint8_t b = uint8_t(f.data[i]), high = b >> 4, low = b & 0x0F;
        if (low > 9) return f.fail(3123);
        // The last byte is exempt because its high half is the sign, checked after the loop.
        if (i + 1 < p && high != 0x3 && high != 0xF) return f.fail(3123);
        digits += char('0' + low);
        if (low) zero = false;
    }
    const uint8_t zone = uint8_t(f.data[p - 1]) >> 4;
    bool negative = false;
    if (zone == 0xB || zone == 0xD) negative = !zero;
    else if (zone != 0xA && zone != 0xC && zone != 0xE && zone != 0xF) return f.fail(3123);
    const size_t bytes = size_t(p + 2) / 2;
    // Packed form needs an odd number of digits. For p = 4 it has 3 bytes and 5 digits, so 1234
    // becomes 01234 and, with a plus sign, 01 23 4C.
    if (digits.size() < 2 * bytes - 1) digits.insert(0, 2 * bytes - 1 - digits.size(), '0');
    digits += char(negative ? 0xD : 0xC);
    uint8_t* out = static_cast<uint8_t*>(f.v->data);
    for (size_t i = 0; i < bytes; ++i) {
        // The sign was appended as the bare value 0xC or 0xD, which lies outside the character
        // codes of the digits and so passes through unchanged.
        const auto nibble = [](char c) { return uint8_t(c >= '0' && c <= '9' ? c - '0' : c); };
        out[i] = uint8_t((nibble(digits[2 * i]) << 4) | nibble(digits[2 * i + 1]));
    }
    f.v->length = f.column.length;
}

// True means that the bytes in the area count, even if they were cut with 3125; on false the field
// has failed and the callers return a length of 0.
bool settle(AscField& f, const delasc::CopyResult& r, uint32_t from, uint32_t to, size_t room) {
    if (r.outcome == 0) return true;
    if (r.outcome == SQLO_CP_TRUNCATED) return f.warn(kCut), true;
    const int rc = sqluCpcvError(from, to, room, f.data, f.length, f.s->common.loadCommon, kRoutine, r.outcome,
                                 f.s->common.sqlca);
    // Codes -332 and -334 cost only this field, or its row if the column cannot be null or
    // generated; any other negative code becomes the return code of the call.
    if (rc < 0 && rc != -332 && rc != -334) f.result = rc;
    f.fail(kCpFailed);
    return false;
}

size_t copyCharacter(AscField& f, char* area, size_t room, bool pad) {
    const uint32_t db = f.pages ? f.pages->databaseCodePage : 0;
    const delasc::CopyResult r = delasc::copyConverted(f.data, f.length, f.v->codepage, db, area, room);
    if (!settle(f, r, f.v->codepage, db, room)) return 0;
    // A fixed-length area has no length of its own to show where the text ends, so the rest must
    // be overwritten with blanks.
    if (pad && r.length < room) std::memset(area + r.length, ' ', room - r.length);
    return r.length;
}

size_t copyGraphic(AscField& f, char* area, size_t room, const char* kind) {
    const uint32_t target = f.pages ? f.pages->databaseDoubleByte : 0;
    const uint32_t inputGraphic = f.pages ? f.pages->inputGraphic : 0;
    const uint32_t source = f.mods->useGraphicCodePage ? inputGraphic : f.pages ? f.pages->inputCodePage : 0;
    // Bytes are copied unconverted when the value has no code page or both graphic pages agree on
    // one other than 1200 and 13488. Here the input must have an even length; after a conversion
    // the output must.
    if (f.v->codepage == 0 || (inputGraphic == target && target != 1200 && target != 13488)) {
        if (f.length % 2) return f.fail(kOddGraphic), 0;
        size_t n = f.length;
        // The cut keeps whole 2-byte characters, so a room of 7 takes 6 bytes. It is a warning
        // when length checks are off and -3327 otherwise.
        if (n > room) {
            // The column's area is never overrun: cut to the room.
            n = room - room % 2;
            if (f.mods->noCheckLengths) f.warn(kCut);
            else inconsistent(f, kind);
        }
        std::memcpy(area, f.data, n);
        return n;
    }
    const delasc::CopyResult r = delasc::copyConverted(f.data, f.length, source, target, area, room);
    if (!settle(f, r, source, target, room)) return 0;
    if (r.length % 2) return f.fail(kOddGraphic), 0;
    return r.length;
}

// CHAR and VARCHAR longer than the column: trailing blanks dropped, else -433 and the row rejected.
bool fitCharacter(AscField& f) {
    const size_t room = size_t(std::max<int16_t>(f.column.length, 0));
    // This compares input bytes, so text that grows in the conversion can still be cut there with
    // 3125.
    if (f.length <= room) return true;
    size_t n = f.length;
    while (n > 0 && f.data[n - 1] == f.blank()) --n;
    // For a length of 5, abc followed by five blanks shrinks to 3 bytes, and a CHAR is then padded
    // back to 5.
    if (n <= room) {
        f.length = n;
        return true;
    }
    // The token stops at 70 bytes. As the message is written here, f.message stays 0 and the entry
    // routine adds none of its own.
    const uint16_t length = uint16_t(std::min<size_t>(n, 70));
    const char* token = f.data;
    const int w = sqlulumw(f.s->common.loadCommon, kTooLong, 1, &length, &token, kRoutine, f.s->common.sqlca, 1);
    if (w < 0) f.result = w;
    f.reject = true;
    return false;
}

void dateTime(AscField& f, int32_t kind) {
    char* area = static_cast<char*>(f.v->data);
    const sqluDateTimeFormat* format = kind == 1 ? &f.mods->dateFormat : kind == 2 ? &f.mods->timeFormat
                                                                                   : &f.mods->timestampFormat;
    // A format given for this kind replaces the plain copy, and any nonzero result rejects the
    // row, even for a nullable column.
    if (format->elementCount > 0) {
        const uint32_t input = f.pages ? f.pages->inputCodePage : 0;
        const int32_t rc = sqluConvertDateTime(area, f.data, f.data + f.length, format, f.blank(),
                                               f.pages ? f.pages->databaseCodePage : 0, input, kind);
        if (rc != 0) f.reject = true, f.message = rc, f.messageText.assign(f.data, f.length);
        return;
    }
    // Without a format the text is taken as it stands, at most 10, 8 or 26 bytes for date, time
    // and timestamp; a longer field records -3327 before it is shortened.
    const size_t room = kind == 1 ? 10 : kind == 2 ? 8 : 26;
    if (f.length > room) {
        inconsistent(f, kind == 1 ? "DATE " : kind == 2 ? "TIME " : "STAMP ");
        f.length = room;
    }
    (void)copyCharacter(f, area, room, true);
}

void lob(AscField& f) {
    void* header = f.v->data;
    // Without an inline area the field is a file name, not data, and the value's length becomes
    // that name's length.
    if (!delasc::lobIsInline(header)) {
        const delasc::LobFileResult r =
            delasc::locateLobFile(f.s->common.loadCommon, const_cast<char*>(f.data), f.length, header, f.column.type,
                                  f.lobMaximum, f.index, f.index, &f.s->lobFirstPath, f.s->common.sqlca, kRoutine);
        switch (r.outcome) {
            case delasc::LobFile::Located: f.v->length = r.nameLength; return;
            case delasc::LobFile::NullLocation:
                if (f.nullableOrGenerated()) f.nulled = true;
                else f.message = kEmptyNotNull, f.reject = true;
                return;
            case delasc::LobFile::NotFound: return f.fail(kLobNotFound);
            case delasc::LobFile::Failed: f.result = r.code; return;
        }
    }
    size_t room = 0;
    char* area = delasc::lobInlineData(header, &room);
    const uint16_t t = f.column.type;
    const int32_t expansion = f.pages && f.pages->expansionFactor1 > 0 ? f.pages->expansionFactor1 : 1;
    size_t maximum = std::min<size_t>(f.lobMaximum, kLongRoom);
    // A LONG VARCHAR is bounded by its field's expected growth: 100 bytes with a factor of 3 may
    // take 300, and the cap is 32700.
    if (t == SQLV_TYPE_LONG_VARCHAR) maximum = std::min<size_t>(f.length * size_t(expansion), kLongRoom);
    if (t == SQLV_TYPE_LONG_VARGRAPHIC) maximum = std::min<size_t>(size_t(std::max<int16_t>(f.column.length, 0)), kLongRoom);
    // Neither the header's area nor the column's limit may be exceeded, so the smaller one counts.
    room = std::min(room, maximum);
    const bool graphic = t == SQLV_TYPE_LONG_VARGRAPHIC || t == SQLV_TYPE_DBCLOB;
    const size_t n = graphic ? copyGraphic(f, area, room, "VGRAPH ") : copyCharacter(f, area, room, false);
    // After a failed copy the header keeps its lengths, since n is then 0 and describes no value.
    if (!f.failed) delasc::setLobLength(header, n);
}

// CHAR is absent, so its trailing blanks are dropped only by fitCharacter, and only when the field
// is too long.
bool strippable(uint16_t t) {
    return t == SQLV_TYPE_VARCHAR || t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_BLOB || t == SQLV_TYPE_CLOB ||
           t == SQLV_TYPE_DBCLOB || t == SQLV_TYPE_GRAPHIC || t == SQLV_TYPE_VARGRAPHIC ||
           t == SQLV_TYPE_LONG_VARGRAPHIC;
}

// A field of graphic characters in the graphic code page (a LOB file's name is not).
bool graphicData(const AscField& f) {
    const uint16_t t = f.column.type;
    if (!f.mods->useGraphicCodePage || !f.pages || f.pages->inputGraphic == 0) return false;
    if (t == SQLV_TYPE_GRAPHIC || t == SQLV_TYPE_VARGRAPHIC) return true;
    // These types hold graphic characters only when the value is inline; otherwise the field is a
    // file name in the ordinary code page.
    return (t == SQLV_TYPE_LONG_VARGRAPHIC || t == SQLV_TYPE_DBCLOB) && delasc::lobIsInline(f.v->data);
}

// Under USEGRAPHICCODEPAGE a graphic field holds 2-byte characters of the
// graphic code page, so its pad is dropped a whole character at a time
// (that code page's blank, or two NULs): a byte of a character is no pad.
void stripGraphic(AscField& f) {
    unsigned char pad[2] = {0, 0};
    if (f.mods->padChar != '\0') sqluGetDbcsBlank(pad, f.pages->inputGraphic, 0);
    if (f.length % 2) return;  // an odd field is 3411 as it stands
    // With NUL as pad, 41 00 00 00 loses one pair and leaves the character 41 00; going by single
    // bytes would also take the second byte of that character and leave an odd length.
    while (f.length >= 2 && uint8_t(f.data[f.length - 2]) == pad[0] && uint8_t(f.data[f.length - 1]) == pad[1])
        f.length -= 2;
}

void byType(AscField& f) {
    const uint16_t t = f.column.type;
    // Pad is stripped before any helper compares lengths, so it does not count against the
    // column's width.
    if (f.mods->stripTrailing && graphicData(f)) {
        stripGraphic(f);
    } else if (f.mods->stripTrailing && strippable(t)) {
        const sqluCodePageBlock* p = f.pages;
        f.length = size_t(std::max(0, sqluTrailingPadLength(f.data, int32_t(f.length), p ? p->inputCodePage : 0,
                                                             f.mods->padChar == '\0', p ? p->charLengthKind : 0,
                                                             p ? p->inputClass : 0)));
    }
    char* area = static_cast<char*>(f.v->data);
    // A negative length would turn into a huge size_t, so it counts as no room.
    const size_t columnRoom = size_t(std::max<int16_t>(f.column.length, 0));
    switch (t) {
        case SQLV_TYPE_CHAR:
            if (fitCharacter(f)) (void)copyCharacter(f, area, columnRoom, true);
            return;
        case SQLV_TYPE_VARCHAR:
            if (fitCharacter(f)) f.v->length = int16_t(copyCharacter(f, area, columnRoom, false));
            return;
        case SQLV_TYPE_GRAPHIC: {
            const size_t n = copyGraphic(f, area, columnRoom, "FGRAPH ");
            // The padding works in 2-byte characters: 6 bytes in a room of 10 are passed as 3 and
            // 5.
            if (!f.failed && n < columnRoom)
                (void)sqlnlsGraphicBlankPad(area, n / 2, columnRoom / 2, f.pages ? f.pages->databaseDoubleByte : 0);
            return;
        }
        case SQLV_TYPE_VARGRAPHIC:
            f.v->length = int16_t(copyGraphic(f, area, columnRoom, "VGRAPH "));
            return;
        case SQLV_TYPE_DATE: return dateTime(f, 1);
        case SQLV_TYPE_TIME: return dateTime(f, 2);
        case SQLV_TYPE_TIMESTAMP: return dateTime(f, 3);
        case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: case SQLV_TYPE_LONG_VARGRAPHIC:
        case SQLV_TYPE_DBCLOB:
            return lob(f);
        case SQLV_TYPE_DATALINK: {
            int16_t valueLength = int16_t(f.length);
            if (sqldziurl_load_bindin(f.data, &valueLength, f.v->data, f.s->charDelimiter, f.s->dlDelimiter, 0,
                                      f.s->dlDefaults, '4') != 0)
                return f.fail(kDataLink);
            f.v->length = valueLength;
            return;
        }
        default:
            inconsistent(f, "SQLUIACF DATYPE", std::to_string(f.index + 1));
            f.nulled = true;
            // Set here because the entry routine writes the null flag only for nullable or
            // generated columns.
            f.v->flags = uint16_t(f.v->flags | SQLZ_VALUE_NULL);
            return;
    }
}

}  // namespace

extern "C" int sqluiacf(int32_t position, int32_t column, const SQLD_TCB* table, sqlz_value* value,
                        sqluAscState* s) {
    (void)position;
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTraceConvert);
    sqlucacb* cb = s->common.loadCommon;
    // An empty set of modifiers stands in when the load has none, so the helpers can read f.mods
    // without a null test.
    static const sqluFileTModOptions kNoModifiers{};
    const int32_t start = s->layout->start[column];
    // Positions count from 1 and include both ends: start 5 and end 9 in a record of 7 bytes give
    // end 7, so the field is the 3 bytes from record + 4.
    const int32_t end = std::min(s->layout->end[column], s->recordLength);
    AscField f{s,
               value,
               table->columns[column],
               table->lobColumns ? table->lobColumns[column].maxLength : uint32_t(kLongRoom),
               column,
               reinterpret_cast<const char*>(s->record) + (start > 0 ? start - 1 : 0),
               size_t(std::max(end - start + 1, 0)),
               delasc::flagsOf(cb, column),
               cb && cb->fileTypeMods ? cb->fileTypeMods : &kNoModifiers,
               cb ? cb->codePages : nullptr,
               0,
               0,
               {}};
    int rc = 0;
    const uint16_t t = f.column.type;
    const bool binary = (numericColumn(t) && t != SQLV_TYPE_DECIMAL && f.mods->binaryNumerics) ||
                        (t == SQLV_TYPE_DECIMAL && (f.mods->packedDecimal || f.mods->zonedDecimal));
    // Only these fields are tested for blanks: four 0x20 bytes in a binary INTEGER are a number,
    // and a blank CHAR is data.
    const bool textual = !binary && (numericColumn(t) || t == SQLV_TYPE_DATE || t == SQLV_TYPE_TIME ||
                                     t == SQLV_TYPE_TIMESTAMP);
    if (f.length == 0 || start <= 0) {
        rc = inconsistent(f, "FLDSIZ ");
    } else if (textual && std::all_of(f.data, f.data + f.length, [&](char c) { return c == f.blank(); })) {
        // A blank number or date: null, or 3116 and the row rejected.
        if (f.nullableOrGenerated()) {
            value->flags = uint16_t(value->flags | SQLZ_VALUE_NULL);
        } else {
            // The row is rejected with 3108 even when the message itself is suppressed; only a
            // failed write returns another code.
            const int w = writeMessage(f, kEmptyNotNull);
            rc = w < 0 ? w : kRejected;
        }
    } else {
        // PACKEDDECIMAL wins when both decimal modifiers are set.
        if (binary && t == SQLV_TYPE_DECIMAL) f.mods->packedDecimal ? packedNumber(f) : zonedNumber(f);
        else if (binary) binaryNumber(f);
        else if (numericColumn(t)) textNumber(f);
        else byType(f);
        // The flag is cleared as well as set, so a null left from an earlier use of the value does
        // not hide new data.
        if (f.nullableOrGenerated())
            value->flags = uint16_t(f.nulled ? value->flags | SQLZ_VALUE_NULL : value->flags & ~SQLZ_VALUE_NULL);
        rc = f.result;
        // A negative code already recorded is not replaced by 3108.
        if (((f.failed && !f.nullableOrGenerated()) || f.reject) && rc >= 0) rc = kRejected;
        if (f.message != 0) {
            // A warning becomes the return code only if nothing stronger is there: a rejected row
            // still returns 3108 while its message carries the detail.
            if (rc == 0 && f.message > 0) rc = f.message;
            const int w = writeMessage(f, f.message);
            if (w < 0) rc = w;
        }
    }
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceConvert, rc);
    return rc;
}
