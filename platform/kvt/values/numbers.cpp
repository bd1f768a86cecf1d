// Numbers between the numeric types (sqlvcnum), packed decimals between
// shapes (sqlvpdc2dec) and the fixed text of a packed decimal
// (sqlrxDecToCharWithDelimiter).
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kvtnumbers.h"
#include "numbervalue.h"
#include "sqlr.h"
#include "sqlv.h"

namespace kvt::values {
namespace {

// The value is copied out byte by byte, so `data` may lie at any address; reading through a cast
// pointer would need the alignment of T.
template <class T>
T readNative(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// The counterpart of readNative: it writes sizeof(T) bytes in the machine's byte order, at an
// address of any alignment.
template <class T>
void writeNative(void* data, T value) {
    std::memcpy(data, &value, sizeof value);
}

Exact exactOfInteger(int64_t value) {
    const bool negative = value < 0;
    // Through 128 bits, so that the lowest value has a magnitude too.
    const __int128 wide = value;
    return Exact{static_cast<Magnitude>(negative ? -wide : wide), negative, 0};
}

// An integer of type T: floats cut toward zero, decimals lose their fraction.
template <class T>
int storeInteger(const Number& number, void* data) {
    // Held in 128 bits, so that -kMin can be formed for BIGINT as well.
    constexpr __int128 kMin = std::numeric_limits<T>::min(), kMax = std::numeric_limits<T>::max();
    if (number.floating) {
        // Asked for on its own: a NaN fails both comparisons below and would be answered as an
        // overflow.
        if (std::isnan(number.real)) return SQLR_NOT_A_NUMBER;
        // Cut before the limits are checked, so that 32767.9 still goes into a SMALLINT as 32767
        // while 32768.0 is refused. For BIGINT, kMax becomes 2^63 as a double and adding 1 leaves
        // it there, so the upper limit holds for it too.
        const double whole = std::trunc(number.real);
        // Both limits are powers of two, exact as doubles: [min, max + 1).
        if (!(whole >= static_cast<double>(kMin) && whole < static_cast<double>(kMax) + 1.0))
            return SQLR_NUMBER_OVERFLOW;
        writeNative<T>(data, static_cast<T>(whole));
        return 0;
    }
    Exact value = number.exact;
    // The answer is not needed: going down to scale 0 only shrinks the magnitude, and the limits
    // below are tighter than 38 digits. A value such as -0.5 ends as plain zero here.
    rescale(value, kMaxMagnitudeDigits, 0);
    // The lowest value has a magnitude one above the highest: for a SMALLINT, 32768 passes when
    // negative and overflows when positive.
    const Magnitude limit = static_cast<Magnitude>(value.negative ? -kMin : kMax);
    if (value.magnitude > limit) return SQLR_NUMBER_OVERFLOW;
    const __int128 signedValue = value.negative ? -static_cast<__int128>(value.magnitude)
                                                : static_cast<__int128>(value.magnitude);
    writeNative<T>(data, static_cast<T>(signedValue));
    return 0;
}

// The powers of ten that doubles hold exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLastExactPower = 22;

// A float as an exact value of `scale` places at once, where one decimal of
// at most 15 digits at that scale reads back as the float: no other decimal
// of at most 15 digits does (a double tells 15 digits apart), so it is the
// float's shortest text, which exactOfFloat would give.
bool exactOfFloatAtScale(double real, int scale, Exact& exact) {
    // Infinities and NaN are left to exactOfFloat, which has the answer codes for them. The scale
    // is not negative, as storeDecimal has checked the shape.
    if (scale > kLastExactPower || !std::isfinite(real)) return false;
    // The nearest whole count of units is only a candidate. 0.3 at scale 2 gives 30, and 30 / 100
    // is 0.3 again. 0.375 gives 38, but 0.38 is another float, so the value goes through
    // exactOfFloat and is cut to 0.37, not rounded up.
    const double scaled = std::nearbyint(std::fabs(real) * kExactPowers[scale]);
    if (!(scaled < 1e15) || scaled / kExactPowers[scale] != std::fabs(real)) return false;
    // The sign bit is taken rather than a comparison with zero, so that -0.0 keeps its sign.
    exact = Exact{static_cast<Magnitude>(static_cast<uint64_t>(scaled)), std::signbit(real), scale};
    return true;
}

int storeDecimal(const Number& number, const sqlz_value& target) {
    const int precision = precisionOf(target.length), scale = scaleOf(target.length);
    if (!isDecimalShape(precision, scale)) return SQLO_CALL_FAILED;
    Exact value = number.exact;
    if (number.floating && !exactOfFloatAtScale(number.real, scale, value))
        if (int rc = exactOfFloat(number.real, value)) return rc;
    // For DECIMAL(5,2), 123.456 arrives as 123456 at scale 3 and is cut to 12345, while 1234.5
    // arrives as 123450, one digit too many. The check has to come before writePacked, which would
    // drop the leading digits that find no room.
    if (!rescale(value, precision, scale)) return SQLR_NUMBER_OVERFLOW;
    writePacked(value, precision, static_cast<uint8_t*>(target.data));
    return 0;
}

// The double nearest to an exact value. Digits and a power of ten that
// doubles hold exactly (up to 2^53 and 10^22) give it by one division, which
// rounds correctly; other values read their digits back as text.
double floatOfExact(const Exact& value) {
    if (value.magnitude <= (Magnitude{1} << 53) && value.scale >= 0 && value.scale <= kLastExactPower) {
        const double real = static_cast<double>(static_cast<uint64_t>(value.magnitude)) / kExactPowers[value.scale];
        return value.negative ? -real : real;
    }
    // Built as digits and exponent without a point, such as 12345678901234567890e-2. The sign, up
    // to 39 digits, "e-" and the scale fit the 48 characters.
    char text[kNumberTextSize];
    int n = 0;
    if (value.negative) text[n++] = '-';
    n += digitsOf(value.magnitude, text + n);
    text[n++] = 'e';
    text[n++] = '-';
    n = static_cast<int>(std::to_chars(text + n, text + sizeof text, value.scale).ptr - text);
    double real = 0;
    std::from_chars(text, text + n, real, std::chars_format::scientific);
    return real;
}

int storeFloat(const Number& number, const sqlz_value& target) {
    const double real = number.floating ? number.real : floatOfExact(number.exact);
    if (floatWidth(target) == 8) {
        writeNative<double>(target.data, real);
        return 0;
    }
    // An infinity passes and stays one; a finite double above FLT_MAX is refused, since it lies
    // outside the finite range of a float.
    if (std::isfinite(real) && std::fabs(real) > FLT_MAX) return SQLR_NUMBER_OVERFLOW;
    writeNative<float>(target.data, static_cast<float>(real));
    return 0;
}

}  // namespace

// The same six types have their cases in loadNumber, storeNumber and lengthCoversType, so a type
// added here needs one in each of them.
bool isNumericType(uint16_t type) {
    switch (type) {
    case SQLV_TYPE_SMALLINT:
    case SQLV_TYPE_INTEGER:
    case SQLV_TYPE_DECIMAL:
    case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL:
    case SQLV_TYPE_BIGINT: return true;
    default: return false;
    }
}

int floatWidth(const sqlz_value& value) {
    // A DOUBLE of length 4 is thus read and written as a float, and a REAL of length 8 as a
    // double.
    if (value.length == 4 || value.length == 8) return value.length;
    return value.type == SQLV_TYPE_REAL ? 4 : 8;
}

bool lengthCoversType(const sqlz_value& value) {
    switch (value.type) {
    case SQLV_TYPE_DECIMAL: return isDecimalShape(precisionOf(value.length), scaleOf(value.length));
    case SQLV_TYPE_SMALLINT: return value.length >= 2;
    case SQLV_TYPE_INTEGER: return value.length >= 4;
    case SQLV_TYPE_BIGINT: return value.length >= 8;
    case SQLV_TYPE_DOUBLE:
    // A DOUBLE of length 6 counts as 8 bytes wide and is refused, while a REAL of length 6 counts
    // as 4 and passes.
    case SQLV_TYPE_REAL: return value.length >= floatWidth(value);
    case SQLV_TYPE_DATE: return value.length >= SQLV_DATE_SIZE;
    case SQLV_TYPE_TIME: return value.length >= SQLV_TIME_SIZE;
    case SQLV_TYPE_TIMESTAMP: return value.length >= SQLV_TIMESTAMP_SIZE;
    default: return value.length >= 0;
    }
}

int loadNumber(const sqlz_value& value, Number& number) {
    switch (value.type) {
    case SQLV_TYPE_SMALLINT: number = {false, exactOfInteger(readNative<int16_t>(value.data))}; return 0;
    case SQLV_TYPE_INTEGER: number = {false, exactOfInteger(readNative<int32_t>(value.data))}; return 0;
    case SQLV_TYPE_BIGINT: number = {false, exactOfInteger(readNative<int64_t>(value.data))}; return 0;
    case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL:
        // A float widens to double without change, but its digits are then those of the double: a
        // REAL of 0.1 becomes 0.10000000149011612 in a DECIMAL with room for them.
        number = {true, {},
                  floatWidth(value) == 8 ? readNative<double>(value.data) : readNative<float>(value.data)};
        return 0;
    case SQLV_TYPE_DECIMAL: {
        const int precision = precisionOf(value.length), scale = scaleOf(value.length);
        // Checked before readPacked, which works out from the precision how many bytes it reads.
        if (!isDecimalShape(precision, scale)) return SQLO_CALL_FAILED;
        number.floating = false;
        return readPacked(static_cast<const uint8_t*>(value.data), precision, scale, number.exact);
    }
    default: return SQLR_NOT_CONVERTIBLE;
    }
}

int storeNumber(const Number& number, const sqlz_value& target) {
    switch (target.type) {
    case SQLV_TYPE_SMALLINT: return storeInteger<int16_t>(number, target.data);
    case SQLV_TYPE_INTEGER: return storeInteger<int32_t>(number, target.data);
    case SQLV_TYPE_BIGINT: return storeInteger<int64_t>(number, target.data);
    case SQLV_TYPE_DECIMAL: return storeDecimal(number, target);
    case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL: return storeFloat(number, target);
    default: return SQLR_NOT_CONVERTIBLE;
    }
}

int exactOfFloat(double real, Exact& exact) {
    if (std::isnan(real)) return SQLR_NOT_A_NUMBER;
    if (std::isinf(real)) return SQLR_NUMBER_OVERFLOW;
    // The shortest text that reads back as the float: d.ddde[+-]xx.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, real, std::chars_format::scientific);
    const char* p = text;
    Exact value;
    value.negative = *p == '-';
    if (value.negative) ++p;
    int fraction = 0;
    bool point = false;
    for (; *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        value.magnitude = value.magnitude * 10 + static_cast<Magnitude>(*p - '0');
        fraction += point ? 1 : 0;
    }
    int exponent = 0;
    // std::from_chars takes a '-' but no '+', so a plus is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent);
    // For 1.25e-3 the digits are 125 with two after the point, which gives scale 5. Tiny floats
    // get scales far beyond any DECIMAL (1e-300 has 300), which rescale cuts to zero.
    value.scale = fraction - exponent;
    // 1.5e+3 has the digits 15 and scale -2, so it becomes 1500 at scale 0. The digits are 1 +
    // fraction and the zeros -scale: 1e+38 would need 39 places and is refused.
    if (value.scale < 0) {
        // Zeros after the digits: at most 38 digits in all.
        if (value.magnitude != 0 && 1 + fraction - value.scale > kMaxMagnitudeDigits) return SQLR_NUMBER_OVERFLOW;
        value.magnitude *= powerOfTen(std::min(-value.scale, kMaxMagnitudeDigits));
        value.scale = 0;
    }
    exact = value;
    return 0;
}

// Callers go by the returned length, since an exact number, an infinity and a NaN get no
// terminating zero.
int textOfNumber(const Number& number, char* text) {
    if (number.floating) {
        // The shortest text, its exponent without '+' and leading zeros.
        char form[32];
        const auto written = std::to_chars(form, form + sizeof form, number.real, std::chars_format::scientific);
        const char* e = static_cast<const char*>(std::memchr(form, 'e', static_cast<size_t>(written.ptr - form)));
        if (!e) {  // inf or nan
            const size_t n = static_cast<size_t>(written.ptr - form);
            std::memcpy(text, form, n);
            return static_cast<int>(n);
        }
        int exponent = 0;
        std::from_chars(e + 1 + (e[1] == '+'), written.ptr, exponent);
        const int mantissa = static_cast<int>(e - form);
        std::memcpy(text, form, static_cast<size_t>(mantissa));
        return mantissa + std::snprintf(text + mantissa, kNumberTextSize - static_cast<size_t>(mantissa), "E%d",
                                        exponent);
    }
    const Exact& value = number.exact;
    char digits[40];
    const int count = digitsOf(value.magnitude, digits);
    int n = 0;
    if (value.negative && value.magnitude != 0) text[n++] = '-';
    // At least one digit before the point; the point before the scale's digits.
    const int shown = std::max(count, value.scale + 1);
    // For 5 at scale 2, count is 1 and shown is 3: two zeros are filled in, with the point before
    // the second, which gives 0.05.
    for (int i = 0; i < shown; ++i) {
        if (value.scale > 0 && i == shown - value.scale) text[n++] = '.';
        const int fromEnd = shown - i;
        text[n++] = fromEnd <= count ? digits[count - fromEnd] : '0';
    }
    return n;
}

}  // namespace kvt::values

using kvt::values::Exact;

extern "C" int sqlvcnum(const sqlz_value* from, sqlz_value* to) {
    // A null source is settled before types and lengths are looked at, and the target's data stays
    // as it was.
    if (from->flags & SQLZ_VALUE_NULL) {
        to->flags = static_cast<uint16_t>(to->flags | SQLZ_VALUE_NULL);
        return 0;
    }
    if (!kvt::values::isNumericType(from->type) || !kvt::values::isNumericType(to->type))
        return SQLR_NOT_CONVERTIBLE;
    if (!kvt::values::lengthCoversType(*from) || !kvt::values::lengthCoversType(*to)) return SQLO_CALL_FAILED;
    kvt::values::Number number;
    // The source is read whole before the target is written, so both may share the same data.
    if (int rc = kvt::values::loadNumber(*from, number)) return rc;
    return kvt::values::storeNumber(number, *to);
}

extern "C" int sqlvpdc2dec(const uint8_t* source, int32_t sourcePrecision, int32_t sourceScale, uint8_t* target,
                           int32_t targetPrecision, int32_t targetScale) {
    if (!kvt::values::isDecimalShape(sourcePrecision, sourceScale) ||
        !kvt::values::isDecimalShape(targetPrecision, targetScale))
        return SQLO_CALL_FAILED;
    Exact value;
    if (int rc = kvt::values::readPacked(source, sourcePrecision, sourceScale, value)) return rc;
    // 123.45 into DECIMAL(4,1) is cut to 123.4, but into DECIMAL(4,2) it still has five digits and
    // overflows. The target bytes are untouched then.
    if (!kvt::values::rescale(value, targetPrecision, targetScale)) return SQLR_NUMBER_OVERFLOW;
    kvt::values::writePacked(value, targetPrecision, target);
    return 0;
}

// `text` needs room for precision + 3 characters: the sign, the delimiter and the terminating zero
// besides the digits. 12.5 as DECIMAL(5,2) gives +012.50.
extern "C" int sqlrxDecToCharWithDelimiter(const uint8_t* packed, char* text, int32_t precision, int32_t scale,
                                           char delimiter) {
    if (!kvt::values::isDecimalShape(precision, scale)) return SQLO_CALL_FAILED;
    Exact value;
    if (int rc = kvt::values::readPacked(packed, precision, scale, value)) return rc;
    // Every digit of the precision, leading zeros kept: the text has a fixed width.
    char digits[40];
    const int count = kvt::values::digitsOf(value.magnitude, digits);
    int n = 0;
    text[n++] = value.negative && value.magnitude != 0 ? '-' : '+';
    for (int i = 0; i < precision; ++i) {
        // With scale equal to precision the delimiter follows the sign at once, as in +.50. With
        // scale 0 the loop ends before this place is reached, so the delimiter is added after it.
        if (i == precision - scale) text[n++] = delimiter;
        const int fromEnd = precision - i;  // the digit's place, counted from the last
        text[n++] = fromEnd <= count ? digits[count - fromEnd] : '0';
    }
    if (scale == 0) text[n++] = delimiter;
    text[n] = '\0';
    return 0;
}
