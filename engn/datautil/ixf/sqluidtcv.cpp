// sqluConvertDateTime: a date, time or timestamp field written in the
// layout of DATEFORMAT, TIMEFORMAT or TIMESTAMPFORMAT, turned into the
// standard text form of the template "0001-01-01-00.00.00.000000".
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sqlocp.h"
#include "sqluFileTMod.h"
#include "sqluint.h"

namespace {

// The one failure result of the conversion: whichever check refuses the field, the caller gets
// this code, and output stays unwritten because it is filled after the last check.
constexpr int32_t kMismatch = 3191;
constexpr char kTemplate[] = "0001-01-01-00.00.00.000000   ";
constexpr size_t kTemplateSize = sizeof kTemplate - 1;  // 29
constexpr size_t kWorkSize = 40;
constexpr int32_t kSecondsPerDay = 86400;
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

void twoDigits(char* at, int value) {
    at[0] = char('0' + value / 10 % 10);
    at[1] = char('0' + value % 10);
}

// A record that came from elsewhere is checked before it is trusted: every
// element inside the template, its lengths within the work area.
bool formatSound(const sqluDateTimeFormat& f) {
    if (f.elementCount < 0 || f.elementCount > SQLU_FORMAT_ELEMENTS) return false;
    for (int32_t i = 0; i < f.elementCount; ++i) {
        const int32_t at = f.elementCode[i], width = f.elementWidth[i], length = f.elementLength[i];
        // The bound on at + width keeps the copy loop of the conversion inside the 29 characters:
        // a width of 2 is accepted at 27 and refused at 28.
        if (at < 0 || width < 1 || width > 6 || size_t(at + width) > kTemplateSize) return false;
        if (length < 0 || size_t(length) > kWorkSize) return false;
    }
    return true;
}

// The field's bytes after its leading pads, at most 40, in the database's
// code page. False when bytes past the 40 are other than pads.
bool workArea(const char* start, const char* end, char pad, uint32_t dbCp, uint32_t inCp, char* work, size_t* got) {
    while (start < end && *start == pad) ++start;
    const size_t n = std::min<size_t>(size_t(end - start), kWorkSize);
    for (const char* rest = start + n; rest < end; ++rest)
        if (*rest != pad) return false;
    // The caller's area must hold 41 bytes, one more than is ever filled.
    std::memset(work, 0, kWorkSize + 1);
    if (dbCp == inCp) {
        std::memcpy(work, start, n);
        *got = n;
        return true;
    }
    SQLO_CPCV_OUTPUT out{};
    out.target = work;
    // *got is worked out from what the conversion leaves of room: 28 left over means 12 bytes.
    out.room = kWorkSize;
    out.option24 = out.option25 = out.option26 = 1;
    uint32_t left = 0;
    (void)sqlocpcv(&start, n, inCp, dbCp, 0, &out, &left);
    *got = kWorkSize - out.room;
    return true;
}

// The longer forms of an element: seconds of the day, day of the year, month name.
bool longerForm(int32_t at, int32_t length, const char* work, size_t n, size_t& p, char* t, int& dayOfYear) {
    if (at == SQLU_ELEMENT_SECOND || at == SQLU_ELEMENT_DAY) {
        if (length == 0 || p + size_t(length) > n) return false;
        int value = 0;
        for (int32_t k = 0; k < length; ++k) {
            if (!digit(work[p + size_t(k)])) return false;
            value = value * 10 + (work[p + size_t(k)] - '0');
            // A length may run to 40 digits; stopping above 1000000 keeps value * 10 within an
            // int.
            if (value > 1000000) return false;
        }
        p += size_t(length);
        if (at == SQLU_ELEMENT_DAY) {
            // Day 0 is refused, which leaves 0 free to mean that no day of the year was given.
            // Month and day are not placed yet, because the year may come later in the format.
            if (value < 1 || value > 366) return false;
            dayOfYear = value;
            return true;
        }
        // 86400 itself passes and becomes 24.00.00; 45296 becomes 12.34.56.
        if (value > kSecondsPerDay) return false;
        twoDigits(t + SQLU_ELEMENT_HOUR, value / 3600);
        twoDigits(t + SQLU_ELEMENT_MINUTE, value / 60 % 60);
        twoDigits(t + SQLU_ELEMENT_SECOND, value % 60);
        return true;
    }
    if (at != SQLU_ELEMENT_MONTH || p + 3 > n) return false;
    // Folding to one capital and two small letters lets "JAN", "jan" and "Jan" match the same
    // table entry.
    const char name[3] = {upper(work[p]), lower(work[p + 1]), lower(work[p + 2])};
    for (int m = 0; m < 12; ++m) {
        if (std::memcmp(name, kMonths[m], 3) != 0) continue;
        twoDigits(t + SQLU_ELEMENT_MONTH, m + 1);
        p += 3;
        return true;
    }
    return false;
}

// Month and day of a day of the year.
bool placeDayOfYear(char* t, int day) {
    // The year was copied from the field without a digit check, so a stray character in it is
    // caught here.
    for (int k = 0; k < 4; ++k)
        if (!digit(t[k])) return false;
    const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int month = 0, dayOfMonth = 0;
    // The table describes an ordinary year and has no place for February 29, so that day is set
    // directly. Later days of a leap year move back by one: day 61 becomes 60, which is March 1.
    if (leap && day == 60) {
        month = 2;
        dayOfMonth = 29;
    } else {
        if (leap && day > 60) --day;
        month = 12;
        // The first month with at least `day` days before it gives the index of the month wanted,
        // as m is one ahead: day 59 stops at m = 2 and leaves 59 - 31 = 28, February 28. Days
        // above 334 find none and stay in December.
        for (int m = 1; m <= 11; ++m)
            if (kDaysBefore[m] >= day) {
                month = m;
                break;
            }
        dayOfMonth = day - kDaysBefore[month - 1];
    }
    // Day 366 of an ordinary year comes out as December 32 and is refused here.
    if (dayOfMonth > 31 || dayOfMonth < 1) return false;
    twoDigits(t + SQLU_ELEMENT_MONTH, month);
    twoDigits(t + SQLU_ELEMENT_DAY, dayOfMonth);
    return true;
}

}  // namespace

extern "C" int32_t sqluConvertDateTime(char* output, const char* start, const char* end,
                                       const sqluDateTimeFormat* format, char pad, uint32_t databaseCodePage,
                                       uint32_t inputCodePage, int32_t kind) {
    // A missing field counts as success, with output untouched.
    if (!start) return 0;
    if (!format || !end || end < start || !formatSound(*format)) return kMismatch;
    char work[kWorkSize + 1];
    size_t n = 0;
    if (!workArea(start, end, pad, databaseCodePage, inputCodePage, work, &n)) return kMismatch;
    char t[kTemplateSize + 1];
    std::memcpy(t, kTemplate, sizeof t);
    size_t p = 0;
    int dayOfYear = 0;
    for (int32_t i = 0; i < format->elementCount; ++i) {
        if (p >= n) return kMismatch;
        const int32_t at = format->elementCode[i], length = format->elementLength[i], width = format->elementWidth[i];
        if (length == width) {
            if (p + size_t(width) > n) return kMismatch;
            // A pad inside a full-width element reads as zero, so " 7" becomes "07".
            for (int32_t k = 0; k < width; ++k) t[at + k] = work[p + size_t(k)] == pad ? '0' : work[p + size_t(k)];
            p += size_t(width);
        } else if (length < width) {
            // One or two characters are taken, depending on whether the second is a digit: "7/"
            // fills the right place and keeps the template's left one, while "12/" fills both.
            if (p + 1 < n && digit(work[p + 1])) {
                t[at] = work[p];
                t[at + 1] = work[p + 1];
                p += 2;
            } else {
                t[at + 1] = work[p];
                p += 1;
            }
        } else if (!longerForm(at, length, work, n, p, t, dayOfYear)) {
            return kMismatch;
        }
        if (format->separators[i]) {
            if (p >= n || work[p] != format->separators[i]) return kMismatch;
            ++p;
        }
    }
    for (; p < n; ++p)
        if (work[p] != pad) return kMismatch;
    // This must follow the loop, when the year is in t; the leap-year rule depends on it.
    if (dayOfYear && !placeDayOfYear(t, dayOfYear)) return kMismatch;
    // 12 counts as 0 before the afternoon's 12 hours are added: 12 AM gives 00, 12 PM gives 12 and
    // 3 PM gives 15.
    if (t[SQLU_ELEMENT_AMPM] == 'A' || t[SQLU_ELEMENT_AMPM] == 'P') {
        int hour = (t[SQLU_ELEMENT_HOUR] - '0') * 10 + (t[SQLU_ELEMENT_HOUR + 1] - '0');
        if (hour == 12) hour = 0;
        if (t[SQLU_ELEMENT_AMPM] == 'P') hour += 12;
        twoDigits(t + SQLU_ELEMENT_HOUR, hour);
    }
    // The caller's buffer needs 11, 9 or 27 bytes for kinds 1, 2 and 3. Another kind yields an
    // empty string and still returns 0.
    switch (kind) {
        case 1: std::memcpy(output, t, 10), output[10] = '\0'; break;
        case 2: std::memcpy(output, t + SQLU_ELEMENT_HOUR, 8), output[8] = '\0'; break;
        case 3: std::memcpy(output, t, 26), output[26] = '\0'; break;
        default: output[0] = '\0'; break;
    }
    return 0;
}
