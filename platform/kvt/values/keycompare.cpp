// The engine's key order: one routine per compare code, chosen through a
// table indexed by the code, so that a key part costs one indexed call.
// A fixed type is read at its width, any other no further than its length.
#include <array>
#include <cmath>
#include <cstring>

#include "kvtnumbers.h"
#include "packeddecimal.h"
#include "sqlnls.h"
#include "sqlt.h"
#include "sqlv.h"

namespace kvt::values {
namespace {

using Routine = int (*)(const SQLRXNLS*, const sqlz_value*, const sqlz_value*);

const uint8_t* bytesOf(const sqlz_value* v) { return static_cast<const uint8_t*>(v->data); }
size_t lengthOf(const sqlz_value* v) { return v->length > 0 ? static_cast<size_t>(v->length) : 0; }

template <class T>
T nativeOf(const sqlz_value* v) {
    T value;
    std::memcpy(&value, v->data, sizeof value);
    return value;
}

// 1 equal, 2 greater, 3 less, without a branch: keys in random order would
// make one mispredict about every other time.
template <class T>
int ordered(T a, T b) {
    static_assert(SQLV_EQUAL == 1 && SQLV_GREATER == 2 && SQLV_LESS == 3);
    return SQLV_EQUAL + (a != b) + (a < b);
}

template <class T>
int compareNative(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    return ordered(nativeOf<T>(a), nativeOf<T>(b));
}

// Numerically: -0.0 equals +0.0 (== says so); a NaN, which stored keys do
// not hold, orders above every number and equals another NaN.
template <class T>
int compareFloat(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    const T x = nativeOf<T>(a), y = nativeOf<T>(b);
    const bool xNaN = std::isnan(x), yNaN = std::isnan(y);
    if (xNaN || yNaN) return xNaN && yNaN ? SQLV_EQUAL : xNaN ? SQLV_GREATER : SQLV_LESS;
    return ordered(x, y);
}

// Null above every value, two nulls equal; else the partner routine.
template <Routine Partner>
int nullable(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) {
    const bool aNull = a->flags & SQLZ_VALUE_NULL, bNull = b->flags & SQLZ_VALUE_NULL;
    if (aNull || bNull) return aNull && bNull ? SQLV_EQUAL : aNull ? SQLV_GREATER : SQLV_LESS;
    return Partner(nls, a, b);
}

// The first index below n where the bytes differ, or n; eight bytes at a time.
size_t firstDifference(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The answer for the first value when the longer one's rest first differs
// from the blank with `restAbove` (the rest byte above the blank).
int restAnswer(bool firstLonger, bool restAbove) { return restAbove == firstLonger ? SQLV_GREATER : SQLV_LESS; }

// Byte-wise over the common length, then the shorter is less.
int compareRaw(const uint8_t* x, size_t xn, const uint8_t* y, size_t yn) {
    const size_t n = std::min(xn, yn);
    const size_t i = firstDifference(x, y, n);
    if (i < n) return x[i] < y[i] ? SQLV_LESS : SQLV_GREATER;
    return ordered(xn, yn);
}

// One fixed length in a column: only a malformed pair differs in length.
int compareBytes(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    return compareRaw(bytesOf(a), lengthOf(a), bytesOf(b), lengthOf(b));
}

// Byte-wise over the shorter length, then the longer value's rest against 0x20.
int comparePadded(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const uint8_t *x = bytesOf(a), *y = bytesOf(b);
    const size_t i = firstDifference(x, y, n);
    if (i < n) return x[i] < y[i] ? SQLV_LESS : SQLV_GREATER;
    const uint8_t* rest = an > bn ? x : y;
    for (size_t j = n; j < std::max(an, bn); ++j)
        if (rest[j] != ' ') return restAnswer(an > bn, rest[j] > ' ');
    return SQLV_EQUAL;
}

const unsigned char* weightsOf(const SQLRXNLS* nls) {
    static constexpr auto kIdentity = [] {
        std::array<unsigned char, 256> w{};
        for (int i = 0; i < 256; ++i) w[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
        return w;
    }();
    return nls ? nls->weights : kIdentity.data();
}

// By weight, then, when every weight is equal, by the first byte that
// differs (the tie-break), so that only equal bytes are equal. `padded`:
// the longer value's rest counts against the blank, by weight first too;
// else a value that is a prefix of the other is less.
int compareCollated(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b, bool padded) {
    const unsigned char* w = weightsOf(nls);
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const uint8_t *x = bytesOf(a), *y = bytesOf(b);
    int tie = SQLV_EQUAL;
    for (size_t i = firstDifference(x, y, n); i < n; ++i) {
        if (x[i] == y[i]) continue;
        if (w[x[i]] != w[y[i]]) return w[x[i]] < w[y[i]] ? SQLV_LESS : SQLV_GREATER;
        if (tie == SQLV_EQUAL) tie = x[i] < y[i] ? SQLV_LESS : SQLV_GREATER;
    }
    if (an == bn) return tie;
    if (!padded) return ordered(an, bn);
    const bool firstLonger = an > bn;
    const uint8_t* rest = firstLonger ? x : y;
    const unsigned char blank = w[static_cast<unsigned char>(' ')];
    for (size_t j = n; j < std::max(an, bn); ++j) {
        if (rest[j] == ' ') continue;
        if (w[rest[j]] != blank) return restAnswer(firstLonger, w[rest[j]] > blank);
        if (tie == SQLV_EQUAL) tie = restAnswer(firstLonger, rest[j] > ' ');
    }
    return tie;
}

int compareCollatedFixed(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) {
    return compareCollated(nls, a, b, false);
}
int compareCollatedPadded(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) {
    return compareCollated(nls, a, b, true);
}

// The double-byte blank that pads a value of `codepage`: the context's
// cached ones first.
void paddingBlank(const SQLRXNLS* nls, uint16_t codepage, unsigned char* blank) {
    if (nls && codepage == nls->dbcsCodePage[1]) {
        std::memcpy(blank, nls->dbcsBlank[1], 2);
    } else if (nls && (codepage == nls->dbcsCodePage[0] || codepage == 0xFFFF)) {
        std::memcpy(blank, nls->dbcsBlank[0], 2);
    } else {
        sqlvGetDBCSBlank(blank, codepage, 0xE000);
    }
}

// Byte-wise over the shorter length, then the longer value's rest two bytes
// at a time against the double-byte blank of the shorter value's code page.
int compareDbcs(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) {
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const uint8_t *x = bytesOf(a), *y = bytesOf(b);
    const size_t i = firstDifference(x, y, n);
    if (i < n) return x[i] < y[i] ? SQLV_LESS : SQLV_GREATER;
    if (an == bn) return SQLV_EQUAL;
    const bool firstLonger = an > bn;
    unsigned char blank[2];
    paddingBlank(nls, (firstLonger ? b : a)->codepage, blank);
    const uint8_t* rest = firstLonger ? x : y;
    for (size_t j = n; j < std::max(an, bn); ++j) {
        const unsigned char padding = blank[(j - n) % 2];
        if (rest[j] != padding) return restAnswer(firstLonger, rest[j] > padding);
    }
    return SQLV_EQUAL;
}

// The Thai collation under code page 874, else the rule of code 23.
int compareThai(const SQLRXNLS* nls, const sqlz_value* a, const sqlz_value* b) {
    if (!nls || nls->codepage != SQLNLS_CP_874) return compareCollated(nls, a, b, true);
    const int rc = sqlnls_ThaiCompare(static_cast<const char*>(a->data), lengthOf(a),
                                      static_cast<const char*>(b->data), lengthOf(b));
    if (rc == SQLNLS_COLLATION_FAILED) return rc;
    return rc < 0 ? SQLV_LESS : rc > 0 ? SQLV_GREATER : SQLV_EQUAL;
}

// UTF-8 bytes, except that where a four-byte character meets another byte
// the UTF-16 order decides; blank-padded.
int compareUtf8(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    const size_t an = lengthOf(a), bn = lengthOf(b), n = std::min(an, bn);
    const uint8_t *x = bytesOf(a), *y = bytesOf(b);
    const size_t i = firstDifference(x, y, n);
    if (i < n) {
        if (x[i] < 0xF0 && y[i] < 0xF0) return x[i] < y[i] ? SQLV_LESS : SQLV_GREATER;
        return sqlnls_CompareUTF8Surrogate(x + i, y + i, an, bn, i);
    }
    return comparePadded(nullptr, a, b);
}

int compareUcaUtf16(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    return sqlnlsICUstrcollUTF16BE_UCA400(static_cast<const char*>(a->data), lengthOf(a),
                                          static_cast<const char*>(b->data), lengthOf(b));
}

int compareUcaUtf8(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    return sqlnlsICUstrcollUTF8_UCA400(static_cast<const char*>(a->data), lengthOf(a),
                                       static_cast<const char*>(b->data), lengthOf(b));
}

// Two valid packed decimals by value: +0 equals -0, 1.50 equals 1.5. The
// whole parts are compared first, then the fractions at the larger scale,
// so that nothing overflows (31 digits at scale 0 against 31 at scale 31).
int compareExact(const Exact& x, const Exact& y) {
    if (x.magnitude == 0 && y.magnitude == 0) return SQLV_EQUAL;
    if (x.negative != y.negative) return x.negative ? SQLV_LESS : SQLV_GREATER;
    const Magnitude xWhole = x.magnitude / powerOfTen(x.scale), yWhole = y.magnitude / powerOfTen(y.scale);
    const int scale = std::max(x.scale, y.scale);
    const Magnitude xFraction = x.magnitude % powerOfTen(x.scale) * powerOfTen(scale - x.scale);
    const Magnitude yFraction = y.magnitude % powerOfTen(y.scale) * powerOfTen(scale - y.scale);
    int magnitudeOrder = ordered(xWhole, yWhole);
    if (magnitudeOrder == SQLV_EQUAL) magnitudeOrder = ordered(xFraction, yFraction);
    if (magnitudeOrder == SQLV_EQUAL || !x.negative) return magnitudeOrder;
    return magnitudeOrder == SQLV_LESS ? SQLV_GREATER : SQLV_LESS;
}

int compareDecimal(const SQLRXNLS*, const sqlz_value* a, const sqlz_value* b) {
    const int precision = precisionOf(a->length), scale = scaleOf(a->length);
    const uint8_t *x = bytesOf(a), *y = bytesOf(b);
    if (!isDecimalShape(precision, scale) || !isDecimalShape(precisionOf(b->length), scaleOf(b->length)))
        return SQLO_CALL_FAILED;  // no decimal to read: unequal, like a failed call
    const int n = packedBytes(precision);
    const bool xMinus = isMinusNibble(x[n - 1] & 0x0F);
    // One shape and one sign: the digits byte-wise, as they stand.
    if (a->length == b->length && xMinus == isMinusNibble(y[n - 1] & 0x0F)) {
        int order = std::memcmp(x, y, static_cast<size_t>(n - 1));
        if (order == 0) order = (x[n - 1] >> 4) - (y[n - 1] >> 4);
        if (order == 0) return SQLV_EQUAL;
        return (order < 0) != xMinus ? SQLV_LESS : SQLV_GREATER;
    }
    Exact ex, ey;
    if (readPacked(x, precision, scale, ex) != 0 || readPacked(y, precisionOf(b->length), scaleOf(b->length), ey) != 0)
        // A digit nibble above 9, which stored keys do not hold: in byte order.
        return compareRaw(x, static_cast<size_t>(n), y, static_cast<size_t>(packedBytes(precisionOf(b->length))));
    return compareExact(ex, ey);
}

// Codes 30 to 34 and any code outside the table.
int noRoutine(int32_t compareType) {
    // The value services' component and this routine's function number; the
    // probe is the code.
    constexpr uint32_t kComponent = 0x14, kFunction = 1, kError = 2;
    sqlt_logerr_zrc(kComponent, kFunction, static_cast<uint32_t>(compareType), SQLV_NO_COMPARE_ROUTINE, kError, 0);
    return SQLV_NO_COMPARE_ROUTINE;
}

template <int32_t Code>
int noRoutineFor(const SQLRXNLS*, const sqlz_value*, const sqlz_value*) {
    return noRoutine(Code);
}

using RoutineTable = std::array<Routine, SQLV_COMPARE_CODES>;

// A routine at its code and, with the null rule in front, at its nullable code.
template <Routine Partner>
constexpr void setPair(RoutineTable& r, int32_t code, int32_t nullableCode) {
    r[static_cast<size_t>(code)] = Partner;
    r[static_cast<size_t>(nullableCode)] = nullable<Partner>;
}

// The routine of each code; codes 30 to 34 have none, and theirs says so.
constexpr RoutineTable kRoutines = [] {
    RoutineTable r{};
    static_assert(SQLV_COMPARE_UNUSED_LAST - SQLV_COMPARE_UNUSED_FIRST == 4);
    r[SQLV_COMPARE_UNUSED_FIRST] = noRoutineFor<SQLV_COMPARE_UNUSED_FIRST>;
    r[SQLV_COMPARE_UNUSED_FIRST + 1] = noRoutineFor<SQLV_COMPARE_UNUSED_FIRST + 1>;
    r[SQLV_COMPARE_UNUSED_FIRST + 2] = noRoutineFor<SQLV_COMPARE_UNUSED_FIRST + 2>;
    r[SQLV_COMPARE_UNUSED_FIRST + 3] = noRoutineFor<SQLV_COMPARE_UNUSED_FIRST + 3>;
    r[SQLV_COMPARE_UNUSED_LAST] = noRoutineFor<SQLV_COMPARE_UNUSED_LAST>;
    r[SQLV_COMPARE_UINT32] = compareNative<uint32_t>;
    setPair<compareNative<int16_t>>(r, SQLV_COMPARE_INT16, SQLV_COMPARE_INT16_NULLABLE);
    setPair<compareNative<int32_t>>(r, SQLV_COMPARE_INT32, SQLV_COMPARE_INT32_NULLABLE);
    setPair<compareDecimal>(r, SQLV_COMPARE_DECIMAL, SQLV_COMPARE_DECIMAL_NULLABLE);
    setPair<compareFloat<double>>(r, SQLV_COMPARE_DOUBLE, SQLV_COMPARE_DOUBLE_NULLABLE);
    setPair<compareFloat<float>>(r, SQLV_COMPARE_FLOAT, SQLV_COMPARE_FLOAT_NULLABLE);
    setPair<compareNative<int64_t>>(r, SQLV_COMPARE_INT64, SQLV_COMPARE_INT64_NULLABLE);
    setPair<compareBytes>(r, SQLV_COMPARE_BYTES, SQLV_COMPARE_BYTES_NULLABLE);
    // Codes 15 and 17 (and 21 and 23) are one order: weights, then the
    // first differing byte, so that the sort and the duplicate check agree.
    setPair<compareCollatedFixed>(r, SQLV_COMPARE_COLLATED, SQLV_COMPARE_COLLATED_NULLABLE);
    setPair<compareCollatedFixed>(r, SQLV_COMPARE_COLLATED_TIEBREAK, SQLV_COMPARE_COLLATED_TIEBREAK_NULLABLE);
    setPair<comparePadded>(r, SQLV_COMPARE_PADDED, SQLV_COMPARE_PADDED_NULLABLE);
    setPair<compareCollatedPadded>(r, SQLV_COMPARE_COLLATED_PADDED, SQLV_COMPARE_COLLATED_PADDED_NULLABLE);
    setPair<compareCollatedPadded>(r, SQLV_COMPARE_COLLATED_TIEBREAK_PADDED,
                                   SQLV_COMPARE_COLLATED_TIEBREAK_PADDED_NULLABLE);
    setPair<compareDbcs>(r, SQLV_COMPARE_DBCS, SQLV_COMPARE_DBCS_NULLABLE);
    r[SQLV_COMPARE_THAI_NULLABLE] = nullable<compareThai>;
    setPair<compareUtf8>(r, SQLV_COMPARE_UTF8, SQLV_COMPARE_UTF8_NULLABLE);
    setPair<compareUcaUtf16>(r, SQLV_COMPARE_UCA_UTF16, SQLV_COMPARE_UCA_UTF16_NULLABLE);
    setPair<compareUcaUtf8>(r, SQLV_COMPARE_UCA_UTF8, SQLV_COMPARE_UCA_UTF8_NULLABLE);
    return r;
}();

inline int compareByCode(const SQLRXNLS* nls, int32_t code, const sqlz_value* a, const sqlz_value* b) {
    // One unsigned test keeps negative codes out too.
    if (static_cast<uint32_t>(code) >= kRoutines.size()) [[unlikely]]
        return noRoutine(code);
    return kRoutines[static_cast<size_t>(code)](nls, a, b);
}

}  // namespace
}  // namespace kvt::values

extern "C" int sqlvKeyCompare(const SQLRXNLS* nls, int32_t compareType, const sqlz_value* first,
                              const sqlz_value* second) {
    return kvt::values::compareByCode(nls, compareType, first, second);
}

namespace kvt::values {
namespace {

// A descending part turns less into greater and every other unequal answer
// into less.
int oriented(int answer, uint16_t order) {
    if (order == 0 || answer == SQLV_EQUAL) return answer;
    return answer == SQLV_LESS ? SQLV_GREATER : SQLV_LESS;
}

int comparePart(const SQLRXNLS* nls, const SQLV_KEY_PART& part, const sqlz_value* first, const sqlz_value* second) {
    return oriented(compareByCode(nls, part.compareType, first + part.column, second + part.column), part.order);
}

// Every part in turn: the first one that is not equal decides.
__attribute__((noinline)) int compareEveryPart(const SQLRXNLS* nls, const SQLV_KEY_PART* parts, uint32_t count,
                                               const sqlz_value* first, const sqlz_value* second) {
    for (uint32_t i = 0; i < count; ++i)
        if (const int answer = comparePart(nls, parts[i], first, second); answer != SQLV_EQUAL) return answer;
    return SQLV_EQUAL;
}

}  // namespace
}  // namespace kvt::values

extern "C" int sqlvKeyCompareParts(const SQLRXNLS* nls, const SQLV_KEY_PART* parts, uint32_t count,
                                   const sqlz_value* first, const sqlz_value* second) {
    using namespace kvt::values;
    // A key of one ascending part is the routine's answer, by a tail call:
    // no more than one indexed call for the commonest key.
    if (count == 1 && parts->order == 0)
        return compareByCode(nls, parts->compareType, first + parts->column, second + parts->column);
    return compareEveryPart(nls, parts, count, first, second);
}
