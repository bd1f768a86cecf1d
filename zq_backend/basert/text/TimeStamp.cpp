#include "TimeStamp.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include <sqltypes.h>

#include "RuntimeClock.h"

namespace {

// The largest count the unsigned 32-bit stamp holds (2106-02-07 06:28:15 UTC).
constexpr std::time_t kLastRepresentable = UINT32_MAX;

bool representable(std::time_t t) { return t >= 0 && t <= kLastRepresentable; }

// The offset from UTC, in seconds, in force at t.
long offsetAt(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

// offsetAt through a small per-thread cache of half days (counted from the
// epoch, UTC): a half day whose first and last second have the same offset
// has that offset throughout, since zones change their offset at most once
// within a day. A half day with a change is never cached. Every fetched time
// stamp asks for three offsets, mostly of the same few half days, and each
// localtime_r costs far more than the look-up. The cache belongs to the
// zone that tzset last loaded: a program (or a test) that sets TZ and calls
// tzset again gets the offsets of the new zone.
long cachedOffsetAt(std::time_t t) {
    constexpr std::time_t kHalfDay = 43200;
    struct Entry {
        std::time_t halfDay;
        long offset;
        bool held;
    };
    struct Zone {
        const char* standardName;
        const char* daylightName;
        long west;
        int hasDaylight;
        bool operator==(const Zone&) const = default;
    };
    static thread_local Entry entries[4] = {};
    static thread_local unsigned next = 0;
    static thread_local Zone cachedZone{};
    const Zone zone{tzname[0], tzname[1], timezone, daylight};
    if (!(zone == cachedZone)) {
        for (Entry& e : entries) e.held = false;
        cachedZone = zone;
    }
    const std::time_t halfDay = t / kHalfDay - (t % kHalfDay < 0 ? 1 : 0);
    for (const Entry& e : entries)
        if (e.held && e.halfDay == halfDay) return e.offset;
    const std::time_t first = halfDay * kHalfDay;
    const long offset = offsetAt(first);
    if (offsetAt(first + kHalfDay - 1) != offset) return offsetAt(t);
    entries[next++ % 4] = {halfDay, offset, true};
    return offset;
}

// The count of the fields read as UTC, normalised as the calendar does: a
// month outside 0-11 moves into the year, the other fields count on. This is
// what timegm gives, by the proleptic Gregorian calendar's arithmetic and
// without timegm's normalising passes, which cost more than the rest of a
// fetched stamp's conversion together.
std::time_t utcCount(const std::tm& t) {
    long long year = t.tm_year + 1900LL + t.tm_mon / 12;
    int month = t.tm_mon % 12;
    if (month < 0) {
        month += 12;
        --year;
    }
    // Years counted from March, so that the leap day ends them; 400-year eras.
    const long long y = month < 2 ? year - 1 : year;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * ((month + 10) % 12) + 2) / 5 + t.tm_mday - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097 + dayOfEra - 719468;  // 719468: 0000-03-01 to 1970-01-01
    return static_cast<std::time_t>(days * 86400 + t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec);
}

// The count whose local wall-clock time the fields give (normalised as the
// calendar does), found with localtime_r alone: mktime reads the zone again
// at every call while TZ is unset, and a fetched time stamp is converted
// once per row. An hour that the clocks repeat gives its first occurrence;
// an hour that they skip is read with the offset before the change, as if
// the clocks had not been changed yet (the wall clock then shows an hour
// later).
std::time_t wallClockToTime(const std::tm& wall) {
    static const bool zoneLoaded = (tzset(), true);  // once per process
    (void)zoneLoaded;
    constexpr std::time_t kDay = 86400;
    const std::time_t asUtc = utcCount(wall);
    // Zones change their offset at most once within a day: the offsets a day
    // before and a day after are the only candidates, the larger (the earlier
    // count) first.
    const long before = cachedOffsetAt(asUtc - kDay), after = cachedOffsetAt(asUtc + kDay);
    for (long offset : {std::max(before, after), std::min(before, after)})
        if (cachedOffsetAt(asUtc - offset) == offset) return asUtc - offset;
    return asUtc - before;
}

}  // namespace

// The runtime's clock: a program under test may run on a scaled or manual clock.
void TimeStamp::timeStamp() {
    store(static_cast<std::uint32_t>(std::chrono::system_clock::to_time_t(RuntimeClock::now())));
}

bool TimeStamp::brokenDown(std::tm& tm) const {
    const std::time_t t = raw();
    return localtime_r(&t, &tm) != nullptr;
}

// First of every change: raise a count below five hours after the epoch, so
// that local time in zones west of UTC stays after the epoch. It stays raised
// even when the change then fails.
void TimeStamp::applyFloor() {
    if (raw() < kFloor) store(kFloor);
}

// Last step: store a converted time when the stamp can hold it.
int TimeStamp::storeConverted(std::time_t t) {
    if (t == static_cast<std::time_t>(-1) || !representable(t)) return kUnrepresentable;
    store(static_cast<std::uint32_t>(t));
    return 0;
}

// One calendar change: floor, local time, let `fields` change the
// broken-down time and convert it back; store the result.
template <class Change>
int TimeStamp::change(Change&& fields) {
    applyFloor();
    std::tm tm{};
    if (!brokenDown(tm)) return kUnrepresentable;
    return storeConverted(fields(tm));
}

namespace {

// Converts fields that carry the old value's daylight-saving flag. Across a
// change of clocks that flag is wrong for the new time and the wall clock
// comes out an hour off: then convert the fields again under the flag that
// the conversion found, and keep that result when the flag holds for it (in
// the hour that the clocks skip it does not, and the first result stands).
std::time_t convertKeepingWallClock(std::tm tm) {
    const std::tm asked = tm;
    const std::time_t first = std::mktime(&tm);
    if (first == static_cast<std::time_t>(-1) || tm.tm_isdst < 0 || tm.tm_isdst == asked.tm_isdst)
        return first;
    std::tm again = asked;
    again.tm_isdst = tm.tm_isdst;
    const std::time_t second = std::mktime(&again);
    return second != static_cast<std::time_t>(-1) && again.tm_isdst == tm.tm_isdst ? second : first;
}

}  // namespace

int TimeStamp::changeField(int std::tm::*field, int value, bool add) {
    return change([&](std::tm& tm) {
        tm.*field = add ? tm.*field + value : value;
        return convertKeepingWallClock(tm);
    });
}

int TimeStamp::elapse(int std::tm::*field, int n) {
    return change([&](std::tm& tm) {
        tm.*field += n;
        return std::mktime(&tm);
    });
}

int TimeStamp::setClock(int hours, const int* minutes, const int* seconds) {
    return change([&](std::tm& tm) {
        tm.tm_hour = hours;
        if (minutes) tm.tm_min = *minutes;
        if (seconds) tm.tm_sec = *seconds;
        return convertKeepingWallClock(tm);
    });
}

int TimeStamp::set_time(int hours, int minutes, int seconds) {
    return setClock(hours, &minutes, &seconds);
}

int TimeStamp::set_hours(int hours) { return setClock(hours, nullptr, nullptr); }

// One hour on from the last hour of daylight-saving time would land on the
// same wall-clock hour (the clock was set back): the hourly step goes on to
// the next wall-clock hour, so hourly increments always move the clock on.
// Other hour increments move in elapsed time.
int TimeStamp::incr_hours(int n) {
    return n == 1 ? changeField(&std::tm::tm_hour, 1, true) : elapse(&std::tm::tm_hour, n);
}

int TimeStamp::set_year(int v) { return changeField(&std::tm::tm_year, v, false); }
int TimeStamp::set_month(int v) { return changeField(&std::tm::tm_mon, v - 1, false); }
int TimeStamp::set_day(int v) { return changeField(&std::tm::tm_mday, v, false); }
int TimeStamp::set_minutes(int v) { return changeField(&std::tm::tm_min, v, false); }
int TimeStamp::set_seconds(int v) { return changeField(&std::tm::tm_sec, v, false); }
int TimeStamp::incr_year(int n) { return changeField(&std::tm::tm_year, n, true); }
int TimeStamp::incr_month(int n) { return changeField(&std::tm::tm_mon, n, true); }
int TimeStamp::incr_day(int n) { return changeField(&std::tm::tm_mday, n, true); }
int TimeStamp::incr_minutes(int n) { return elapse(&std::tm::tm_min, n); }
int TimeStamp::incr_seconds(int n) { return elapse(&std::tm::tm_sec, n); }

int TimeStamp::set_date(int month, int day, int yearsSince1900) {
    return change([&](std::tm& tm) {
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_year = yearsSince1900;
        return convertKeepingWallClock(tm);
    });
}

std::tm TimeStamp::local() const {
    std::tm tm{};
    brokenDown(tm);
    return tm;
}

int TimeStamp::get_year() const { return local().tm_year; }
int TimeStamp::get_month() const { return local().tm_mon + 1; }
int TimeStamp::get_day() const { return local().tm_mday; }
int TimeStamp::get_hours() const { return local().tm_hour; }
int TimeStamp::get_minutes() const { return local().tm_min; }
int TimeStamp::get_seconds() const { return local().tm_sec; }
int TimeStamp::get_dayOfWeek() const { return local().tm_wday; }
int TimeStamp::get_dayOfYear() const { return local().tm_yday + 1; }

ZQSTRING TimeStamp::toString() const {
    const std::tm tm = local();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%d:%d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return ZQSTRING(buf);
}

ZQSTRING TimeStamp::toStringKVT() const {
    const std::tm tm = local();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d-%02d.%02d.%02d.000000", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return ZQSTRING(buf);
}

void TimeStamp::toOdbc(TIMESTAMP_STRUCT& ts) const {
    const std::tm tm = local();
    ts.year = static_cast<SQLSMALLINT>(tm.tm_year + 1900);
    ts.month = static_cast<SQLUSMALLINT>(tm.tm_mon + 1);
    ts.day = static_cast<SQLUSMALLINT>(tm.tm_mday);
    ts.hour = static_cast<SQLUSMALLINT>(tm.tm_hour);
    ts.minute = static_cast<SQLUSMALLINT>(tm.tm_min);
    ts.second = static_cast<SQLUSMALLINT>(tm.tm_sec);
    ts.fraction = 0;
}

void TimeStamp::fromOdbc(const TIMESTAMP_STRUCT& ts) {
    std::tm wall{};
    wall.tm_year = ts.year - 1900;
    wall.tm_mon = ts.month - 1;
    wall.tm_mday = ts.day;
    wall.tm_hour = ts.hour;
    wall.tm_min = ts.minute;
    wall.tm_sec = ts.second;
    if (const std::time_t t = wallClockToTime(wall); representable(t)) {
        store(static_cast<std::uint32_t>(t));
        return;
    }
    // A date the stamp cannot hold: the date part stays as it was, the time is set.
    set_date(ts.month, ts.day, ts.year - 1900);
    set_time(ts.hour, ts.minute, ts.second);
}

std::ostream& operator<<(std::ostream& os, const TimeStamp& ts) {
    return os << ts.get_Stamp();
}
