// The local calendar of the schedules: Gregorian dates (month lengths, leap
// years, days of the week, the k-th weekday of a month) and the conversion
// between a local date and wall-clock time and an instant, on the system's
// time-zone database (TZ) with 64-bit times.
//
// A wall-clock time that the clocks skip on a date (the hour lost when they
// go forward) is moved on by the length of the gap: 02:30 becomes 03:30. A
// time that occurs twice (the hour repeated when they go back) is its
// earlier instant.
#pragma once

#include <compare>
#include <cstdint>

namespace localcal {

// A date of the Gregorian calendar; the year in full (2024).
struct Date {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to the month's length

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// A local date and wall-clock time.
struct WallTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool isLeapYear(int year);
// 28 to 31; 0 for a month outside 1 to 12.
int daysInMonth(int year, int month);
// Whether the date names a day of the calendar.
bool isValid(const Date& date);
// 0 Sunday to 6 Saturday.
int dayOfWeek(const Date& date);
// The date n days later (earlier for a negative n).
Date addDays(const Date& date, long n);
// The first day of the month n months after the date's month.
Date addMonths(const Date& date, int n);
// The day of the month of its k-th (1 to 5) weekday w (1 Monday to 7
// Sunday); 0 when the month has no such day (a fifth Monday).
int kthWeekday(int year, int month, int k, int w);

// The instant of a local wall-clock time, by the rules above; false when the
// system cannot represent it.
bool toInstant(const WallTime& wall, std::int64_t& instant);
// The local wall-clock time of an instant; false when it cannot be broken down.
bool toWallTime(std::int64_t instant, WallTime& wall);

}  // namespace localcal
