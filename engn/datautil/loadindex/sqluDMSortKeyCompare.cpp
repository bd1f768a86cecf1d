// The load's key comparison: two keys part by part, each part compared by
// the routine of its compare code (0 to 38), chosen through a table. The
// duplicate check of the data-manager sort answers "equal" with it, so it
// must order exactly as the engine's sort does; every code is a total
// order (weight-equal bytes fall back to byte order).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlr.h"
#include "sqluloadindex.h"

namespace {

using Routine = int (*)(const SQLRXNLS*, const sqlz_value*, const sqlz_value*);

const uint8_t* bytes(const sqlz_value* v) { return static_cast<const uint8_t*>(v->data); }
// A zero or negative length counts as empty, so the conversion to size_t cannot wrap.
size_t lengthOf(const sqlz_value* v) { return v->length > 0 ? size_t(v->length) : 0; }
// The first n bytes of two values; an empty value may have no data at all.
int leadingBytes(const sqlz_value* a, const sqlz_value* b, size_t n) { return n ? std::memcmp(bytes(a), bytes(b), n) : 0; }

template <class T>
T valueOf(const sqlz_value* v) {
    T x;
    // Copied because the data may lie at any address: sort key columns are packed without
    // alignment.
    std::memcpy(&x, v->data, sizeof x);
    return x;
}

template <class T>
int order(T a, T b) {
    return a == b ? SQLU_CMP_EQUAL : a < b ? SQLU_CMP_LESS : SQLU_CMP_GREATER;
}

template <class T>
int integer(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    // The template type decides the signedness: code 0 compares unsigned 32-bit values, the other
    // integer codes signed ones.
    return order(valueOf<T>(a), valueOf<T>(b));
}

// Numerically; a NaN above every number, two NaNs equal.
template <class T>
int floating(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    const T x = valueOf<T>(a), y = valueOf<T>(b);
    // Handled before order(), where a NaN would fail both the equal and the less test and so come
    // out greater from either side.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) && std::isnan(y) ? SQLU_CMP_EQUAL : std::isnan(x) ? SQLU_CMP_GREATER : SQLU_CMP_LESS;
    return order(x, y);
}

// A null above every value, two nulls equal.
template <Routine Partner>
int withNulls(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) {
    const bool x = a->flags & SQLZ_VALUE_NULL, y = b->flags & SQLZ_VALUE_NULL;
    // Answered from the flags alone, so the data of a null value is never read.
    if (x || y) return x && y ? SQLU_CMP_EQUAL : x ? SQLU_CMP_GREATER : SQLU_CMP_LESS;
    return Partner(nls, a, b);
}

// The first value's answer once the longer one's rest byte differs from
// the pad: above it makes the longer value greater.
int rest(bool firstLonger, bool above) { return above == firstLonger ? SQLU_CMP_GREATER : SQLU_CMP_LESS; }

// When one value is the beginning of the other the shorter is less, so "ab" is below "ab" plus a
// blank, which padded() calls equal.
int rawBytes(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const int c = leadingBytes(a, b, n);
    if (c) return c < 0 ? SQLU_CMP_LESS : SQLU_CMP_GREATER;
    return order(an, bn);
}

// Treats the shorter value as if filled with blanks. "ab" against "ab" plus byte 0x01 gives
// greater: the rest byte is below 0x20, which makes the longer, second value the smaller one.
int padded(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const int c = leadingBytes(a, b, n);
    if (c) return c < 0 ? SQLU_CMP_LESS : SQLU_CMP_GREATER;
    const uint8_t* r = an > bn ? bytes(a) : bytes(b);
    for (size_t i = n; i < std::max(an, bn); ++i)
        if (r[i] != 0x20) return rest(an > bn, r[i] > 0x20);
    return SQLU_CMP_EQUAL;
}

// Without nls each byte weighs its own value, so collated() then gives plain byte order. The table
// is built once, on first use.
const unsigned char* weightsOf(const SQLRXNLS* nls) {
    static const std::array<unsigned char, 256> identity = [] {
        std::array<unsigned char, 256> w{};
        for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<unsigned char>(i);
        return w;
    }();
    return nls ? nls->weights : identity.data();
}

// By weight; where bytes differ with equal weights the first such position
// is kept as the tie-break, which decides when no weight differs. With
// padding the longer value's rest is weighed against the blank.
int collated(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b, bool pad) {
    const unsigned char* w = weightsOf(nls);
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const uint8_t *x = bytes(a), *y = bytes(b);
    // If a and A weigh the same, "aB" against "Ab" has no weight difference, and the first
    // position decides by byte: 0x61 is above 0x41, so greater. "aB" against "Ac" is less all the
    // same, because the weights of the second position come before the tie.
    int tie = SQLU_CMP_EQUAL;
    for (size_t i = 0; i < n; ++i) {
        if (x[i] == y[i]) continue;
        if (w[x[i]] != w[y[i]]) return w[x[i]] < w[y[i]] ? SQLU_CMP_LESS : SQLU_CMP_GREATER;
        if (tie == SQLU_CMP_EQUAL) tie = x[i] < y[i] ? SQLU_CMP_LESS : SQLU_CMP_GREATER;
    }
    if (an == bn) return tie;
    // Without padding the length comes before the tie-break, which therefore counts only between
    // values of equal length.
    if (!pad) return order(an, bn);
    const bool firstLonger = an > bn;
    const uint8_t* r = firstLonger ? x : y;
    const unsigned char blank = w[0x20];
    for (size_t i = n; i < std::max(an, bn); ++i) {
        // A real blank equals the padding and is skipped. Another byte with the weight of a blank
        // does not decide yet, but it can set the tie if none was found earlier.
        if (r[i] == 0x20) continue;
        if (w[r[i]] != blank) return rest(firstLonger, w[r[i]] > blank);
        if (tie == SQLU_CMP_EQUAL) tie = rest(firstLonger, r[i] > 0x20);
    }
    return tie;
}

int collatedFixed(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) { return collated(nls, a, b, false); }
int collatedPadded(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) { return collated(nls, a, b, true); }

// Byte-wise, then the longer value's rest two bytes at a time against the
// double-byte blank of the shorter value's code page.
int doubleByte(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) {
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const int c = leadingBytes(a, b, n);
    if (c) return c < 0 ? SQLU_CMP_LESS : SQLU_CMP_GREATER;
    if (an == bn) return SQLU_CMP_EQUAL;
    const bool firstLonger = an > bn;
    // The shorter value is the one being filled up, so its code page supplies the blank.
    const uint16_t cp = (firstLonger ? b : a)->codepage;
    unsigned char blank[2];
    // The two blanks kept in nls are tried first, and only other code pages, or a missing nls, go
    // through the table lookup in sqluGetDBCSBlank.
    if (nls && cp == nls->dbcsCodePage[1])
        std::memcpy(blank, nls->dbcsBlank[1], 2);
    else if (nls && (cp == nls->dbcsCodePage[0] || cp == 0xFFFF))
        std::memcpy(blank, nls->dbcsBlank[0], 2);
    else
        sqluGetDBCSBlank(blank, cp, 0xE000);
    const uint8_t* r = firstLonger ? bytes(a) : bytes(b);
    // The position in the blank is counted from where the rest begins. With blank 81 40, a rest of
    // 81 40 81 40 compares equal.
    for (size_t i = n; i < std::max(an, bn); ++i)
        if (r[i] != blank[(i - n) % 2]) return rest(firstLonger, r[i] > blank[(i - n) % 2]);
    return SQLU_CMP_EQUAL;
}

int thai(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) {
    // The Thai routine is used only for code page 874; otherwise the weights decide, with blank
    // padding.
    if (!nls || nls->codepage != 874) return collated(nls, a, b, true);
    const int rc = sqlnls_ThaiCompare(static_cast<const char*>(a->data), lengthOf(a),
                                      static_cast<const char*>(b->data), lengthOf(b));
    // Must come before the sign test below, which would turn the failure code into an ordinary
    // less or greater.
    if (rc == int(SQLNLS_COLLATION_FAILED)) return rc;
    return rc < 0 ? SQLU_CMP_LESS : rc > 0 ? SQLU_CMP_GREATER : SQLU_CMP_EQUAL;
}

// Byte-wise (four bytes at a time while four remain); where a four-byte
// sequence meets another byte the engine's surrogate order decides.
int utf8(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const uint8_t *x = bytes(a), *y = bytes(b);
    size_t i = 0;
    // The four-byte steps only find the equal beginning faster. The byte loop after them locates
    // the exact position, and i never passes the shorter length.
    for (; i + 4 <= n && std::memcmp(x + i, y + i, 4) == 0; i += 4) {
    }
    while (i < n && x[i] == y[i]) ++i;
    if (i < n) {
        // A byte of 0xF0 or more on either side is enough to leave byte order and ask the
        // surrogate routine, which gets both pointers at the difference together with the full
        // lengths and the offset.
        if (x[i] < 0xF0 && y[i] < 0xF0) return x[i] < y[i] ? SQLU_CMP_LESS : SQLU_CMP_GREATER;
        return sqlnls_CompareUTF8Surrogate(x + i, y + i, an, bn, i);
    }
    // One value is the beginning of the other or they are equal, so only the blank-padded rest can
    // still decide.
    return padded(nullptr, a, b);
}

int ucaUtf16(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    return sqlnlsICUstrcollUTF16BE_UCA400(static_cast<const char*>(a->data), lengthOf(a),
                                          static_cast<const char*>(b->data), lengthOf(b));
}
int ucaUtf8(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    return sqlnlsICUstrcollUTF8_UCA400(static_cast<const char*>(a->data), lengthOf(a),
                                       static_cast<const char*>(b->data), lengthOf(b));
}

// ---- packed decimals

int precisionOf(const sqlz_value* v) { return v->length & 0xFF; }
// The length word holds the scale in the high byte and the precision in the low one: 0x0205 is
// precision 5, scale 2. The mask removes the sign extension of a negative word.
int scaleOf(const sqlz_value* v) { return (v->length >> 8) & 0xFF; }
// Precision 5 takes three bytes, five digits and the sign. Precision 4 takes three as well and
// leaves the first half-byte spare.
int packedBytes(int precision) { return precision / 2 + 1; }
// Sign codes B and D are negative; every other one counts as plus.
bool minus(uint8_t last) { return (last & 0x0F) == 0x0B || (last & 0x0F) == 0x0D; }

// Looks at all bytes but the last, which holds the last digit next to the sign. The caller has to
// check that digit itself, as decimal() does.
bool isZero(const sqlz_value* v) {
    const int p = precisionOf(v);
    if (p <= 1) return true;
    const uint8_t* d = bytes(v);
    for (int i = 0; i < p / 2; ++i)
        if (d[i]) return false;
    return true;
}

// The common shape: 32 whole digits and 31 fraction digits, one a byte, so
// that any two decimals (up to 31 digits each at any scale) align.
constexpr int kWhole = 32, kFraction = 31;

// Spreads the digits so that the decimal point always falls between positions 31 and 32. For
// 123.45 with precision 5 and scale 2, packed 12 34 5C, the final 5 goes to position 32 + 2 - 1 =
// 33, the 4 to 32 and the 3 to 31. The sign is not stored.
void commonShape(const sqlz_value* v, uint8_t* out) {
    std::memset(out, 0, kWhole + kFraction);
    const int n = packedBytes(precisionOf(v)), digits = 2 * n - 1, scale = scaleOf(v);
    const uint8_t* d = bytes(v);
    for (int k = 0; k < digits; ++k) {  // k counts from the last digit
        const int nibble = digits - 1 - k;
        const uint8_t digit = (nibble % 2 == 0) ? d[nibble / 2] >> 4 : d[nibble / 2] & 0x0F;
        const int at = kWhole + scale - 1 - k;  // position in the common shape
        if (at >= 0 && at < kWhole + kFraction) out[at] = digit;
    }
}

// Magnitudes of one shape: the leading bytes, then the last digit.
int sameShape(const uint8_t* x, const uint8_t* y, int n, bool negative) {
    int c = std::memcmp(x, y, size_t(n - 1));
    // The last byte is kept out of the memcmp because its low half is the sign, and two codes for
    // the same sign would otherwise make equal numbers differ.
    if (c == 0) c = (x[n - 1] >> 4) - (y[n - 1] >> 4);
    if (c == 0) return SQLU_CMP_EQUAL;
    // For negative numbers the larger magnitude is the smaller value: -5 against -3 has c above
    // zero and gives less.
    return (c > 0) != negative ? SQLU_CMP_GREATER : SQLU_CMP_LESS;
}

// These limits also keep the digits inside the common shape: precision 31 with scale 31 ends at
// position 62, the last of the 63.
bool validShape(const sqlz_value* v) {
    const int p = precisionOf(v), s = scaleOf(v);
    return p >= 1 && p <= 31 && s <= p;
}

int decimal(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    if (!validShape(a) || !validShape(b)) return SQLO_CALL_FAILED;
    const int an = packedBytes(precisionOf(a)), bn = packedBytes(precisionOf(b));
    const uint8_t *x = bytes(a), *y = bytes(b);
    const bool xm = minus(x[an - 1]), ym = minus(y[bn - 1]);
    if (xm != ym) {
        // Zero with a plus and zero with a minus are the same number, so they must be equal before
        // the sign is allowed to decide.
        if ((x[an - 1] >> 4) == 0 && (y[bn - 1] >> 4) == 0 && isZero(a) && isZero(b)) return SQLU_CMP_EQUAL;
        return xm ? SQLU_CMP_LESS : SQLU_CMP_GREATER;
    }
    // With the same scale and byte count the digits already line up, even for precisions 4 and 5,
    // so the expansion is skipped.
    if (a->length == b->length || (scaleOf(a) == scaleOf(b) && an == bn)) return sameShape(x, y, an, xm);
    uint8_t cx[kWhole + kFraction], cy[kWhole + kFraction];
    commonShape(a, cx);
    commonShape(b, cy);
    // One digit a byte makes memcmp a numeric comparison. 1.5 at scale 1 and 1.50 at scale 2 both
    // have 1 at position 31 and 5 at position 32, and are equal.
    const int c = std::memcmp(cx, cy, sizeof cx);
    if (c == 0) return SQLU_CMP_EQUAL;
    return (c > 0) != xm ? SQLU_CMP_GREATER : SQLU_CMP_LESS;
}

int noRoutine(const SQLRXNLS*, const sqlz_value*, const sqlz_value*) { return SQLV_NO_COMPARE_ROUTINE; }

using Table = std::array<Routine, 39>;

// Registers a routine under its code and the form that handles nulls under the next one.
template <Routine R>
void pair(Table& t, int code) {
    t[size_t(code)] = R;
    t[size_t(code) + 1] = withNulls<R>;
}

const Table& routines() {
    static const Table table = [] {
        Table t;
        // Fills every slot first, so a code without a routine, such as 30 to 34, reports that
        // instead of calling an unset pointer.
        t.fill(noRoutine);
        // Code 0 stands alone: no null-handling form is registered for it, so the null flag is not
        // looked at.
        t[0] = integer<uint32_t>;
        pair<integer<int16_t>>(t, 1);
        pair<integer<int32_t>>(t, 3);
        pair<decimal>(t, 5);
        pair<floating<double>>(t, 7);
        pair<floating<float>>(t, 9);
        pair<integer<int64_t>>(t, 11);
        pair<rawBytes>(t, 13);
        pair<collatedFixed>(t, 15);
        pair<collatedFixed>(t, 17);
        pair<padded>(t, 19);
        pair<collatedPadded>(t, 21);
        pair<collatedPadded>(t, 23);
        pair<doubleByte>(t, 25);
        // Thai comparison exists only in the form that handles nulls.
        t[27] = withNulls<thai>;
        pair<utf8>(t, 28);
        pair<ucaUtf16>(t, 35);
        pair<ucaUtf8>(t, 37);
        return t;
    }();
    return table;
}

}  // namespace

extern "C" int sqluCompareValues(const SQLRXNLS* nls, int32_t compareType, const sqlz_value* first,
                                 const sqlz_value* second) {
    // Must be tested before the conversion to size_t; 38 is the last index of the table.
    if (compareType < 0 || compareType > 38) return SQLV_NO_COMPARE_ROUTINE;
    return routines()[size_t(compareType)](nls, first, second);
}

extern "C" int sqluDMSortKeyCompare(struct sqle_agent_privatecb*, const sqluDMSortKeyDesc* desc,
                                    const SQLS_FETCH_COLUMN* first, const SQLS_FETCH_COLUMN* second, uint32_t parts) {
    // The caller may ask for fewer parts than the descriptor has, but never gets more. Zero parts
    // compare equal.
    const uint32_t n = std::min(parts, desc->partCount);
    for (uint32_t i = 0; i < n; ++i) {
        const SQLV_KEY_PART& p = desc->parts[i];
        // The part names the column, so the parts need not follow column order, and both arrays
        // must be indexed by column number.
        const int rc = sqluCompareValues(desc->nls, p.compareType, &first[p.column].value, &second[p.column].value);
        if (rc == SQLU_CMP_EQUAL) continue;
        if (p.order == 0) return rc;
        return rc == SQLU_CMP_LESS ? SQLU_CMP_GREATER : SQLU_CMP_LESS;
    }
    return SQLU_CMP_EQUAL;
}

extern "C" int sqluValueConvert(const SQLRXNLS* nls, const sqlz_value* source, sqlz_value* target) {
    // Only these flag bits are taken from the source; all other flags of the target stay as they
    // are.
    constexpr uint16_t kCarried = SQLZ_VALUE_NULL | SQLZ_VALUE_INDICATOR_BITS;
    // A null passes on its flags and nothing else: the target's data and length are left alone and
    // the source's data is not read.
    if (source->flags & SQLZ_VALUE_NULL) {
        target->flags = uint16_t((target->flags & ~kCarried) | (source->flags & kCarried));
        return 0;
    }
    target->flags = uint16_t(target->flags & ~kCarried);
    if (source->type == target->type && source->length == target->length) {
        // A decimal's length word cannot serve as a byte count: 0x0205 would mean 517 bytes, while
        // precision 5 takes (5 + 2) / 2 = 3.
        const size_t n = source->type == SQLV_TYPE_DECIMAL ? size_t((precisionOf(source) + 2) / 2) : lengthOf(source);
        std::memcpy(target->data, source->data, n);
        return 0;
    }
    if (source->type == SQLV_TYPE_CHAR && target->type == SQLV_TYPE_CHAR) {
        // A CHAR(5) into a CHAR(8) copies five bytes and adds three blanks. The other way round
        // copies the first five and the fill length is zero.
        const size_t n = std::min(lengthOf(source), lengthOf(target));
        std::memcpy(target->data, source->data, n);
        std::memset(static_cast<uint8_t*>(target->data) + n, 0x20, lengthOf(target) - n);
        return 0;
    }
    if (source->type == SQLV_TYPE_VARCHAR && target->type == SQLV_TYPE_VARCHAR) {
        std::memcpy(target->data, source->data, lengthOf(source));
        target->length = source->length;
        return 0;
    }
    // Any other pairing of types or lengths goes to the general conversion, whose return code is
    // passed on.
    return sqlrxcon2(nls, source, target);
}

// Calls the collation binary only when each byte weighs its own value. A missing nls gives the
// same answer, which agrees with the identity weights used by weightsOf().
extern "C" int32_t sqluSortCollationOf(const SQLRXNLS* nls) {
    if (!nls) return SQLV_COLLATE_BINARY;
    for (int i = 0; i < 256; ++i)
        if (nls->weights[i] != i) return SQLV_COLLATE_WEIGHTS_TIEBREAK;
    return SQLV_COLLATE_BINARY;
}

namespace {

struct BlankRow {
    std::initializer_list<uint16_t> pages;
    unsigned char blank[2];
};

bool listed(std::initializer_list<uint16_t> pages, uint32_t cp) {
    return std::find(pages.begin(), pages.end(), cp) != pages.end();
}

}  // namespace

extern "C" void sqluGetDBCSBlank(unsigned char* blank, uint32_t codepage, uint32_t secondCodePage) {
    static const BlankRow rows[] = {
        {{301, 926, 927, 928, 934, 936, 941, 942, 943, 944, 946, 948, 1351, 1394, 5039}, {0x81, 0x40}},
        {{947, 950}, {0xA1, 0x40}},
        {{949, 951, 954, 964, 970, 971, 1362, 1363, 1380, 1381, 1382, 1383, 1385, 1386, 5488}, {0xA1, 0xA1}},
        {{300, 834, 835, 837, 937, 1364, 1388, 1390, 1399}, {0x40, 0x40}},
        {{13488}, {0x30, 0x00}},
    };
    // The code page is first reduced to its equivalent, so the table and the test for 1200 see the
    // mapped number.
    const uint32_t cp = sqlnlsGetEquivalentCP(codepage, 0);
    if (cp == 1200) {
        const uint32_t second = sqlnlsGetEquivalentCP(secondCodePage, 0);
        // For code page 1200 the second code page chooses between the bytes 00 20 and 30 00. The
        // value 0xE000 is recognised both before and after mapping; doubleByte() passes it and so
        // gets 00 20.
        const bool plain = second == 0 || second == 1200 || secondCodePage == 0xE000 || second == 0xE000;
        blank[0] = plain ? 0x00 : 0x30;
        blank[1] = plain ? 0x20 : 0x00;
        return;
    }
    for (const BlankRow& r : rows)
        if (listed(r.pages, cp)) {
            std::memcpy(blank, r.blank, 2);
            return;
        }
    // A code page in none of the rows gets two zero bytes, so the caller always receives a defined
    // blank.
    blank[0] = blank[1] = 0;
}
