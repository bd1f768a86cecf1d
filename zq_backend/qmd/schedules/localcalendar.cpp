#include "localcalendar.h"

#include <ctime>

namespace localcal {

namespace {

// Days from 1970-01-01 to the date, and back (proleptic Gregorian calendar,
// eras of 400 years of 146097 days).
long daysFromCivil(const Date& d) {
    const long y = d.year - (d.month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Date civilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long dayOfEra = z - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1)};
}

std::tm brokenDown(const WallTime& wall, int isdst) {
    std::tm tm{};
    tm.tm_year = wall.date.year - 1900;
    tm.tm_mon = wall.date.month - 1;
    tm.tm_mday = wall.date.day;
    tm.tm_hour = wall.hour;
    tm.tm_min = wall.minute;
    tm.tm_sec = wall.second;
    tm.tm_isdst = isdst;
    return tm;
}

// The instant that the wall time has under the zone's offset of that
// daylight-saving flag (mktime takes the nearest offset with the flag when
// the time has none); whether the instant shows that very wall time.
bool shows(std::int64_t instant, const WallTime& wall) {
    WallTime shown;
    return toWallTime(instant, shown) && shown.date == wall.date && shown.hour == wall.hour &&
           shown.minute == wall.minute && shown.second == wall.second;
}

bool interpret(const WallTime& wall, int isdst, std::int64_t& instant, bool& exact) {
    std::tm tm = brokenDown(wall, isdst);
    const std::time_t t = std::mktime(&tm);
    // -1 is also the last second of 1969, which no schedule runs at.
    if (t == static_cast<std::time_t>(-1)) return false;
    instant = t;
    exact = shows(t, wall);
    return true;
}

// The zone's offset from UTC and daylight-saving flag at an instant.
bool offsetAt(std::time_t t, long& offset, int& isdst) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    offset = tm.tm_gmtoff;
    isdst = tm.tm_isdst;
    return true;
}

// The instant of a wall time a day or more away from any change of the
// clocks: the zone's one reading of it. False near a change (or when it
// cannot be read), where both readings must be weighed.
bool plainInstant(const WallTime& wall, std::int64_t& instant) {
    constexpr std::time_t kDay = 86400;
    std::tm tm = brokenDown(wall, -1);
    const std::time_t t = std::mktime(&tm);
    long before = 0, at = 0, after = 0;
    int dstBefore = 0, dstAt = 0, dstAfter = 0;
    if (t == static_cast<std::time_t>(-1) || !offsetAt(t - kDay, before, dstBefore) ||
        !offsetAt(t, at, dstAt) || !offsetAt(t + kDay, after, dstAfter))
        return false;
    if (before != at || at != after || dstBefore != dstAt || dstAt != dstAfter || !shows(t, wall))
        return false;
    instant = t;
    return true;
}

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValid(const Date& d) { return d.day >= 1 && d.day <= daysInMonth(d.year, d.month); }

int dayOfWeek(const Date& d) {
    const long days = daysFromCivil(d);  // 1970-01-01 was a Thursday (4)
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

Date addDays(const Date& d, long n) { return civilFromDays(daysFromCivil(d) + n); }

Date addMonths(const Date& d, int n) {
    const long months = static_cast<long>(d.year) * 12 + (d.month - 1) + n;
    const long year = months >= 0 ? months / 12 : (months - 11) / 12;
    return {static_cast<int>(year), static_cast<int>(months - year * 12 + 1), 1};
}

int kthWeekday(int year, int month, int k, int w) {
    if (k < 1 || k > 5 || w < 1 || w > 7 || daysInMonth(year, month) == 0) return 0;
    const int first = dayOfWeek({year, month, 1});  // 0 Sunday
    const int wanted = w % 7;                       // 7 Sunday is 0
    const int day = 1 + (wanted - first + 7) % 7 + 7 * (k - 1);
    return day <= daysInMonth(year, month) ? day : 0;
}

bool toInstant(const WallTime& wall, std::int64_t& instant) {
    if (plainInstant(wall, instant)) return true;
    // The wall time under standard time and under daylight-saving time: a
    // time the clocks show once matches one of them, a repeated time both
    // (the earlier is taken), a skipped time neither.
    std::int64_t standard = 0, summer = 0;
    bool standardExact = false, summerExact = false;
    const bool haveStandard = interpret(wall, 0, standard, standardExact);
    const bool haveSummer = interpret(wall, 1, summer, summerExact);
    if (!haveStandard && !haveSummer) return false;
    if (haveStandard && standardExact && haveSummer && summerExact)
        instant = standard < summer ? standard : summer;
    else if (haveStandard && standardExact)
        instant = standard;
    else if (haveSummer && summerExact)
        instant = summer;
    else if (haveStandard && haveSummer)
        // Skipped: read under the offset before the change, the time lands
        // the gap's length later, the later of the two readings.
        instant = standard > summer ? standard : summer;
    else
        return false;
    return true;
}

bool toWallTime(std::int64_t instant, WallTime& wall) {
    const std::time_t t = static_cast<std::time_t>(instant);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    wall = {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

}  // namespace localcal
