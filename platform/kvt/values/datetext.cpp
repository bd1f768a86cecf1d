// sqlvdate2char, sqlvtime2char and sqlvstmp2char: the engine's date, time and
// timestamp bytes to text.
#include <cstdio>
#include <optional>

#include "datefields.h"
#include "kvtnumbers.h"
#include "sqlv.h"

using namespace kvt::values;

namespace {

// The separators of a form: between date and time, inside the time.
struct Form {
    char between, time;
};
Form formOf(int32_t form) { return form == SQLV_FORM_SQL ? Form{' ', ':'} : Form{'-', '.'}; }

// `value` as `width` decimal digits with leading zeros (the fields of an
// unpacked date or time are within their widths); the position after them.
char* digits(char* at, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    return at + width;
}

// yyyy-mm-dd, without its end.
char* dateText(char* at, const DateFields& d) {
    at = digits(at, d.year, 4);
    *at++ = '-';
    at = digits(at, d.month, 2);
    *at++ = '-';
    return digits(at, d.day, 2);
}

// hh<s>mm<s>ss, without its end.
char* timeText(char* at, const TimeFields& t, char separator) {
    at = digits(at, t.hour, 2);
    *at++ = separator;
    at = digits(at, t.minute, 2);
    *at++ = separator;
    return digits(at, t.second, 2);
}

}  // namespace

extern "C" int sqlvdate2char(const uint8_t* date, int32_t, char* text) {
    const std::optional<DateFields> d = unpackDate(date);
    if (!d) return SQLV_DATE_NOT_VALID;
    *dateText(text, *d) = '\0';
    return 0;
}

extern "C" int sqlvtime2char(const uint8_t* time, int32_t form, char* text) {
    const std::optional<TimeFields> t = unpackTime(time);
    if (!t) return SQLV_TIME_NOT_VALID;
    const char s = formOf(form).time;
    *timeText(text, *t, s) = '\0';
    return 0;
}

extern "C" int sqlvstmp2char(const uint8_t* timestamp, int32_t form, char* text) {
    const std::optional<TimestampFields> v = unpackTimestamp(timestamp);
    if (!v) return SQLV_TIMESTAMP_NOT_VALID;
    const Form f = formOf(form);
    char* at = dateText(text, v->date);
    *at++ = f.between;
    at = timeText(at, v->time, f.time);
    *at++ = '.';
    *digits(at, v->microseconds, 6) = '\0';
    return 0;
}
