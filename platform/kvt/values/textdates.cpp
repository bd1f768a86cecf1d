// sqlvdate: text to the engine's four date bytes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "fieldtext.h"
#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlv.h"

namespace kvt::values {
namespace {

struct Date {
    int year, month, day;
};

// The number of a field of `minDigits` to `maxDigits` digits.
std::optional<int> numberOf(std::string_view digits, size_t minDigits, size_t maxDigits) {
    if (digits.size() < minDigits || digits.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A date of a year of four digits and a month and day of one or two.
std::optional<Date> dateOf(std::string_view year, std::string_view month, std::string_view day) {
    const std::optional<int> y = numberOf(year, 4, 4), m = numberOf(month, 1, 2), d = numberOf(day, 1, 2);
    if (!y || !m || !d) return std::nullopt;
    return Date{*y, *m, *d};
}

// The three fields of a date, the separator telling its form: yyyy-mm-dd,
// mm/dd/yyyy or dd.mm.yyyy.
std::optional<Date> readDate(std::string_view text) {
    const size_t first = text.find_first_of("-/.");
    if (first == std::string_view::npos) return std::nullopt;
    const char separator = text[first];
    const size_t second = text.find(separator, first + 1);
    if (second == std::string_view::npos || text.find(separator, second + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view a = text.substr(0, first), b = text.substr(first + 1, second - first - 1),
                           c = text.substr(second + 1);
    switch (separator) {
    case '-': return dateOf(a, b, c);
    case '/': return dateOf(c, a, b);
    default: return dateOf(c, b, a);
    }
}

bool isLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool exists(const Date& d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    return d.day <= kDays[d.month - 1] + (d.month == 2 && isLeap(d.year) ? 1 : 0);
}

uint8_t packedPair(int twoDigits) { return static_cast<uint8_t>((twoDigits / 10) << 4 | twoDigits % 10); }

}  // namespace
}  // namespace kvt::values

extern "C" int sqlvdate(const char* text, uint32_t length, uint8_t* date, const void*) {
    const std::string_view field = kvt::values::trimmedField(text, length);
    if (field.empty()) return SQLR_EMPTY_FIELD;
    const std::optional<kvt::values::Date> d = kvt::values::readDate(field);
    if (!d) return SQLV_DATE_NOT_VALID;
    if (!kvt::values::exists(*d)) return SQLV_DATE_OUT_OF_RANGE;
    date[0] = kvt::values::packedPair(d->year / 100);
    date[1] = kvt::values::packedPair(d->year % 100);
    date[2] = kvt::values::packedPair(d->month);
    date[3] = kvt::values::packedPair(d->day);
    return 0;
}
