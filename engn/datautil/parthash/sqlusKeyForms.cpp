// The canonical forms of partitioning key fields: every key type's reading
// of its field text (or binary form) and the key bytes it gives, which are
// those the engine's hash computes from the same value (sqlk.h).
#include "sqlusKeyForms.h"

#include <cmath>
#include <cstring>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlr.h"
#include "sqlusPartCache.h"
#include "sqlusRecordReader.h"
#include "sqlv.h"

namespace {

constexpr int32_t kOk = 0;
// These codes are matched against the entry's sqlType; each picks a field reader in sqlusKeyBytes
// and a fixed null key in sqlusNullKeyBytes.
constexpr int32_t kSmallint = 0, kInteger = 1, kDecimal = 2, kFloat = 3, kReal = 4, kBigint = 5;
constexpr int32_t kDate = 261, kTime = 262, kTimestamp = 263;

// By the names in sqlusTypeName these are CHAR, VARCHAR, LONG, BLOB and CLOB, so large objects
// take the same path and the same blank trimming as plain strings. DATALINK (270) is in neither
// set and yields no key.
bool isCharacter(int32_t t) { return t == 256 || t == 257 || t == 260 || t == 264 || t == 265; }
bool isGraphic(int32_t t) { return t >= 512 && t <= 515; }

// Writes the low n bytes of v, most significant first, whatever the host's byte order, so that the
// same value gives the same key bytes on every platform.
void bigEndian(uint64_t v, int n, uint8_t* out) {
    for (int i = 0; i < n; ++i) out[i] = uint8_t(v >> (8 * (n - 1 - i)));
}

// The bytes 01 02 give 0x0102, or 0x0201 when swapped. The result is a plain number, so callers
// need no knowledge of the host's byte order.
uint64_t readOrdered(const uint8_t* p, int n, bool swapped) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[swapped ? n - 1 - i : i];
    return v;
}

// n bytes from `from` to `to` (which may overlap): a key of up to 16 bytes
// in two loads and two stores instead of a call.
void moveBytes(uint8_t* to, const uint8_t* from, uint32_t n) {
    // The two 8-byte windows overlap for lengths below 16: with n = 10 they cover bytes 0-7 and
    // 2-9. Both loads must come before the first store, otherwise overlapping areas would corrupt
    // the tail.
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        // The same scheme with 4-byte windows: n = 5 covers bytes 0-3 and 1-4.
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n) {
        std::memmove(to, from, n);
    }
}

// The field: its bytes as the reader (or the code-page step) left them.
struct Field {
    // A borrowed view that owns nothing: moving or shortening it leaves the cache entry as it was.
    const uint8_t* data;
    uint32_t length;
};

Field fieldOf(const sqlusPartCacheEntry* e) {
    // A negative length counts as empty, so the unsigned length cannot turn into a huge one.
    return {e->fieldAddress, e->fieldLength > 0 ? uint32_t(e->fieldLength) : 0};
}

// Drops only 0x20, no tabs or NULs. An all-blank field ends with length 0, which the callers
// refuse as invalid before they look at its first character.
Field trimmed(Field f) {
    while (f.length && f.data[0] == 0x20) ++f.data, --f.length;
    while (f.length && f.data[f.length - 1] == 0x20) --f.length;
    return f;
}

// The code-page step of a text field (working flag 0x02): the field is
// redirected to its converted copy in the work area.
__attribute__((noinline)) int32_t convertField(const sqlusKeyContext* c, sqlusPartCacheEntry* e, bool graphic) {
    const uint32_t from = graphic ? c->inputGraphicCodePage : c->inputCodePage;
    const uint32_t to = graphic ? c->databaseGraphicCodePage : c->databaseCodePage;
    // Goes in as the capacity of the work area and comes back as the number of bytes written,
    // which becomes the field's new length.
    uint32_t room = c->workRoom;
    const int32_t rc = sqlusConvertCodePage(c->work, e->fieldAddress, uint32_t(e->fieldLength), &room, from, to);
    // Substituted characters are accepted. Any other non-zero result fails the field, including
    // the truncation sqlusConvertCodePage reports, because a key made from a cut text would hash
    // to the wrong place.
    if (rc != 0 && rc != int32_t(SQLO_CP_SUBSTITUTED)) return SQLUS_KEY_CODEPAGE_FAILED;
    e->fieldAddress = c->work;
    e->fieldLength = int32_t(room);
    return kOk;
}

// Without the flag the field is taken as it stands (no call).
inline int32_t codePageStep(const sqlusKeyContext* c, sqlusPartCacheEntry* e, bool graphic) {
    // The flag stays set after the conversion, so this step is to run once for each field value;
    // each key type's function calls it at one point only.
    return (e->workingFlags & SQLUS_PCF_CONVERT) && e->fieldAddress ? convertField(c, e, graphic) : kOk;
}

// Eight digit characters as one word (the first in its low byte): whether
// they all are digits, and their value.
bool eightDigits(uint64_t w) {
    // The high nibble of every byte must be 3 both before and after adding 6, which holds only for
    // 0x30-0x39: ':' (0x3A) becomes 0x40 and fails. A byte large enough to carry into its
    // neighbour already fails the first half of the test.
    return (((w & 0xF0F0F0F0F0F0F0F0u) | (((w + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ==
            0x3333333333333333u);
}
// Needs eight bytes that passed eightDigits. "12345678" becomes the pairs 12, 34, 56 and 78; the
// upper halves of the two products are 12 * 1000000 + 56 * 100 = 12005600 and 34 * 10000 + 78 =
// 340078, and their sum is 12345678.
uint64_t eightDigitValue(uint64_t w) {
    w -= 0x3030303030303030u;
    w = w * 10 + (w >> 8);  // each pair of digits in the low byte of its 16 bits
    // Pairs 1 and 3 times 100 and 1000000, pairs 2 and 4 times 1 and 10000.
    return (((w & 0x000000FF000000FFu) * 0x000F424000000064u) +
            (((w >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
           32;
}

// An integer text: digits with an optional sign through the integer
// readers, anything else as a double truncated toward zero within the
// type's range.
int32_t readInteger(Field f, bool wide, int64_t* value) {
    f = trimmed(f);
    if (!f.length) return SQLUS_KEY_INVALID;
    const char* t = reinterpret_cast<const char*>(f.data);
    uint32_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    // False for a lone sign, which then goes to the double reader instead of being taken as 0.
    bool digits = i < f.length;
    // Read while checked, eight digits at once and then two a step: too
    // few digits to leave the type's range are read here, as the integer
    // readers would (the sum is unsigned, so that a longer run of digits
    // wraps harmlessly).
    uint64_t v = 0;
    uint32_t j = i;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The word trick needs the first character in the low byte, hence the byte-order condition;
    // other hosts read everything in the loop below with the same result.
    if (f.length - j >= 8) {  // the first eight at once
        uint64_t w;
        std::memcpy(&w, t + j, 8);
        if (eightDigits(w)) v = eightDigitValue(w), j += 8;
    }
#endif
    for (; j + 2 <= f.length; j += 2) {
        // Unsigned subtraction turns characters below '0' into huge numbers, so the single
        // comparison with 9 catches both sides of the digit range.
        const uint32_t high = uint32_t(uint8_t(t[j])) - '0', low = uint32_t(uint8_t(t[j + 1])) - '0';
        if (high > 9 || low > 9) break;
        v = v * 100 + high * 10 + low;
    }
    // Reads the last digit of an odd count. For "-1234567" the loop takes 12, 34 and 56, this step
    // adds the 7, and j reaches the end of the text. After a break on a non-digit j stays short of
    // the end, which clears `digits` below.
    if (j + 1 == f.length) {
        const uint32_t d = uint32_t(uint8_t(t[j])) - '0';
        if (d <= 9) v = v * 10 + d, ++j;
    }
    digits = digits && j == f.length;
    // Nine digits always fit 32 bits and eighteen always fit 64, so v is exact here. Leading zeros
    // count too: "0000000012" has ten digits and takes the integer reader for a non-BIGINT column.
    if (digits && f.length - i <= (wide ? 18u : 9u)) {
        *value = t[0] == '-' ? -int64_t(v) : int64_t(v);
        return kOk;
    }
    // Long digit runs go to the integer readers and not through a double, which would lose the low
    // digits of a large BIGINT.
    if (digits) {
        if (wide) return sqlrxa2ll(t, f.length, value) == 0 ? kOk : SQLUS_KEY_INVALID;
        int32_t v = 0;
        if (sqlrxa2l(t, f.length, &v) != 0) return SQLUS_KEY_INVALID;
        *value = v;
        return kOk;
    }
    double d = 0;
    if (sqlrxa2f(t, f.length, &d, 8) != 0 || !std::isfinite(d)) return SQLUS_KEY_INVALID;
    // "12.7" gives 12 and "-12.7" gives -12. Truncating before the range test lets 2147483647.9
    // pass as 2147483647.
    d = std::trunc(d);
    // Both limits are powers of two and exact as doubles. The lower bound is included and the
    // upper is not, so -2147483648 passes and 2147483648 is refused; this also keeps the cast
    // below defined.
    const double limit = wide ? 9223372036854775808.0 : 2147483648.0;
    if (d < -limit || d >= limit) return SQLUS_KEY_INVALID;
    *value = int64_t(d);
    return kOk;
}

// The width follows the value, not the column type: 5 gives 00 00 00 05 for SMALLINT, INTEGER and
// BIGINT alike, so equal values hash alike across the integer types. Only values outside 32 bits,
// such as 2147483648, take 8 bytes.
uint32_t integerKey(int64_t v, uint8_t* out) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
        bigEndian(uint64_t(uint32_t(int32_t(v))), 4, out);
        return 4;
    }
    bigEndian(uint64_t(v), 8, out);
    return 8;
}

int32_t integerField(const sqlusKeyContext* c, sqlusPartCacheEntry* e, uint8_t* out, uint32_t* n) {
    const bool wide = e->sqlType == kBigint;
    int64_t v = 0;
    if (c->modifiers & SQLUS_KEYMOD_BINARY_NUMERICS) {
        const int bytes = wide ? 8 : e->sqlType == kSmallint ? 2 : 4;
        const Field f = fieldOf(e);
        // A binary field may be longer than the type, and the extra bytes are ignored; a shorter
        // one is refused before anything is read.
        if (f.length < uint32_t(bytes)) return SQLUS_KEY_INVALID;
        const uint64_t raw = readOrdered(f.data, bytes, c->modifiers & SQLUS_KEYMOD_SWAPPED);
        // The narrowing casts restore the sign: a two-byte 0xFFFE becomes -2, not 65534.
        v = bytes == 2 ? int64_t(int16_t(raw)) : bytes == 4 ? int64_t(int32_t(raw)) : int64_t(raw);
    } else {
        if (int32_t rc = codePageStep(c, e, false)) return rc;
        if (int32_t rc = readInteger(fieldOf(e), wide, &v)) return rc;
        // readInteger checks only the 32-bit range for this type, so "32768" gets this far and is
        // refused here.
        if (e->sqlType == kSmallint && (v < -32768 || v > 32767)) return SQLUS_KEY_INVALID;
    }
    *n = integerKey(v, out);
    return kOk;
}

// The float, decimal and date-time readers stay out of line: inlined into
// sqlusKeyBytes they would make every integer and string key pay for
// their registers.
__attribute__((noinline)) int32_t floatField(const sqlusKeyContext* c, sqlusPartCacheEntry* e, uint8_t* out,
                                             uint32_t* n) {
    // A REAL is read in single precision and then widened, so its key holds the rounded single
    // value; the key is 8 bytes for both types.
    const bool single = e->sqlType == kReal;
    if (c->reader) (void)c->reader->prepareNumeric(e);
    double d = 0;
    if (c->modifiers & SQLUS_KEYMOD_BINARY_NUMERICS) {
        const Field f = fieldOf(e);
        const int bytes = single ? 4 : 8;
        if (f.length < uint32_t(bytes)) return SQLUS_KEY_INVALID;
        const uint64_t raw = readOrdered(f.data, bytes, c->modifiers & SQLUS_KEYMOD_SWAPPED);
        if (single) {
            const uint32_t bits = uint32_t(raw);
            float x;
            std::memcpy(&x, &bits, 4);
            d = x;
        } else {
            std::memcpy(&d, &raw, 8);
        }
    } else {
        if (int32_t rc = codePageStep(c, e, false)) return rc;
        const Field f = trimmed(fieldOf(e));
        if (!f.length) return SQLUS_KEY_INVALID;
        const char* t = reinterpret_cast<const char*>(f.data);
        if (single) {
            float x = 0;
            if (sqlrxa2f(t, f.length, &x, 4) != 0) return SQLUS_KEY_INVALID;
            d = x;
        } else if (sqlrxa2f(t, f.length, &d, 8) != 0) {
            return SQLUS_KEY_INVALID;
        }
    }
    if (std::isnan(d)) return SQLUS_KEY_INVALID;  // no key, as the engine's hash refuses it
    // The two zeros compare equal but differ in the sign bit, which would otherwise reach the key
    // bytes.
    if (d == 0.0) d = 0.0;                        // -0.0 and +0.0 are one key
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bigEndian(bits, 8, out);
    *n = 8;
    return kOk;
}

// A packed field of the column's shape with its sign rules.
int32_t packedField(Field f, int32_t precision, uint8_t* packed) {
    // One nibble per digit plus one for the sign, rounded up to whole bytes: precision 5 and
    // precision 4 both take 3 bytes.
    const uint32_t bytes = uint32_t(precision + 2) / 2;
    if (f.length < bytes) return SQLUS_KEY_INVALID;
    std::memcpy(packed, f.data, bytes);
    bool zero = true;
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint8_t hi = packed[i] >> 4, lo = packed[i] & 0x0F;
        // The low nibble of the last byte is the sign, so it is exempt from the digit test and
        // checked separately below.
        if (hi > 9 || (i + 1 < bytes && lo > 9)) return SQLUS_KEY_INVALID;
        if (hi || (i + 1 < bytes && lo)) zero = false;
    }
    const uint8_t sign = packed[bytes - 1] & 0x0F;
    if (sign <= 9) return SQLUS_KEY_INVALID;
    // Every accepted sign is reduced to D or C so that one value has one key: 12 3F becomes 12 3C,
    // 12 3D stays, and a negative zero 00 0D becomes 00 0C.
    const bool negative = (sign == 0xB || sign == 0xD) && !zero;
    packed[bytes - 1] = uint8_t((packed[bytes - 1] & 0xF0) | (negative ? 0x0D : 0x0C));
    return kOk;
}

// A decimal text into a packed value of the column's precision and scale.
int32_t decimalText(const sqlusKeyContext* c, Field f, int32_t precision, int32_t scale, uint8_t* packed) {
    f = trimmed(f);
    if (!f.length || f.length > SQLU_DECIMAL_MAX_TEXT) return SQLUS_KEY_INVALID;
    char text[SQLU_DECIMAL_MAX_TEXT + 1];
    std::memcpy(text, f.data, f.length);
    // The classifier gets no length, so the text must end with a NUL.
    text[f.length] = 0;
    if (c->numericChars) {
        const int32_t kind = sqluClassifyNumericText(text, c->numericChars);
        if (kind < 0) return SQLUS_KEY_INVALID;
        double d = 0;
        // The double serves only as a check that a text of this kind can be read; the value itself
        // comes from sqlrxa2d below.
        if (kind == 480 && sqlrxa2f(text, f.length, &d, 8) != 0) return SQLUS_KEY_INVALID;
    }
    uint8_t source[SQLR_MAX_DECIMAL_BYTES] = {};
    int32_t sp = 0, ss = 0;
    if (sqlrxa2d(text, f.length, source, &sp, &ss) != 0) return SQLUS_KEY_INVALID;
    if ((c->modifiers & SQLUS_KEYMOD_IMPLIED_DECIMAL) && ss == 0 && text[f.length - 1] != '.' && scale > 0) {
        // The last digits are the fraction: widen to at least `scale` digits,
        // then read the same nibbles with the column's scale.
        uint8_t wide[SQLR_MAX_DECIMAL_BYTES] = {};
        // With scale 2, "12345" is re-read as 123.45, and "7" is first widened to the two digits
        // 07 and becomes 0.07. A text ending in a point, such as "123.", keeps its value.
        const int32_t wp = sp > scale ? sp : scale;
        if (sqlvpdc2dec(source, sp, 0, wide, wp, 0) != 0) return SQLUS_KEY_INVALID;
        return sqlvpdc2dec(wide, wp, scale, packed, precision, scale) == 0 ? kOk : SQLUS_KEY_INVALID;
    }
    return sqlvpdc2dec(source, sp, ss, packed, precision, scale) == 0 ? kOk : SQLUS_KEY_INVALID;
}

__attribute__((noinline)) int32_t decimalField(const sqlusKeyContext* c, sqlusPartCacheEntry* e, uint8_t* out,
                                               uint32_t* n) {
    const int32_t precision = e->length, scale = e->scale;
    if (c->reader) (void)c->reader->prepareNumeric(e);
    if (int32_t rc = codePageStep(c, e, false)) return rc;
    if (c->reader)
        if (int32_t rc = c->reader->convertDecimal(e)) return rc;
    // Must come before the packed value is built: the precision decides how many bytes are written
    // to the fixed-size arrays.
    if (precision > SQLR_MAX_DECIMAL_DIGITS || precision < 1 || precision < scale || scale < 0)
        return SQLUS_KEY_BAD_DECIMAL;
    uint8_t packed[SQLR_MAX_DECIMAL_BYTES] = {};
    const int32_t rc = (c->modifiers & SQLUS_KEYMOD_PACKED_DECIMAL) ? packedField(fieldOf(e), precision, packed)
                                                                   : decimalText(c, fieldOf(e), precision, scale, packed);
    if (rc) return rc;
    // Precision in the low byte, scale in the high byte: DECIMAL(5,2) gives 0x0205.
    const uint16_t word = uint16_t(precision | (scale << 8));
    const uint32_t bytes = uint32_t(precision + 2) / 2;
    // Without trimming the packed bytes are the key, at the column's full width; with it they go
    // through the canonical form and the encoder, which sets the key's length.
    if (!c->trim) {
        std::memcpy(out, packed, bytes);
        *n = bytes;
        return kOk;
    }
    uint8_t canonical[SQLR_MAX_DECIMAL_BYTES];
    if (sqlkbcnd(packed, word, canonical) != 0) return SQLUS_KEY_INVALID;
    const int32_t written = sqlkbenc(SQLV_TYPE_DECIMAL, canonical, word, out);
    if (written < 0) return SQLUS_KEY_INVALID;
    *n = uint32_t(written);
    return kOk;
}

// The double-byte blank graphic keys drop, as the engine's hash takes it.
void graphicBlank(const sqle_agent_privatecb* agent, uint8_t blank[2]) {
    blank[0] = 0x00;
    blank[1] = 0x20;
    // A missing agent or database, or a blank of two zero bytes, leaves the default 00 20 in
    // place.
    const SQLRXNLS* nls = agent && agent->database ? &agent->database->nls : nullptr;
    if (nls && (nls->dbcsBlank[0][0] || nls->dbcsBlank[0][1])) std::memcpy(blank, nls->dbcsBlank[0], 2);
}

int32_t stringField(const sqlusKeyContext* c, sqlusPartCacheEntry* e, uint8_t* out, uint32_t* n) {
    const bool graphic = isGraphic(e->sqlType);
    // Padding is measured in the input code page, so this has to run before the conversion; the
    // shorter length is stored in the entry, so the conversion sees only what is left.
    if (c->stripPad && e->fieldAddress && e->fieldLength > 0)
        e->fieldLength = sqluTrailingPadLength(reinterpret_cast<const char*>(e->fieldAddress), e->fieldLength,
                                               graphic ? c->inputGraphicCodePage : c->inputCodePage, c->padIsNul,
                                               c->charLengthKind, c->codePageClass);
    if (int32_t rc = codePageStep(c, e, graphic)) return rc;
    Field f = fieldOf(e);
    // The column's length in bytes (a graphic column's counts characters).
    const uint32_t columnBytes = uint32_t(e->length > 0 ? e->length : 0) * (graphic ? 2 : 1);
    // Applied after the conversion, since that can change the byte count. The cut is made in
    // bytes, and blanks are trimmed after it, so blanks that the cut leaves at the end go too.
    if (f.length > columnBytes) f.length = columnBytes;
    if (f.length > SQLUS_KEY_MAX_FIELD) f.length = SQLUS_KEY_MAX_FIELD;
    if (graphic) {
        if (f.length % 2) return SQLUS_KEY_INVALID;
        if (c->trim) {
            uint8_t blank[2];
            graphicBlank(c->agent, blank);
            while (f.length >= 2 && f.data[f.length - 2] == blank[0] && f.data[f.length - 1] == blank[1]) f.length -= 2;
        }
    } else if (c->trim) {
        while (f.length && f.data[f.length - 1] == 0x20) --f.length;
    }
    // An all-blank field with trimming gives a valid key of length 0, distinct from the one-byte
    // key of a null.
    moveBytes(out, f.data, f.length);
    *n = f.length;
    return kOk;
}

__attribute__((noinline)) int32_t dateTimeField(const sqlusKeyContext* c, sqlusPartCacheEntry* e, uint8_t* out,
                                                uint32_t* n) {
    // The key widths, which are also the least lengths a binary field must have.
    const uint32_t bytes = e->sqlType == kDate ? 4 : e->sqlType == kTime ? 3 : 10;
    const bool binary = c->modifiers & SQLUS_KEYMOD_BINARY_DATETIME;
    if (!binary)
        if (int32_t rc = codePageStep(c, e, false)) return rc;
    // The reader works on the entry itself, so the field is fetched with fieldOf only after this
    // call, in both branches below.
    if (c->reader) {
        const int32_t rc = e->sqlType == kDate   ? c->reader->convertDate(e, c->conversion)
                           : e->sqlType == kTime ? c->reader->convertTime(e, c->conversion)
                                                 : c->reader->convertTimestamp(e, c->conversion);
        if (rc) return rc;
    }
    if (binary) {
        const Field f = fieldOf(e);
        if (f.length < bytes) return SQLUS_KEY_INVALID;
        std::memcpy(out, f.data, bytes);
        *n = bytes;
        return kOk;
    }
    const Field f = trimmed(fieldOf(e));
    if (!f.length) return SQLUS_KEY_INVALID;
    const char* t = reinterpret_cast<const char*>(f.data);
    const SQLRXNLS* nls = c->agent && c->agent->database ? &c->agent->database->nls : nullptr;
    const int rc = e->sqlType == kDate   ? sqlvdate(t, f.length, out, nls)
                   : e->sqlType == kTime ? sqlvtime(t, f.length, out)
                                         : sqlvstmp(t, f.length, out);
    if (rc != 0) return SQLUS_KEY_INVALID;
    *n = bytes;
    return kOk;
}

}  // namespace

// Writes up to 10 bytes to `out` and returns how many; an unknown type returns 0 and leaves `out`
// untouched. sqlusKeyBytes uses it both for null fields and for fields it cannot read.
uint32_t sqlusNullKeyBytes(int32_t type, uint8_t* out) {
    switch (type) {
    case kSmallint:
    case kInteger:
    case kBigint: {
        static const uint8_t b[4] = {0x00, 0x00, 0x30, 0x6E};
        std::memcpy(out, b, 4);
        return 4;
    }
    case kFloat:
    case kReal: {
        // Built the same way as a real key, so a FLOAT field holding exactly this double gives the
        // same 8 bytes as a null.
        const double d = 123.98;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        bigEndian(bits, 8, out);
        return 8;
    }
    case kDecimal: out[0] = 'D'; return 1;
    case kDate: std::memcpy(out, "DATE", 4); return 4;
    case kTime: std::memcpy(out, "TIM", 3); return 3;
    case kTimestamp: std::memcpy(out, "TIME STAMP", 10); return 10;
    default: break;
    }
    if (isCharacter(type)) {
        out[0] = 'C';
        return 1;
    }
    if (isGraphic(type)) {
        out[0] = 'G';
        return 1;
    }
    return 0;
}

// `out` and `*length` are filled even when the result is an error: they then hold the type's null
// key, and the code tells the caller why. The entry may be changed on the way, as stripping and
// conversion update its address and length.
int32_t sqlusKeyBytes(const sqlusKeyContext* c, sqlusPartCacheEntry* e, uint8_t* out, uint32_t* length,
                      int32_t* noValue) {
    *length = 0;
    if (noValue) *noValue = 0;
    const int32_t type = e->sqlType;
    // A default reduced to its key bytes (or a value the caller made) is
    // taken as it stands; a field without data is null.
    if (e->fieldAddress && (e->workingFlags & (SQLUS_PCF_DEFAULT_RAW | SQLUS_PCF_DEFAULT_USE))) {
        // The length is not capped here as it is in stringField, so `out` must have room for the
        // whole value.
        const uint32_t n = e->fieldLength > 0 ? uint32_t(e->fieldLength) : 0;
        moveBytes(out, e->fieldAddress, n);
        *length = n;
        return kOk;
    }
    if (!e->fieldAddress) {
        *length = sqlusNullKeyBytes(type, out);
        return kOk;
    }
    uint32_t n = 0;
    // Stays in force for a type that no case handles, such as 270, which therefore fails with a
    // key of length 0.
    int32_t rc = SQLUS_KEY_INVALID;
    switch (type) {
    case kSmallint:
    case kInteger:
    case kBigint: rc = integerField(c, e, out, &n); break;
    case kFloat:
    case kReal: rc = floatField(c, e, out, &n); break;
    case kDecimal: rc = decimalField(c, e, out, &n); break;
    case kDate:
    case kTime:
    case kTimestamp: rc = dateTimeField(c, e, out, &n); break;
    default:
        if (isCharacter(type) || isGraphic(type)) rc = stringField(c, e, out, &n);
        break;
    }
    if (rc == kOk) {
        *length = n;
        return kOk;
    }
    *length = sqlusNullKeyBytes(type, out);
    // Set only when a date, time or timestamp could not be read; a null one leaves it 0.
    if (noValue && (type == kDate || type == kTime || type == kTimestamp)) *noValue = 1;
    return rc;
}

// `*room` is the capacity on entry and the number of bytes written on return. A source code page
// of 0, or one equal to the target's, means a plain copy.
int32_t sqlusConvertCodePage(uint8_t* target, const uint8_t* source, uint32_t sourceLength, uint32_t* room,
                             uint32_t sourceCodePage, uint32_t targetCodePage) {
    const uint32_t area = *room;
    if (sourceCodePage != 0 && sourceCodePage != targetCodePage) {
        SQLO_CPCV_OUTPUT o{};
        o.target = reinterpret_cast<char*>(target);
        o.room = area;
        const char* from = reinterpret_cast<const char*>(source);
        // These two source pages go to 13488 through their own routine; every other pair takes the
        // general converter.
        const bool euc = targetCodePage == 13488 && (sourceCodePage == 954 || sourceCodePage == 964);
        const int rc = euc ? sqlnls_char2graph(&from, sourceLength, sourceCodePage, &o, nullptr)
                           : sqlocpcv(&from, sourceLength, sourceCodePage, targetCodePage, 0, &o, nullptr);
        *room = uint32_t(area - o.room);
        return rc;
    }
    // Copies what fits and reports the cut: 12 bytes into a room of 10 copies 10, sets `*room` to
    // 10 and returns the truncation code. memmove allows the source to overlap the target.
    const uint32_t n = sourceLength < area ? sourceLength : area;
    if (n) std::memmove(target, source, n);
    *room = n;
    return sourceLength > area ? int32_t(SQLO_CP_TRUNCATED) : 0;
}

void sqlusTypeName(int32_t type, char* destination, uint32_t room) {
    static const struct {
        int32_t type;
        const char* name;
    } kNames[] = {{0, "SMALL INTEGER"}, {1, "INTEGER"},    {2, "DECIMAL"},    {3, "FLOAT"},      {5, "BIGINT"},
                  {256, "CHAR"},        {257, "VARCHAR"},  {260, "LONG"},     {261, "DATE"},     {262, "TIME"},
                  {263, "STAMP"},       {264, "BLOB"},     {265, "CLOB"},     {270, "DATALINK"}, {512, "GRAPHIC"},
                  {513, "VARGRAPHIC"},  {514, "LONG VARGRAPHIC"}, {515, "DBCLOB"}};
    // The zero check also protects `room - 1` below, which would wrap to a huge length.
    if (!destination || room == 0) return;
    const char* name = "OTHER";
    for (const auto& n : kNames)
        if (n.type == type) name = n.name;
    // A long name is cut to leave space for the NUL: with room 5, "BIGINT" becomes "BIGI".
    const size_t len = std::min<size_t>(std::strlen(name), room - 1);
    std::memcpy(destination, name, len);
    destination[len] = 0;
}
