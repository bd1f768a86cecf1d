// sqlrxa2l, sqlrxa2ll, sqlrxa2f and sqlrxa2d: text to integers, floating-point
// numbers and packed decimals.
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fieldtext.h"
#include "kvtnumbers.h"
#include "numbertext.h"
#include "sqlr.h"

namespace kvt::values {
namespace {

// The number of a field, or the code of a field that holds none.
int readField(const char* text, uint32_t length, NumberText& number) {
    const std::string_view field = trimmedField(text, length);
    if (field.empty()) return SQLR_EMPTY_FIELD;
    std::optional<NumberText> read = readNumber(field);
    if (!read) return SQLR_NOT_A_NUMBER;
    number = *read;
    return 0;
}

// An integer field within [min, max].
int readInteger(const char* text, uint32_t length, int64_t min, int64_t max, int64_t& value) {
    NumberText n;
    if (int rc = readField(text, length, n)) return rc;
    if (n.hasPoint || n.hasExponent) return SQLR_NOT_A_NUMBER;
    // The magnitude is gathered unsigned, so that the lowest value (one more
    // than the highest) is read too.
    const uint64_t limit = n.negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
    uint64_t magnitude = 0;
    for (char c : n.whole) {
        const auto digit = static_cast<uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) return SQLR_NUMBER_OVERFLOW;
        magnitude = magnitude * 10 + digit;
    }
    value = !n.negative ? static_cast<int64_t>(magnitude)
            : magnitude == limit ? min
                                 : -static_cast<int64_t>(magnitude);
    return 0;
}

// The C locale, whose decimal point strtod reads whatever the process locale says.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The packed decimal of `digits` (precision = its length): a leading zero
// nibble when the precision is even, the sign in the last low nibble.
void pack(const std::string& digits, bool negative, uint8_t* packed) {
    std::string nibbles = (digits.size() % 2 == 0 ? "0" : "") + digits;
    const size_t bytes = (digits.size() + 2) / 2;
    for (size_t i = 0; i < bytes; ++i) {
        const int high = nibbles[2 * i] - '0';
        const int low = 2 * i + 1 < nibbles.size() ? nibbles[2 * i + 1] - '0' : (negative ? 0xD : 0xC);
        packed[i] = static_cast<uint8_t>(high << 4 | low);
    }
}

}  // namespace
}  // namespace kvt::values

using kvt::values::NumberText;

extern "C" int sqlrxa2l(const char* text, uint32_t length, int32_t* value) {
    int64_t read = 0;
    const int rc = kvt::values::readInteger(text, length, INT32_MIN, INT32_MAX, read);
    if (rc == 0) *value = static_cast<int32_t>(read);
    return rc;
}

extern "C" int sqlrxa2ll(const char* text, uint32_t length, int64_t* value) {
    return kvt::values::readInteger(text, length, INT64_MIN, INT64_MAX, *value);
}

extern "C" int sqlrxa2f(const char* text, uint32_t length, void* value, uint32_t size) {
    if (size != sizeof(float) && size != sizeof(double)) return SQLO_CALL_FAILED;
    NumberText n;
    if (int rc = kvt::values::readField(text, length, n)) return rc;
    // The grammar is checked: strtod reads nothing else (no "inf", no hexadecimal).
    const std::string field(kvt::values::trimmedField(text, length));
    errno = 0;
    const double read = strtod_l(field.c_str(), nullptr, kvt::values::cLocale());
    if (errno == ERANGE && std::isinf(read)) return SQLR_NUMBER_OVERFLOW;  // else it vanished toward 0
    if (size == sizeof(double)) {
        std::memcpy(value, &read, sizeof read);
        return 0;
    }
    const auto narrow = static_cast<float>(read);
    if (std::isinf(narrow)) return SQLR_NUMBER_OVERFLOW;
    std::memcpy(value, &narrow, sizeof narrow);
    return 0;
}

extern "C" int sqlrxa2d(const char* text, uint32_t length, uint8_t* packed, int32_t* precision, int32_t* scale) {
    NumberText n;
    if (int rc = kvt::values::readField(text, length, n)) return rc;
    // The digits without leading zeros, and the scale that the point and the
    // exponent give them.
    std::string digits = std::string(n.whole) + std::string(n.fraction);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    long places = static_cast<long>(n.fraction.size()) - n.exponent;
    const bool zero = digits.empty();
    if (zero) places = std::clamp(places, 0L, static_cast<long>(SQLR_MAX_DECIMAL_DIGITS));
    if (places > SQLR_MAX_DECIMAL_DIGITS) return SQLR_NUMBER_OVERFLOW;
    if (places < 0) {
        // The exponent moves the point right of the last digit.
        if (static_cast<long>(digits.size()) - places > SQLR_MAX_DECIMAL_DIGITS) return SQLR_NUMBER_OVERFLOW;
        digits.append(static_cast<size_t>(-places), '0');
        places = 0;
    }
    // Every place after the point counts, and at least one digit stands.
    const size_t wanted = std::max<size_t>({digits.size(), static_cast<size_t>(places), 1});
    if (wanted > SQLR_MAX_DECIMAL_DIGITS) return SQLR_NUMBER_OVERFLOW;
    digits.insert(0, wanted - digits.size(), '0');
    kvt::values::pack(digits, n.negative && !zero, packed);
    *precision = static_cast<int32_t>(digits.size());
    *scale = static_cast<int32_t>(places);
    return 0;
}
