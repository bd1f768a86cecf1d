// TimeStamp: a point in time as an unsigned 32-bit count of seconds since the
// epoch, with calendar access in local time, the text forms of trace lines and
// SQL, and conversion to and from the ODBC time-stamp structure.
//
// The count is unsigned throughout, so a stamp reaches 2106-02-07 06:28:15
// UTC and keeps its time after 2038 in every form (calendar fields, texts,
// the ODBC structure, comparisons). Setters and increments return 0, or 999
// when the result cannot be held in the 32-bit stamp (before the epoch or
// after 2106-02-07 06:28:15 UTC); on 999
// the stamp keeps its value, apart from the floor of 18000 seconds that every
// change applies first. Changes of the date and the clock keep the local
// wall-clock time across changes of daylight-saving time (a day later is the
// same time of day); increments of minutes and seconds, and of hours by other
// than one, move in elapsed time. The stamp is read and written atomically,
// so one object may be shared between threads (the process-wide trace stamp is).
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <iosfwd>

#include "ZQSTRING.h"

// The ODBC time-stamp structure (TIMESTAMP_STRUCT of <sqltypes.h>), declared
// here so that users of TimeStamp do not all pull in the ODBC headers.
struct tagTIMESTAMP_STRUCT;

class TimeStamp {
public:
    static constexpr int kUnrepresentable = 999;
    static constexpr std::uint32_t kFloor = 18000;  // five hours after the epoch

    TimeStamp() { timeStamp(); }  // now, on the runtime's clock (RuntimeClock.h)
    explicit TimeStamp(unsigned long stamp) : stamp_(static_cast<std::uint32_t>(stamp)) {}
    TimeStamp(const TimeStamp& o) : stamp_(o.raw()) {}
    TimeStamp& operator=(const TimeStamp& o) {
        store(o.raw());
        return *this;
    }

    void timeStamp();  // now, on the runtime's clock
    unsigned long get_Stamp() const { return raw(); }
    void set_Stamp(unsigned long s) { store(static_cast<std::uint32_t>(s)); }

    // Years are counted from 1900; months 1 to 12; days of the week 0 (Sunday)
    // to 6; days of the year from 1.
    int get_year() const;
    int get_month() const;
    int get_day() const;
    int get_hours() const;
    int get_minutes() const;
    int get_seconds() const;
    int get_dayOfWeek() const;
    int get_dayOfYear() const;

    int set_year(int yearsSince1900);
    int set_month(int month);
    int set_day(int day);
    int set_hours(int hours);
    int set_minutes(int minutes);
    int set_seconds(int seconds);
    int set_date(int month, int day, int yearsSince1900);
    int set_time(int hours, int minutes, int seconds);

    int incr_year(int n);
    int incr_month(int n);
    int incr_day(int n);
    int incr_hours(int n);
    int incr_minutes(int n);
    int incr_seconds(int n);

    // "2025/3/7 9:5:2": unpadded numbers, the form of every trace line.
    ZQSTRING toString() const;
    // "2025-03-07-09.05.02.000000": the database's time-stamp text.
    ZQSTRING toStringKVT() const;

    void toOdbc(tagTIMESTAMP_STRUCT& ts) const;
    // The stamp of the local date and time the structure gives; the fraction
    // is ignored. An hour that the clocks repeat gives its first occurrence,
    // an hour that they skip the time an hour later. A date that cannot be
    // represented leaves the date part as it was and sets the time of day.
    void fromOdbc(const tagTIMESTAMP_STRUCT& ts);

    TimeStamp operator+(const TimeStamp& o) const { return TimeStamp(raw() + o.raw()); }
    // This count minus the other; wraps when the other is later.
    unsigned long operator-(const TimeStamp& o) const {
        return static_cast<std::uint32_t>(raw() - o.raw());
    }
    TimeStamp& operator+=(const TimeStamp& o) {
        store(raw() + o.raw());
        return *this;
    }
    TimeStamp& operator-=(const TimeStamp& o) {
        store(raw() - o.raw());
        return *this;
    }
    // Compared as unsigned counts: a stamp after 2038 is later than one before.
    int operator==(const TimeStamp& o) const { return raw() == o.raw(); }
    int operator>(const TimeStamp& o) const { return raw() > o.raw(); }
    int operator<(const TimeStamp& o) const { return raw() < o.raw(); }

private:
    std::uint32_t raw() const { return stamp_.load(std::memory_order_relaxed); }
    void store(std::uint32_t s) { stamp_.store(s, std::memory_order_relaxed); }

    bool brokenDown(std::tm& tm) const;
    std::tm local() const;
    void applyFloor();
    int storeConverted(std::time_t t);
    template <class Change>
    int change(Change&& fields);
    int changeField(int std::tm::*field, int value, bool add);
    int elapse(int std::tm::*field, int n);
    int setClock(int hours, const int* minutes, const int* seconds);

    std::atomic<std::uint32_t> stamp_{0};
};

// Writes the count of seconds as an unsigned decimal number.
std::ostream& operator<<(std::ostream& os, const TimeStamp& ts);
