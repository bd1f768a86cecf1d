// sqlvdate, sqlvtime and sqlvstmp: text to the engine's date, time and
// timestamp bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "datefields.h"
#include "fieldtext.h"
#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlv.h"

namespace kvt::values {
namespace {

// A date of a year of four digits and a month and day of one or two.
std::optional<DateFields> dateOf(std::string_view year, std::string_view month, std::string_view day) {
    const std::optional<int> y = numberOf(year, 4, 4), m = numberOf(month, 1, 2), d = numberOf(day, 1, 2);
    if (!y || !m || !d) return std::nullopt;
    return DateFields{*y, *m, *d};
}

// The three fields of `text` between two `separator`s, or none.
std::optional<std::array<std::string_view, 3>> threeFields(std::string_view text, char separator) {
    const size_t first = text.find(separator);
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = text.find(separator, first + 1);
    if (second == std::string_view::npos || text.find(separator, second + 1) != std::string_view::npos)
        return std::nullopt;
    return std::array<std::string_view, 3>{text.substr(0, first), text.substr(first + 1, second - first - 1),
                                           text.substr(second + 1)};
}

// The three fields of a date, the separator telling its form: yyyy-mm-dd,
// mm/dd/yyyy or dd.mm.yyyy.
std::optional<DateFields> readDate(std::string_view text) {
    // yyyy-mm-dd of ten characters, the form the engine writes, read at once.
    const auto digit = [&](size_t i) { return static_cast<unsigned>(text[i] - '0') <= 9; };
    if (text.size() == 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) &&
        digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto two = [&](size_t i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
        return DateFields{two(0) * 100 + two(2), two(5), two(8)};
    }
    const size_t first = text.find_first_of("-/.");
    if (first == std::string_view::npos) return std::nullopt;
    const char separator = text[first];
    const auto f = threeFields(text, separator);
    if (!f) return std::nullopt;
    switch (separator) {
    case '-': return dateOf((*f)[0], (*f)[1], (*f)[2]);
    case '/': return dateOf((*f)[2], (*f)[0], (*f)[1]);
    default: return dateOf((*f)[2], (*f)[1], (*f)[0]);
    }
}

// hh<separator>mm<separator>ss, the hour of one or two digits.
std::optional<TimeFields> readTime(std::string_view text, char separator, size_t minHourDigits) {
    const auto f = threeFields(text, separator);
    if (!f) return std::nullopt;
    const std::optional<int> h = numberOf((*f)[0], minHourDigits, 2), m = numberOf((*f)[1], 2, 2),
                             s = numberOf((*f)[2], 2, 2);
    if (!h || !m || !s) return std::nullopt;
    return TimeFields{*h, *m, *s};
}

// yyyy-mm-dd, then '-' and hh.mm.ss or ' ' and hh:mm:ss, then an optional
// point with up to six fraction digits.
std::optional<TimestampFields> readTimestamp(std::string_view text) {
    constexpr size_t kDate = 10, kTime = 8;
    if (text.size() < kDate + 1 + kTime) return std::nullopt;
    const char between = text[kDate];
    if (between != '-' && between != ' ') return std::nullopt;
    const std::optional<DateFields> date = readDate(text.substr(0, kDate));
    if (!date || text[4] != '-' || text[7] != '-') return std::nullopt;  // every field of full width
    const std::optional<TimeFields> time = readTime(text.substr(kDate + 1, kTime), between == '-' ? '.' : ':', 2);
    if (!time) return std::nullopt;
    std::string_view fraction = text.substr(kDate + 1 + kTime);
    int microseconds = 0;
    if (!fraction.empty()) {
        if (fraction[0] != '.' || fraction.size() > 7) return std::nullopt;
        fraction.remove_prefix(1);
        const std::optional<int> digits = numberOf(fraction, 0, 6);
        if (!digits) return std::nullopt;
        microseconds = *digits;
        for (size_t missing = 6 - fraction.size(); missing > 0; --missing) microseconds *= 10;
    }
    return TimestampFields{*date, *time, microseconds};
}

}  // namespace
}  // namespace kvt::values

using namespace kvt::values;

extern "C" int sqlvdate(const char* text, uint32_t length, uint8_t* date, const void*) {
    const std::string_view field = trimmedField(text, length);
    if (field.empty()) return SQLR_EMPTY_FIELD;
    const std::optional<DateFields> d = readDate(field);
    if (!d) return SQLV_DATE_NOT_VALID;
    if (!exists(*d)) return SQLV_DATE_OUT_OF_RANGE;
    packDate(*d, date);
    return 0;
}

extern "C" int sqlvtime(const char* text, uint32_t length, uint8_t* time) {
    const std::string_view field = trimmedField(text, length);
    if (field.empty()) return SQLR_EMPTY_FIELD;
    const char separator = field.find(':') != std::string_view::npos ? ':' : '.';
    const std::optional<TimeFields> t = readTime(field, separator, 1);
    if (!t || !exists(*t)) return SQLV_TIME_NOT_VALID;
    packTime(*t, time);
    return 0;
}

extern "C" int sqlvstmp(const char* text, uint32_t length, uint8_t* timestamp) {
    const std::string_view field = trimmedField(text, length);
    if (field.empty()) return SQLR_EMPTY_FIELD;
    const std::optional<TimestampFields> s = readTimestamp(field);
    if (!s || !exists(*s)) return SQLV_TIMESTAMP_NOT_VALID;
    packTimestamp(*s, timestamp);
    return 0;
}
