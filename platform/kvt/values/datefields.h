// The fields of dates, times and timestamps, their checks, and their packed
// bytes (two decimal digits a byte, the tens in the high four bits), shared by
// the text readers and the text writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvt::values {

struct DateFields {
    int year, month, day;
};
struct TimeFields {
    int hour, minute, second;
};
struct TimestampFields {
    DateFields date;
    TimeFields time;
    int microseconds;
};

// The number of a field of `minDigits` to `maxDigits` decimal digits.
std::optional<int> numberOf(std::string_view digits, size_t minDigits, size_t maxDigits);

// A date that exists (year 1 to 9999); a time of the day, 24:00:00 its end.
bool exists(const DateFields& date);
bool exists(const TimeFields& time);
bool exists(const TimestampFields& stamp);

void packDate(const DateFields& date, uint8_t* bytes);
void packTime(const TimeFields& time, uint8_t* bytes);
void packTimestamp(const TimestampFields& stamp, uint8_t* bytes);

// The fields of packed bytes; none when a byte is not two decimal digits or
// the fields name no date or time.
std::optional<DateFields> unpackDate(const uint8_t* bytes);
std::optional<TimeFields> unpackTime(const uint8_t* bytes);
std::optional<TimestampFields> unpackTimestamp(const uint8_t* bytes);

}  // namespace kvt::values
