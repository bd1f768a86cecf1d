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

}  // namespace

extern "C" int sqlvdate2char(const uint8_t* date, int32_t, char* text) {
    const std::optional<DateFields> d = unpackDate(date);
    if (!d) return SQLV_DATE_NOT_VALID;
    std::snprintf(text, SQLV_DATE_TEXT_SIZE, "%04d-%02d-%02d", d->year, d->month, d->day);
    return 0;
}

extern "C" int sqlvtime2char(const uint8_t* time, int32_t form, char* text) {
    const std::optional<TimeFields> t = unpackTime(time);
    if (!t) return SQLV_TIME_NOT_VALID;
    const char s = formOf(form).time;
    std::snprintf(text, SQLV_TIME_TEXT_SIZE, "%02d%c%02d%c%02d", t->hour, s, t->minute, s, t->second);
    return 0;
}

extern "C" int sqlvstmp2char(const uint8_t* timestamp, int32_t form, char* text) {
    const std::optional<TimestampFields> v = unpackTimestamp(timestamp);
    if (!v) return SQLV_TIMESTAMP_NOT_VALID;
    const Form f = formOf(form);
    std::snprintf(text, SQLV_TIMESTAMP_TEXT_SIZE, "%04d-%02d-%02d%c%02d%c%02d%c%02d.%06d", v->date.year,
                  v->date.month, v->date.day, f.between, v->time.hour, f.time, v->time.minute, f.time,
                  v->time.second, v->microseconds);
    return 0;
}
