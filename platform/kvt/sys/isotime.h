// The ISO time texts "yyyy-mm-dd-hh.mm.ss.nnnnnn" of the time calls: read,
// written, and turned into time values, in UTC or in local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace kvt {

// A moment as its date and time fields and its microseconds.
struct IsoFields {
    std::tm fields{};
    int microsecond = 0;
};

// Reads an ISO text, the fraction optional; none for another form or a date
// or time that does not exist.
std::optional<IsoFields> readIso(const char* text);

// Writes `value` as `width` decimal digits at `out` (the high digits dropped);
// answers the end.
char* putDigits(char* out, int value, int width);

// Writes an ISO text (SQLO_ISO_TIME_SIZE bytes).
void writeIso(const IsoFields& t, char* text);

// The seconds since 1970 of UTC fields, and the fields of those seconds in
// UTC or local time; none outside the years 1 to 9999.
int64_t utcSeconds(const std::tm& fields);
std::optional<IsoFields> fieldsOf(int64_t seconds, int microsecond, bool local);

}  // namespace kvt
