/*
 * Converts between fixed-layout time texts, calendar fields and seconds since 1970. The exported
 * calls read a text with readIso, go through seconds where a zone or a number is involved, and
 * come back through fieldsOf and writeIso. Reader, writer and digit copier share one table of
 * offsets, so the layout is stated once. A call that fails answers SQLZ_BAD_TIME before it touches
 * the caller's output.
 */
#include "isotime.h"

#include <chrono>
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlotime.h"

namespace kvt {
namespace {

using namespace std::chrono;

// Reads `count` digits at `text` into `value`; false when one is missing.
bool digits(const char* text, int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        // The terminator is no digit either, so a text that ends early stops the loop there and
        // nothing beyond it is read.
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

constexpr int64_t kSecondsPerDay = 86400;

// The fields of "yyyy-mm-dd-hh.mm.ss": offset, width and the separator after.
constexpr struct {
    // The order of the entries matters: readIso and writeIso pair entry i with the i-th of year,
    // month, day, hour, minute and second.
    int at, width;
    char after;
} kIsoParts[] = {{0, 4, '-'}, {5, 2, '-'}, {8, 2, '-'}, {11, 2, '.'}, {14, 2, '.'}, {17, 2, '\0'}};

}  // namespace

std::optional<IsoFields> readIso(const char* text) {
    if (!text) return std::nullopt;
    int value[6];
    for (int i = 0; i < 6; ++i) {
        const auto& p = kIsoParts[i];
        if (!digits(text + p.at, p.width, value[i])) return std::nullopt;
        // The last entry has no separator of its own; what follows the seconds, at offset 19, is
        // decided after the loop.
        if (p.after && text[p.at + p.width] != p.after) return std::nullopt;
    }
    IsoFields t;
    if (text[19] == '.') {
        // A fraction has exactly six digits: ".5" fails at its second place, and a seventh digit
        // fails the terminator test.
        if (!digits(text + 20, 6, t.microsecond) || text[26] != '\0') return std::nullopt;
    } else if (text[19] != '\0') {
        return std::nullopt;
    }
    year_month_day date{year(value[0]), month(static_cast<unsigned>(value[1])), day(static_cast<unsigned>(value[2]))};
    // date.ok() knows month lengths and leap years, so 2023-02-29 is refused, but it accepts year
    // 0, hence the separate test. Hour 24 and second 60 are refused too.
    if (value[0] < 1 || !date.ok() || value[3] > 23 || value[4] > 59 || value[5] > 59) return std::nullopt;
    // std::tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    t.fields.tm_year = value[0] - 1900;
    t.fields.tm_mon = value[1] - 1;
    t.fields.tm_mday = value[2];
    t.fields.tm_hour = value[3];
    t.fields.tm_min = value[4];
    t.fields.tm_sec = value[5];
    return t;
}

char* putDigits(char* out, int value, int width) {
    // Filled from the right, which pads with zeros: 7 in width 2 becomes "07". `value` must not be
    // negative, as its remainders would give characters below '0'.
    for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
    return out + width;
}

void writeIso(const IsoFields& t, char* text) {
    const int values[] = {t.fields.tm_year + 1900, t.fields.tm_mon + 1, t.fields.tm_mday,
                          t.fields.tm_hour,        t.fields.tm_min,     t.fields.tm_sec};
    // The fraction is written even when it is zero, so the text takes 27 bytes: 19, the point, six
    // digits and the terminator.
    for (int i = 0; i < 6; ++i) {
        char* end = putDigits(text + kIsoParts[i].at, values[i], kIsoParts[i].width);
        *end = i < 5 ? kIsoParts[i].after : '.';
    }
    *putDigits(text + 20, t.microsecond, 6) = '\0';
}

int64_t utcSeconds(const std::tm& f) {
    // Plain calendar arithmetic, free of the process's time zone. 1970-01-02 at 01:00:00 gives 1 *
    // 86400 + 3600 = 90000; dates before 1970 come out negative.
    sys_days date{year(f.tm_year + 1900) / month(static_cast<unsigned>(f.tm_mon + 1)) /
                  day(static_cast<unsigned>(f.tm_mday))};
    return date.time_since_epoch().count() * kSecondsPerDay + f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
}

std::optional<IsoFields> fieldsOf(int64_t seconds, int microsecond, bool local) {
    // The years 1 to 9999 as seconds since 1970.
    constexpr int64_t kFirst = -62135596800, kEnd = 253402300800;
    if (seconds < kFirst || seconds >= kEnd) return std::nullopt;
    IsoFields t;
    t.microsecond = microsecond;
    const std::time_t value = static_cast<std::time_t>(seconds);
    if (!(local ? localtime_r(&value, &t.fields) : gmtime_r(&value, &t.fields))) return std::nullopt;
    // The zone's offset can push a moment near either limit into year 0 or 10000, which four
    // digits cannot hold, so the year is tested again after the conversion.
    if (t.fields.tm_year + 1900 < 1 || t.fields.tm_year + 1900 > 9999) return std::nullopt;
    return t;
}

}  // namespace kvt

using kvt::IsoFields;

extern "C" KVT_EXPORT int sqlzLongTimeToISO(int64_t time, char* iso) {
    std::optional<IsoFields> t = kvt::fieldsOf(time, 0, false);
    if (!t) return SQLZ_BAD_TIME;
    kvt::writeIso(*t, iso);
    return 0;
}

extern "C" KVT_EXPORT int sqlzISOTimeToLong(const char* iso, int64_t* time) {
    std::optional<IsoFields> t = kvt::readIso(iso);
    if (!t) return SQLZ_BAD_TIME;
    *time = kvt::utcSeconds(t->fields);
    return 0;
}

extern "C" KVT_EXPORT int sqlzConvertISOLocalToGMTTime(const char* local, char* gmt) {
    std::optional<IsoFields> t = kvt::readIso(local);
    if (!t) return SQLZ_BAD_TIME;
    t->fields.tm_isdst = -1;  // the zone's rules say whether summer time holds
    std::tm fields = t->fields;
    const std::time_t seconds = std::mktime(&fields);
    std::optional<IsoFields> utc = kvt::fieldsOf(seconds, t->microsecond, false);
    // mktime reports failure as -1, which fieldsOf would accept as the last second of 1969, so it
    // is tested by itself.
    if (seconds == static_cast<std::time_t>(-1) || !utc) return SQLZ_BAD_TIME;
    kvt::writeIso(*utc, gmt);
    return 0;
}

extern "C" KVT_EXPORT int sqlzConvertISOGMTToLocalTime(const char* gmt, char* local) {
    std::optional<IsoFields> t = kvt::readIso(gmt);
    if (!t) return SQLZ_BAD_TIME;
    // Microseconds travel beside the seconds unchanged, since the conversion moves whole seconds
    // only.
    std::optional<IsoFields> there = kvt::fieldsOf(kvt::utcSeconds(t->fields), t->microsecond, true);
    if (!there) return SQLZ_BAD_TIME;
    kvt::writeIso(*there, local);
    return 0;
}

extern "C" KVT_EXPORT int sqlzISOToDigits(const char* iso, char* digits) {
    // Reading first proves that every offset copied below lies inside the text.
    // "2024-03-05-06.07.08" gives "20240305060708", 15 bytes with the terminator; a fraction is
    // checked but not copied.
    std::optional<IsoFields> t = kvt::readIso(iso);
    if (!t) return SQLZ_BAD_TIME;
    // The fourteen digits are the text's own, without its separators.
    char* out = digits;
    for (const auto& p : kvt::kIsoParts) out = static_cast<char*>(std::memcpy(out, iso + p.at, p.width)) + p.width;
    *out = '\0';
    return 0;
}
