#include "datefields.h"

#include "fieldtext.h"

namespace kvt::values {
namespace {

bool isLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

uint8_t packedPair(int twoDigits) { return static_cast<uint8_t>((twoDigits / 10) << 4 | twoDigits % 10); }

// The two digits of a packed byte, or -1 when a half is not a digit.
int unpackedPair(uint8_t byte) {
    const int high = byte >> 4, low = byte & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// The packed pairs of `count` bytes as one number, or -1.
int unpackedPairs(const uint8_t* bytes, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int pair = unpackedPair(bytes[i]);
        if (pair < 0) return -1;
        value = value * 100 + pair;
    }
    return value;
}

}  // namespace

std::optional<int> numberOf(std::string_view digits, size_t minDigits, size_t maxDigits) {
    if (digits.size() < minDigits || digits.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool exists(const DateFields& d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    return d.day <= kDays[d.month - 1] + (d.month == 2 && isLeap(d.year) ? 1 : 0);
}

bool exists(const TimeFields& t) {
    if (t.hour == 24) return t.minute == 0 && t.second == 0;
    return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60;
}

bool exists(const TimestampFields& s) {
    // The end of a day has no fraction.
    return exists(s.date) && exists(s.time) && s.microseconds >= 0 && s.microseconds < 1000000 &&
           (s.time.hour < 24 || s.microseconds == 0);
}

void packDate(const DateFields& d, uint8_t* bytes) {
    bytes[0] = packedPair(d.year / 100);
    bytes[1] = packedPair(d.year % 100);
    bytes[2] = packedPair(d.month);
    bytes[3] = packedPair(d.day);
}

void packTime(const TimeFields& t, uint8_t* bytes) {
    bytes[0] = packedPair(t.hour);
    bytes[1] = packedPair(t.minute);
    bytes[2] = packedPair(t.second);
}

void packTimestamp(const TimestampFields& s, uint8_t* bytes) {
    packDate(s.date, bytes);
    packTime(s.time, bytes + 4);
    bytes[7] = packedPair(s.microseconds / 10000);
    bytes[8] = packedPair(s.microseconds / 100 % 100);
    bytes[9] = packedPair(s.microseconds % 100);
}

std::optional<DateFields> unpackDate(const uint8_t* bytes) {
    const DateFields d{unpackedPairs(bytes, 2), unpackedPair(bytes[2]), unpackedPair(bytes[3])};
    if (!exists(d)) return std::nullopt;  // a byte that is not two digits gives -1, which no date has
    return d;
}

std::optional<TimeFields> unpackTime(const uint8_t* bytes) {
    const TimeFields t{unpackedPair(bytes[0]), unpackedPair(bytes[1]), unpackedPair(bytes[2])};
    if (!exists(t)) return std::nullopt;
    return t;
}

std::optional<TimestampFields> unpackTimestamp(const uint8_t* bytes) {
    const std::optional<DateFields> d = unpackDate(bytes);
    const std::optional<TimeFields> t = unpackTime(bytes + 4);
    if (!d || !t) return std::nullopt;
    const TimestampFields s{*d, *t, unpackedPairs(bytes + 7, 3)};
    if (!exists(s)) return std::nullopt;
    return s;
}

}  // namespace kvt::values
